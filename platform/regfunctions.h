#pragma once

// The program's registry functions: read any value as text, write texts and 32-bit values, create
// key paths. Hives are chosen by index: 0 classes root, 1 current user, 2 local machine. Key
// paths are key names separated by "\" below the hive, with no leading "\". The frame, the main
// control and the device window use these same functions for their own values.

#include <QByteArray>
#include <QString>

class ITextLookup;

namespace reg {
// Value types as the stored data know them.
enum RegType : int {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_MULTI_SZ = 7,
};
} // namespace reg

// The value as text: texts up to their first NUL (of a multi-text the first text, an expandable
// text unexpanded), a 32-bit value as signed decimal ("-1" for 0xFFFFFFFF), binary data as
// upper-case hex pairs each followed by a blank. Empty text for a missing key or value, any other
// type, or unreadable data.
QString ReadRegValue(int hive, const QString& keyPath, const QString& valueName);

// The text a value of this type and these raw bytes reads as (the rules of ReadRegValue).
QString RegDataToText(int type, const QByteArray& data);

// Returns the part of text before the first separator and leaves the rest after it in text;
// without a separator returns the whole text and leaves text empty.
QString SplitFirst(QString& text, const QString& separator);

// Writes a text value (REG_SZ), creating every missing key of the path first.
void WriteRegString(int hive, const QString& keyPath, const QString& valueName, const QString& text);

// Writes a 32-bit value (REG_DWORD, four bytes, least significant first), creating every missing
// key of the path first. Only 0 to 2147483647 are stored: a negative value throws error 5 after the
// key path was created and before anything is written.
void WriteRegDWord(int hive, const QString& keyPath, const QString& valueName, qint32 value);

// Creates every missing key of the path; existing keys and their values stay untouched.
void CreateRegKeyPath(int hive, const QString& keyPath);

// Creates the subkey below parent (an empty parent is the hive itself); does nothing when the
// parent does not exist or cannot be written. Nothing is reported.
void CreateRegSubKey(int hive, const QString& parentPath, const QString& name);

// Stores a value of the given type from the first `length` bytes of data (the settings file is
// written at the store's next flush point). Failures show
// "Fehler bei RegOpenKeyEx lResult=" or "Fehler bei RegSetValueEx lResult=" with the error code,
// except a settings file that cannot be written: that is said once per run (text 341 and the
// file), and the value holds until the program ends.
void SetRegValue(int hive, const QString& keyPath, const QString& valueName, int type, const QByteArray& data,
                 int length);

// Lets the next failed write say so again (a new run of the program; tests).
void ForgetSettingsWriteReport();
// The run has already said why its settings cannot be kept: failed writes say nothing more.
void MarkSettingsWriteReported();

// The text object the once-per-run report of an unwritable settings file takes its texts from
// (object "Rahmen"); the frame hands over its own. Without one the texts read "?".
void SetRegTextObject(ITextLookup* texts);

// The program's title, used as the title of its message boxes and as the caption base.
QString ProgramTitle();

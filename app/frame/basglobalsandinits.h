#pragma once

// Small routines the whole program uses: the text lookup with its default object, the version and
// legal-notice texts, the shell routine, two Boolean conversions and the display languages of the
// interface device.

#include <QString>
#include <array>
#include <functional>

// Text `number` of `objectName` ("Rahmen" when empty) in the selected language; "?" while the
// frame holds no text object.
QString GetResText(int number, const QString& objectName = QString());

// Mode 1: "V<version>   -  Build <revision>"; modes 0 and 2: "V<version>  "; else "". The version
// is value "Version" of the program key in the local-machine hive.
QString GetVersionString(int mode);

// The program's legal notice.
QString GetCopyright();

// Opens a document, folder or web address with the desktop's handler. Programs and scripts are
// refused (error 31) and never started. On failure sets errNumber and message from the shell's
// result and returns false; on success errNumber is 0. Shows nothing itself.
bool GShell(const QString& file, qint32& errNumber, QString& message, qint32 showCommand = 1,
            const QString& parameters = QString(), const QString& directory = QString(),
            const QString& operation = QStringLiteral("open"), qint32 windowHandle = 0);

// The error number and message for a shell result from 0 to 32.
void ShellResultToError(int result, qint32& errNumber, QString& message);

// The call GShell makes to open a target; returns the shell's result (above 32 is success).
// Replaceable for tests; an empty function restores the desktop opener.
using ShellExecuteFunction = std::function<int(const QString& operation, const QString& file,
                                               const QString& parameters, const QString& directory,
                                               int showCommand)>;
void setShellExecute(ShellExecuteFunction fn);

constexpr bool LongToBool(qint32 value) { return value != 0; }
constexpr qint16 BoolToInt(bool value) { return value ? 1 : 0; }

// Whether interface-device display language `index` (1 to 6) exists for a firmware byte.
bool IsIxoLanguage(int index, quint8 firmware);

// The display-language names of the interface device for a firmware, packed from entry 0, the
// rest empty. Fill_IxoLanguages rebuilds them from object "SprachenIxo" of the interface-device
// data layer's text object; it does nothing while the device window holds no such data layer.
std::array<QString, 6>& IxoLanguageNames();
void Fill_IxoLanguages(quint8 firmware);

#pragma once

// Opening a file the program reads. Only a regular file is read: a pipe waits for a writer for
// ever, a device such as /dev/zero never ends, and a folder holds nothing to read. And only up to a
// size that no file of its kind comes near, so that a load takes bounded memory and time whatever
// lies on disk. The checks are made on the file that is opened (opened without waiting, then
// looked at through its descriptor), so a file swapped for a pipe in between blocks nothing.
//
// A refusal names the file and the cause, in the language of a text object (texts of object
// "Rahmen"); without one, in English.

#include <QString>

class QByteArray;
class QFile;
class ITextLookup;

struct FileReadError {
    enum class Cause {
        None,
        NotFound,    // no such file (or a folder on the way is missing)
        NotRegular,  // a folder, a pipe, a device or a socket
        TooLarge,    // larger than the limit
        CannotRead,  // the system refused to open or read it (systemError)
    };
    Cause cause = Cause::None;
    QString path;
    int systemError = 0;  // NotFound and CannotRead: the system's error number
    qint64 limit = 0;     // TooLarge: the limit in bytes

    explicit operator bool() const { return cause != Cause::None; }
    // One sentence that names the file and the cause ("/x/a.hex is not a regular file ...").
    QString text(ITextLookup* texts) const;
    // The cause alone, for a message that names the file on a line of its own.
    QString causeText(ITextLookup* texts) const;
};

namespace readablefile {

// No bound on the size (the reader bounds what it takes by itself).
constexpr qint64 NoLimit = -1;

// Opens a regular file of at most maxBytes bytes for reading into `file` (which must not be
// open). On a refusal `file` stays closed.
FileReadError open(QFile& file, const QString& path, qint64 maxBytes);
// Reads a whole regular file of at most maxBytes bytes. A file that grows past the limit while it
// is read is refused as well; nothing beyond the limit is read.
FileReadError readAll(const QString& path, qint64 maxBytes, QByteArray& bytes);
// Looks at the file without opening it, for a reader that opens the file by its name itself.
FileReadError check(const QString& path, qint64 maxBytes);

// The limit as the messages show it ("4 MB").
QString limitText(qint64 bytes);

// The text object of the refusals made where no caller hands one over (the XML loader); the
// frame sets its own. nullptr: English.
void setTextObject(ITextLookup* texts);
ITextLookup* textObject();

} // namespace readablefile

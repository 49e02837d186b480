#include "platform/lpoptions.h"

#include "platform/readablefile.h"

#include <QFile>

#include <cstdlib>

namespace lpoptions {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Equal but for the case of ASCII letters.
bool sameWord(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

// The line without its comment: a '#' ends it unless a backslash stands before it (the backslash
// then goes).
QByteArray withoutComment(QByteArrayView line)
{
    QByteArray kept;
    kept.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '#') {
            if (kept.endsWith('\\'))
                kept.back() = '#';
            else
                break;
        } else {
            kept.append(line[i]);
        }
    }
    return kept;
}

// A regular file only: a pipe put in its place would hold the reader until someone writes to it.
QByteArray readFile(const QString& path)
{
    QFile file;
    if (readablefile::open(file, path, readablefile::NoLimit))
        return QByteArray();
    return file.read(kMostFileBytes);
}

} // namespace

QByteArray optionsOf(const QByteArray& file, const QByteArray& printer)
{
    qsizetype at = 0;
    while (at < file.size()) {
        qsizetype end = file.indexOf('\n', at);
        if (end < 0)
            end = file.size();
        const QByteArray line = withoutComment(QByteArrayView(file).sliced(at, end - at));
        at = end + 1;
        qsizetype i = 0;
        while (i < line.size() && isSpace(line[i]))
            ++i;
        const qsizetype wordBegin = i;
        while (i < line.size() && !isSpace(line[i]))
            ++i;
        const QByteArrayView word = QByteArrayView(line).sliced(wordBegin, i - wordBegin);
        if (!sameWord(word, "dest") && !sameWord(word, "default"))
            continue;
        while (i < line.size() && isSpace(line[i]))
            ++i;
        const qsizetype nameBegin = i;
        while (i < line.size() && !isSpace(line[i]) && line[i] != '/')
            ++i;
        if (nameBegin == i || (i < line.size() && line[i] == '/'))
            continue;  // no name, or an instance's options
        if (!sameWord(QByteArrayView(line).sliced(nameBegin, i - nameBegin), printer))
            continue;
        return line.sliced(i).trimmed();
    }
    return QByteArray();
}

QString chosenFor(const QByteArray& printer, const QByteArray& option,
                  const std::function<QString(const QByteArray& options, const QByteArray& option)>& valueOf)
{
    const QByteArray root = qgetenv("CUPS_SERVERROOT");
    const QByteArray home = qgetenv("HOME");
    QString chosen;
    for (const QString& path : {QFile::decodeName(root.isEmpty() ? QByteArray("/etc/cups") : root) + QStringLiteral("/lpoptions"),
                                home.isEmpty() ? QString() : QFile::decodeName(home) + QStringLiteral("/.cups/lpoptions")}) {
        if (path.isEmpty())
            continue;
        const QByteArray options = optionsOf(readFile(path), printer);
        if (options.isEmpty())
            continue;
        if (const QString value = valueOf(options, option); !value.isEmpty())
            chosen = value;
    }
    return chosen;
}

} // namespace lpoptions

#include "platform/lpoptions.h"

#include "platform/readablefile.h"

#include <QFile>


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

// A regular file only: a pipe put in its place would hold the reader until someone writes to it.
QByteArray readFile(const QString& path)
{
    QFile file;
    if (readablefile::open(file, path, readablefile::NoLimit))
        return QByteArray();
    return file.read(kMostFileBytes);
}

// The line of `file` that begins at `at`, without its comment; `at` moves to the next one.
QByteArray nextLine(const QByteArray& file, qsizetype& at)
{
    qsizetype end = file.indexOf('\n', at);
    if (end < 0)
        end = file.size();
    const QByteArray line = withoutComment(QByteArrayView(file).sliced(at, end - at));
    at = end + 1;
    return line;
}

// The first word of a line; `rest` is where what follows the blanks after it begins.
QByteArrayView firstWord(const QByteArray& line, qsizetype& rest)
{
    qsizetype i = 0;
    while (i < line.size() && isSpace(line[i]))
        ++i;
    const qsizetype wordBegin = i;
    while (i < line.size() && !isSpace(line[i]))
        ++i;
    const QByteArrayView word = QByteArrayView(line).sliced(wordBegin, i - wordBegin);
    while (i < line.size() && isSpace(line[i]))
        ++i;
    rest = i;
    return word;
}

// Where the printer's name that begins at `at` ends: at a blank or at the '/' before an instance.
qsizetype nameEnd(const QByteArray& line, qsizetype at)
{
    while (at < line.size() && !isSpace(line[at]) && line[at] != '/')
        ++at;
    return at;
}

// The options files the print system's library reads.
std::array<QString, 2> optionsFiles()
{
    return settingsFiles(QLatin1StringView("lpoptions"));
}

} // namespace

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

std::array<QString, 2> settingsFiles(QLatin1StringView name)
{
    const QByteArray root = qgetenv("CUPS_SERVERROOT");
    const QByteArray home = qgetenv("HOME");
    return {QFile::decodeName(root.isEmpty() ? QByteArray("/etc/cups") : root) + QLatin1Char('/') + name,
            home.isEmpty() ? QString() : QFile::decodeName(home) + QStringLiteral("/.cups/") + name};
}

QByteArray optionsOf(const QByteArray& file, const QByteArray& printer)
{
    qsizetype at = 0;
    while (at < file.size()) {
        const QByteArray line = nextLine(file, at);
        qsizetype i = 0;
        const QByteArrayView word = firstWord(line, i);
        if (!sameWord(word, "dest") && !sameWord(word, "default"))
            continue;
        const qsizetype nameBegin = i;
        i = nameEnd(line, i);
        if (nameBegin == i || (i < line.size() && line[i] == '/'))
            continue;  // no name, or an instance's options
        if (!sameWord(QByteArrayView(line).sliced(nameBegin, i - nameBegin), printer))
            continue;
        return line.sliced(i).trimmed();
    }
    return QByteArray();
}

QByteArray defaultIn(const QByteArray& file)
{
    qsizetype at = 0;
    while (at < file.size()) {
        const QByteArray line = nextLine(file, at);
        qsizetype name = 0;
        if (sameWord(firstWord(line, name), "default") && name < line.size())
            return line.sliced(name, nameEnd(line, name) - name);
    }
    return QByteArray();
}

QString chosenFor(const QByteArray& printer, const QByteArray& option,
                  const std::function<QString(const QByteArray& options, const QByteArray& option)>& valueOf)
{
    QString chosen;
    for (const QString& path : optionsFiles()) {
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

QByteArray defaultPrinter()
{
    QByteArray named = qgetenv("LPDEST");
    if (named.isEmpty()) {
        named = qgetenv("PRINTER");
        if (named == "lp")
            named.clear();
    }
    if (!named.isEmpty())
        return named.first(named.contains('/') ? named.indexOf('/') : named.size());
    // The user's file over the machine's.
    const std::array<QString, 2> files = optionsFiles();
    for (auto path = files.rbegin(); path != files.rend(); ++path)
        if (!path->isEmpty())
            if (const QByteArray name = defaultIn(readFile(*path)); !name.isEmpty())
                return name;
    return QByteArray();
}

} // namespace lpoptions

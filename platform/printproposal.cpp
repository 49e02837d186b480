#include "platform/printproposal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

namespace printproposal {

namespace {

// The names proposed for a PDF file in this run: the name the user gave last (whole, as given),
// and the last proposal with the name it was counted from.
struct Proposal {
    QString given;
    QString proposed;
    QString from;
};
Proposal& proposal()
{
    static Proposal p;
    return p;
}

// Whether anything stands at the name (a link to nothing as well).
bool nameTaken(const QString& name)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(name).constData(), &st) == 0;
}

// The name itself where nothing stands at it, else the first free one of "<name>-2", "-3", …
// before the extension: the name is kept whole, a number it ends in as well.
QString freeName(const QString& wanted)
{
    if (!nameTaken(wanted))
        return wanted;
    const QFileInfo info(wanted);
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    const QString base = info.completeBaseName();
    for (int n = 2; n < 10000; ++n) {
        const QString candidate = info.path() + QLatin1Char('/') + base + QStringLiteral("-%1").arg(n) + suffix;
        if (!nameTaken(candidate))
            return candidate;
    }
    return wanted;
}

} // namespace

QString proposedFile()
{
    QString from = proposal().given;
    if (from.isEmpty()) {
        QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            folder = QDir::homePath();
        from = folder + QStringLiteral("/print.pdf");
    }
    proposal().from = from;
    proposal().proposed = freeName(from);
    return proposal().proposed;
}

void printedTo(const QString& name)
{
    proposal().given = name == proposal().proposed ? proposal().from : name;
}

} // namespace printproposal

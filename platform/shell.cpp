/*
 * Sorts a target into a web address, a file URL with an optional topic, or a plain path, refuses
 * anything that would run, and hands the rest to openUrl, which uses the opener set by setOpener
 * when there is one and QDesktopServices otherwise.
 */
#include "platform/shell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace shell {
namespace {
// A function-local static, empty until setOpener fills it; while empty, openUrl falls through to
// the desktop.
std::function<bool(const QUrl&)>& opener()
{
    static std::function<bool(const QUrl&)> f;
    return f;
}

bool openUrl(const QUrl& url)
{
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}
} // namespace

void setOpener(std::function<bool(const QUrl&)> f)
{
    opener() = std::move(f);
}

bool isExecutableFile(const QString& path)
{
    static const QStringList programSuffixes{
        QStringLiteral("exe"), QStringLiteral("com"), QStringLiteral("bat"), QStringLiteral("cmd"),
        QStringLiteral("scr"), QStringLiteral("pif"), QStringLiteral("msi"), QStringLiteral("vbs"),
        QStringLiteral("js"), QStringLiteral("jar"), QStringLiteral("sh"), QStringLiteral("py"),
        QStringLiteral("pl"), QStringLiteral("desktop"), QStringLiteral("appimage"), QStringLiteral("run"),
        QStringLiteral("bin"), QStringLiteral("ps1")};
    const QFileInfo fi(path);
    // The suffix test comes first, so "x.sh" is refused whatever its permission bits and even when
    // it does not exist.
    if (programSuffixes.contains(fi.suffix().toLower()))
        return true;
    return fi.isFile() && fi.isExecutable();
}

int openDocument(const QString& target, const QString& directory)
{
    const QString t = target.trimmed();
    if (t.isEmpty())
        return OpenFileNotFound;
    static const QStringList webSchemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto")};
    const QUrl asUrl(t, QUrl::StrictMode);
    // Only http, https and mailto go straight to the opener, with no check that anything exists
    // behind them.
    if (asUrl.isValid() && webSchemes.contains(asUrl.scheme().toLower()))
        return openUrl(asUrl) ? OpenOk : OpenNoAssociation;

    // A file URL may name a topic in the document after "#"; a plain path is taken literally.
    QString path = t;
    QString fragment;
    // File URLs are read tolerantly: a path or topic written with spaces is still the same file.
    const QUrl asFileUrl(t, QUrl::TolerantMode);
    if (asFileUrl.isValid() && asFileUrl.scheme().toLower() == QLatin1String("file")) {
        path = asFileUrl.toLocalFile();
        fragment = asFileUrl.fragment(QUrl::FullyDecoded);
    }
    QFileInfo fi(path);
    if (fi.isRelative() && !directory.isEmpty())
        fi = QFileInfo(QDir(directory), path);
    // "/tmp/gone.txt" in an existing /tmp gives OpenFileNotFound (2); "/nodir/x.txt" gives
    // OpenPathNotFound (3).
    if (!fi.exists())
        return QFileInfo(fi.absolutePath()).isDir() ? OpenFileNotFound : OpenPathNotFound;
    // Directories open before the executable check.
    if (fi.isDir())
        return openUrl(QUrl::fromLocalFile(fi.absoluteFilePath())) ? OpenOk : OpenNoAssociation;
    if (isExecutableFile(fi.absoluteFilePath()))
        return OpenBadFormat;
    QUrl document = QUrl::fromLocalFile(fi.absoluteFilePath());
    // The fragment was taken fully decoded, so it goes back in DecodedMode.
    if (!fragment.isEmpty())
        document.setFragment(fragment, QUrl::DecodedMode);
    return openUrl(document) ? OpenOk : OpenNoAssociation;
}

} // namespace shell

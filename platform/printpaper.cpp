/*
 * Reads a paper name into a page size, and asks the print server which paper a printer's options
 * name, waiting for the answer in a bounded nested event loop.
 */
#include "platform/printpaper.h"

#include "platform/printsystem.h"

#include <QEventLoop>
#include <QPointer>
#include <QRegularExpression>
#include <QSizeF>
#include <QTimer>

#include <memory>

namespace printpaper {

QPageSize pageSizeOf(const QString& media)
{
    // A trailing size wins: "na_letter_8.5x11in" gives 8.5 by 11 inches, and "iso_a4_210x297mm"
    // gives 210 by 297 millimetres.
    static const QRegularExpression sized(QStringLiteral("_([0-9.]+)x([0-9.]+)(mm|in)$"));
    const QRegularExpressionMatch m = sized.match(media);
    if (m.hasMatch()) {
        const QSizeF size(m.captured(1).toDouble(), m.captured(2).toDouble());
        if (size.width() > 0 && size.height() > 0)
            return QPageSize(size, m.captured(3) == QLatin1String("mm") ? QPageSize::Millimeter : QPageSize::Inch);
    }
    // Otherwise the name is matched, in any case, against the key or name of one of Qt's own
    // sizes, such as "A4".
    for (int id = 0; id <= int(QPageSize::LastPageSize); ++id) {
        const auto size = QPageSize::PageSizeId(id);
        if (QPageSize::key(size).compare(media, Qt::CaseInsensitive) == 0 || QPageSize::name(size).compare(media, Qt::CaseInsensitive) == 0)
            return QPageSize(size);
    }
    return QPageSize();
}

QString chosenFor(const QString& printer, const QString& listed)
{
    // Shared with the answer, which may come after this has given up on it.
    struct Wait {
        bool answered = false;
        QString media;
        QPointer<QEventLoop> loop;
    };
    // The answer may come during askPaper itself, and then no loop is run; the QPointer goes null
    // once the loop ends, so a late answer quits nothing.
    auto wait = std::make_shared<Wait>();
    printsystem::askPaper(printer, [wait](const QString& media) {
        wait->answered = true;
        wait->media = media;
        if (wait->loop)
            wait->loop->quit();
    });
    if (!wait->answered) {
        QEventLoop loop;
        wait->loop = &loop;
        QTimer::singleShot(printsystem::kAnswerWithinMs, &loop, &QEventLoop::quit);
        // Events of the user's input wait: the print is on its way.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return wait->answered && !wait->media.isEmpty() ? wait->media : listed;
}

} // namespace printpaper

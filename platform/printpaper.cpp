#include "platform/printpaper.h"

#include <QRegularExpression>
#include <QSizeF>

namespace printpaper {

QPageSize pageSizeOf(const QString& media)
{
    static const QRegularExpression sized(QStringLiteral("_([0-9.]+)x([0-9.]+)(mm|in)$"));
    const QRegularExpressionMatch m = sized.match(media);
    if (m.hasMatch()) {
        const QSizeF size(m.captured(1).toDouble(), m.captured(2).toDouble());
        if (size.width() > 0 && size.height() > 0)
            return QPageSize(size, m.captured(3) == QLatin1String("mm") ? QPageSize::Millimeter : QPageSize::Inch);
    }
    for (int id = 0; id <= int(QPageSize::LastPageSize); ++id) {
        const auto size = QPageSize::PageSizeId(id);
        if (QPageSize::key(size).compare(media, Qt::CaseInsensitive) == 0 || QPageSize::name(size).compare(media, Qt::CaseInsensitive) == 0)
            return QPageSize(size);
    }
    return QPageSize();
}

} // namespace printpaper

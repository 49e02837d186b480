/*
 * Provides small helpers for the frame's dialogs: captions from language texts, window flags for
 * fixed dialogs, generated branding pictures, a mapping from language identifiers to Qt languages,
 * and a proxy model that writes the date column of Qt's own file dialog in the regional forms.
 */
#include "app/frame/dialogcommon.h"

#include "app/frame/basglobalsandinits.h"
#include "app/frame/basregistry.h"

#include "platform/regionalforms.h"
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLinearGradient>
#include <QPainter>

QString CaptionText(int number)
{
    // Each underscore becomes the access-key marker, so "_Open" shows as Open with O underlined.
    return GetResText(number).replace(QLatin1Char('_'), QLatin1Char('&'));
}

void MakeFixedDialog(QDialog* dialog, bool closeBox)
{
    // CustomizeWindowHint with only the title hint leaves out the minimise and maximise buttons;
    // the close button is added only when asked for.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (closeBox)
        flags |= Qt::WindowCloseButtonHint;
    dialog->setWindowFlags(flags);
}

int PictureIndexForModel(int model)
{
    // A negative value or one above 1 falls back to 0: 5 gives 0, while 1 gives 1.
    return (model < 0 || model > 1) ? 0 : model;
}

QPixmap BrandPicture(int index, const QSize& size)
{
    QPixmap pm(size);
    QPainter p(&pm);
    QLinearGradient g(0, 0, size.width(), size.height());
    // The picture is drawn rather than loaded: index 1 gets one gradient pair, and any other index
    // gets the other.
    if (index == 1) {
        g.setColorAt(0, QColor(0x2e, 0x5e, 0x3a));
        g.setColorAt(1, QColor(0x9c, 0xc7, 0x8f));
    } else {
        g.setColorAt(0, QColor(0x1d, 0x3b, 0x6e));
        g.setColorAt(1, QColor(0x7f, 0xa7, 0xd9));
    }
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    // The font is a fifth of the height but never below 12 pixels: 100 high gives 20, while 40
    // high gives 12.
    f.setPixelSize(qMax(12, size.height() / 5));
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, ProgramTitle());
    return pm;
}

QPushButton* MakeCaptionButton(QWidget* parent, int captionNumber, const QString& objectName, bool isDefault)
{
    auto* button = new QPushButton(CaptionText(captionNumber), parent);
    button->setObjectName(objectName);
    button->setDefault(isDefault);
    return button;
}

QLocale::Language LanguageOfId(qint32 languageId)
{
    // Only the low ten bits count, so 1031 (0x407) and 2055 (0x807) both give German.
    switch (languageId & 0x3ff) {
    case 0x05: return QLocale::Czech;
    case 0x07: return QLocale::German;
    case 0x09: return QLocale::English;
    case 0x0a: return QLocale::Spanish;
    case 0x0c: return QLocale::French;
    case 0x10: return QLocale::Italian;
    case 0x13: return QLocale::Dutch;
    case 0x15: return QLocale::Polish;
    case 0x16: return QLocale::Portuguese;
    case 0x19: return QLocale::Russian;
    default: return QLocale::AnyLanguage;
    }
}

namespace {

// The dialog's file list with the date column in the program's forms.
class FileDatesModel : public QIdentityProxyModel {
public:
    explicit FileDatesModel(QObject* parent) : QIdentityProxyModel(parent) {}

    QVariant data(const QModelIndex& index, int role) const override
    {
        constexpr int dateColumn = 3;
        // Only the displayed text of column 3 is replaced, using the source file system model's
        // modification time; other roles, other columns or another kind of source pass through
        // unchanged.
        if (role == Qt::DisplayRole && index.column() == dateColumn) {
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel())) {
                const QDateTime modified = files->lastModified(mapToSource(index));
                return regional::shortDate(modified.date()) + QLatin1Char(' ') + regional::shortTime(modified.time());
            }
        }
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

void ShowFileDatesInLanguage(QFileDialog& dialog, qint32 languageId)
{
    // The forms were selected with the program's language (SelectFrameLanguage), whose
    // identifier this is; the dialog takes the model over and gives it its file system model as
    // the source.
    Q_UNUSED(languageId)
    dialog.setProxyModel(new FileDatesModel(&dialog));
}

#include "app/frame/dialogcommon.h"

#include "app/frame/basglobalsandinits.h"
#include "app/frame/basregistry.h"

#include <QLinearGradient>
#include <QPainter>

QString CaptionText(int number)
{
    return GetResText(number).replace(QLatin1Char('_'), QLatin1Char('&'));
}

void MakeFixedDialog(QDialog* dialog, bool closeBox)
{
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (closeBox)
        flags |= Qt::WindowCloseButtonHint;
    dialog->setWindowFlags(flags);
}

int PictureIndexForModel(int model)
{
    return (model < 0 || model > 1) ? 0 : model;
}

QPixmap BrandPicture(int index, const QSize& size)
{
    QPixmap pm(size);
    QPainter p(&pm);
    QLinearGradient g(0, 0, size.width(), size.height());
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

#include "app/frame/frmstart.h"

#include "app/frame/basglobalsandinits.h"
#include "app/frame/dialogcommon.h"
#include "app/frame/framestate.h"
#include "platform/vbtimer.h"

#include <QGridLayout>
#include <QLabel>
#include <QPalette>
#include <QScreen>

frmStart::frmStart(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmStart"));
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setModal(true);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    // Only the picture shown is drawn.
    const QSize pictureSize(480, 280);
    const int shown = PictureIndexForModel(frmMain().Model());
    // Each label goes into cell (0,0), so both pictures cover the same area and visibility alone
    // decides which one is seen.
    for (int i = 0; i < 2; ++i) {
        m_images[i] = new QLabel(this);
        m_images[i]->setTextFormat(Qt::PlainText);
        m_images[i]->setObjectName(QStringLiteral("Image1_%1").arg(i));
        if (i == shown)
            m_images[i]->setPixmap(BrandPicture(i, pictureSize));
        grid->addWidget(m_images[i], 0, 0);
    }
    m_version = new QLabel(this);
    m_version->setTextFormat(Qt::PlainText);
    m_version->setObjectName(QStringLiteral("lblVersion"));
    QPalette versionColours = m_version->palette();
    versionColours.setColor(QPalette::WindowText, Qt::white);
    m_version->setPalette(versionColours);
    m_version->setMargin(8);
    grid->addWidget(m_version, 0, 0, Qt::AlignRight | Qt::AlignBottom);
    m_copyright = new QLabel(this);
    m_copyright->setTextFormat(Qt::PlainText);
    m_copyright->setObjectName(QStringLiteral("lblCopyright"));

    // Load: texts, pictures, and the timer that closes the window.
    m_version->setText(GetVersionString(2).trimmed());
    m_copyright->setText(GetCopyright());
    m_copyright->hide();
    for (int i = 0; i < 2; ++i)
        m_images[i]->setVisible(i == shown);

    m_timer = new VbTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    // The timer stays off here and is started in showEvent, so the 1500 ms run from display rather
    // than construction.
    m_timer->setEnabled(false);
    m_timer->setInterval(1500);
    connect(m_timer, &VbTimer::Timer, this, [this] {
        // The timer is stopped before accept(), so the dialog is closed from the first tick and
        // the timer does not keep running afterwards.
        m_timer->setEnabled(false);
        accept();
    });
}

void frmStart::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Moves the dialog so its own centre sits on the centre of the screen's available area; if
    // there is no screen, it keeps its position.
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    m_timer->setEnabled(true);
}

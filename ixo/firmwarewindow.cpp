#include "ixo/firmwarewindow.h"

#include "interfaces/textlookup.h"
#include "ixo/datalayerixo.h"
#include "ixo/ixolog.h"
#include "platform/readablefile.h"

#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

#include <utility>

namespace ixo {

FirmwareWindow::FirmwareWindow(QWidget* parent) : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("Kyr-Uvo-Soft"));
    // 5295 x 2385 twips at 15 twips per pixel.
    setFixedSize(353, 159);
    auto* title = new QLabel(QStringLiteral("Ixo - Firmware download"), this);
    title->setTextFormat(Qt::PlainText);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(13.5);
    title->setFont(bold);
    title->setAlignment(Qt::AlignCenter);
    // The grey frame with the animation in it.
    m_picture = new QLabel(this);
    m_picture->setTextFormat(Qt::PlainText);
    m_picture->setObjectName(QStringLiteral("Animation1"));
    m_picture->setAutoFillBackground(true);
    m_picture->setStyleSheet(QStringLiteral("background-color: #C0C0C0;"));
    m_picture->setAlignment(Qt::AlignCenter);
    // The layout sizes the frame; a large animation file must not push the other lines out.
    m_picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_picture->installEventFilter(this);
    m_bar = new QProgressBar(this);
    m_bar->setTextVisible(false);
    auto* zero = new QLabel(QStringLiteral("0%"), this);
    zero->setTextFormat(Qt::PlainText);
    m_address = new QLabel(QStringLiteral("Adr: 0"), this);
    m_address->setTextFormat(Qt::PlainText);
    m_address->setAlignment(Qt::AlignCenter);
    auto* hundred = new QLabel(QStringLiteral("100%"), this);
    hundred->setTextFormat(Qt::PlainText);
    hundred->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 0, 8, 4);
    grid->addWidget(title, 0, 0, 1, 3);
    grid->addWidget(m_picture, 1, 0, 1, 3);
    grid->addWidget(m_bar, 2, 0, 1, 3);
    grid->addWidget(zero, 3, 0);
    grid->addWidget(m_address, 3, 1);
    grid->addWidget(hundred, 3, 2);
    grid->setRowStretch(1, 1);
    m_demoTimer = new QTimer(this);
    m_demoTimer->setInterval(DemoTickMs);
    connect(m_demoTimer, &QTimer::timeout, this, &FirmwareWindow::demoTick);
}

FirmwareWindow::~FirmwareWindow() = default;

void FirmwareWindow::setTexts(ITextLookup* texts)
{
    m_picture->setToolTip(lookupText(texts, QStringLiteral("DataLayerIxo"), 39));
}

void FirmwareWindow::startProgress(int imageEnd)
{
    m_bar->setRange(0, qMax(imageEnd, 1));
    m_bar->setValue(0);
    setAddress(0);
    place();
    openAnimation();
    show();
}

void FirmwareWindow::place()
{
    // Centred horizontally and on the upper 85 % of the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + area.width() / 2 - width() / 2, area.y() + int(area.height() * 0.85) / 2 - height() / 2);
    }
}

void FirmwareWindow::advance(int nextAddress)
{
    setAddress(nextAddress);
    m_bar->setValue(qMin(nextAddress, m_bar->maximum()));
}

void FirmwareWindow::finishProgress()
{
    hide();
}

void FirmwareWindow::setAddress(int address)
{
    m_address->setText(QStringLiteral("Adr: %1").arg(address));
}

void FirmwareWindow::startDemo()
{
    if (!m_demo)
        return;
    m_counter = 0;
    m_bar->setRange(0, DemoEnd);
    m_bar->setValue(0);
    setAddress(0);
    m_demoTimer->start();
    place();
    openAnimation();
    show();
}

void FirmwareWindow::demoTick()
{
    m_counter += qMin(DemoStep, DemoEnd - m_counter);
    setAddress(m_counter);
    if (m_counter < DemoEnd) {
        m_bar->setValue(m_counter);
        return;
    }
    m_bar->setValue(m_bar->maximum());
    m_demoTimer->stop();
    hide();
    emit unloaded();
}

void FirmwareWindow::endDemo()
{
    if (!m_demo || !m_demoTimer->isActive())
        return;
    m_counter = DemoEnd;
    m_bar->setValue(m_bar->maximum());
    setAddress(DemoEnd);
    m_demoTimer->stop();
    hide();
    emit unloaded();
}

bool FirmwareWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_picture && event->type() == QEvent::MouseButtonPress)
        endDemo();
    return QWidget::eventFilter(watched, event);
}

void FirmwareWindow::openAnimation()
{
    closeAnimation();
    const QString file = CDataLayerIxo::AnimationFile();
    if (file.isEmpty())
        return;
    // Only a regular file: the reader would wait on a pipe for a writer.
    if (const FileReadError refusal = readablefile::check(file, readablefile::NoLimit)) {
        qCWarning(lcIxo).noquote() << "firmware animation not played:" << refusal.text(nullptr);
        return;
    }
    // Frames are read one at a time as they are shown (no cache), so the memory stays that of
    // one frame; the image reader refuses frames above its allocation limit.
    auto* movie = new QMovie(file, QByteArray(), this);
    movie->setCacheMode(QMovie::CacheNone);
    // The first frame read here gives the size, and a file that fails already there is refused.
    if (!movie->isValid() || !movie->jumpToFrame(0)) {
        qCWarning(lcIxo) << "firmware animation" << file << "not played:" << movie->lastErrorString();
        delete movie;
        return;
    }
    // A frame that cannot be read ends the animation; the window goes on without it.
    connect(movie, &QMovie::error, this, [this, movie, file] {
        qCWarning(lcIxo) << "firmware animation" << file << "stopped:" << movie->lastErrorString();
        if (movie == m_movie)
            closeAnimation();
    });
    // The frame's room: the layout places it before the window first shows.
    layout()->activate();
    const QSize frame = movie->frameRect().size();
    const QSize room = m_picture->contentsRect().size();
    if (frame.isValid() && room.isValid() && (frame.width() > room.width() || frame.height() > room.height()))
        movie->setScaledSize(frame.scaled(room, Qt::KeepAspectRatio));
    m_movie = movie;
    m_picture->setMovie(movie);
    movie->start();
}

void FirmwareWindow::closeAnimation()
{
    if (!m_movie)
        return;
    QMovie* movie = std::exchange(m_movie, nullptr);
    movie->stop();
    m_picture->clear();
    // Deleted later: this may run inside one of the movie's own signals.
    movie->deleteLater();
}

void FirmwareWindow::hideEvent(QHideEvent* event)
{
    if (m_movie)
        m_movie->stop();
    QWidget::hideEvent(event);
}

QString FirmwareWindow::animationFile() const
{
    return m_movie ? m_movie->fileName() : QString();
}

bool FirmwareWindow::animationPlaying() const
{
    return m_movie && m_movie->state() == QMovie::Running;
}

QString FirmwareWindow::addressLine() const
{
    return m_address->text();
}

int FirmwareWindow::progressValue() const
{
    return m_bar->value();
}

int FirmwareWindow::progressMaximum() const
{
    return m_bar->maximum();
}

bool FirmwareWindow::demoRunning() const
{
    return m_demoTimer->isActive();
}

void bindProgressWindow(CDataLayerIxo& layer, FirmwareWindow& window)
{
    window.setTexts(CDataLayerIxo::obKyrResText());
    layer.setProgressWindow(&window);
    QObject::connect(&window, &FirmwareWindow::unloaded, &layer, &CDataLayerIxo::MyForm_Unload);
}

} // namespace ixo

/*
 * Offers two device modes in a list, where the current row plus one is the chosen mode. OK or a
 * double-click writes that mode into the frame and accepts the dialog. Cancel, Escape or closing
 * sets the exit flag. The dialog opens centred with OK focused, and the arrow and paging keys on
 * the buttons still move the list.
 */
#include "app/frame/frmprogmode.h"

#include "app/frame/basglobalsandinits.h"
#include "app/frame/basregistry.h"
#include "app/frame/dialogcommon.h"
#include "app/frame/framestate.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

frmProgMode::frmProgMode(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmProgMode"));
    MakeFixedDialog(this, false);
    setWindowTitle(ProgramTitle());

    m_label = new QLabel(GetResText(52), this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setWordWrap(true);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstAuswahl"));
    m_ok = MakeCaptionButton(this, 48, QStringLiteral("OKButton"), true);
    m_cancel = MakeCaptionButton(this, 49, QStringLiteral("CancelButton"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_list);
    layout->addLayout(buttons);

    // Row 0 gives mode 1 and row 1 gives mode 2. Row -1, when nothing is current, is ignored, so
    // the last mode stays.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            m_chosenMode = row + 1;
    });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { takeChoice(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { takeChoice(); });
    connect(m_cancel, &QPushButton::clicked, this, &frmProgMode::reject);
    // The arrow keys belong to the list of modes even while a button has the focus: they change
    // the selection instead of moving the focus from OK to Cancel, so Enter confirms the mode.
    m_ok->installEventFilter(this);
    m_cancel->installEventFilter(this);

    // Load: the two modes, the current one preselected (the breaker at the first start).
    m_list->addItem(GetResText(209));
    m_list->addItem(GetResText(210));
    const int mode = frmMain().DeviceMode();
    // This runs after the connect above, so the row change also sets m_chosenMode. Mode 2 selects
    // row 1; any other stored value, such as 0, selects row 0 and so mode 1.
    m_list->setCurrentRow(mode == 1 || mode == 2 ? mode - 1 : 0);
}

void frmProgMode::takeChoice()
{
    frmMain().setDeviceMode(m_chosenMode);
    accept();
}

// Any closing that is not an accept ends here, so bGoExit is true.
void frmProgMode::reject()
{
    m_goExit = true;
    QDialog::reject();
}

bool frmProgMode::eventFilter(QObject* watched, QEvent* event)
{
    // Only navigation keys pressed on the two buttons are redirected; Enter, Space and Tab reach
    // the buttons as usual.
    if ((watched == m_ok || watched == m_cancel) && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // The same event is delivered to the list, and returning true stops the button from
            // also handling it.
            QCoreApplication::sendEvent(m_list, event);
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmProgMode::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    // OK gets the focus, so Enter confirms the preselected mode.
    m_ok->setFocus();
}

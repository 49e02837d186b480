// The Ixo firmware page: the download monitor lists the progress lines of the firmware
// operations; the delete and load buttons empty it before they ask the host to start one.

#include "main_control/marvent.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>

namespace {

constexpr int kFrameIxoFirmware = 12;

} // namespace

void Marvent::buildIxoFirmwarePage()
{
    QWidget* f = m_frames[kFrameIxoFirmware];
    auto* label = new QLabel(f);
    label->setObjectName(QStringLiteral("lblMon"));
    label->setGeometry(20, 44, 450, 18);
    bindTexts(label, 15, 0);
    m_DebugWnd = new QListWidget(f);
    m_DebugWnd->setObjectName(QStringLiteral("DebugWnd"));
    m_DebugWnd->setGeometry(20, 64, 450, 404);
    bindTexts(m_DebugWnd, 0, 470);
}

void Marvent::ixoMonitorText(const QString& strText)
{
    if (strText.isEmpty()) {
        m_DebugWnd->clear();
        return;
    }
    m_DebugWnd->addItem(strText);
    m_DebugWnd->scrollToBottom();
}

/*
 * Builds the developer's bench around the chart control: the chart above two buttons, four sample
 * curves and one legend block filled in at construction, and printing on the first button. The
 * printer dialog is a replaceable function that signals a declined dialog by throwing the cancel
 * error. Command1_Click returns quietly on that error and shows any other run-time error in the
 * standard error box. The layout is redone on every resize.
 */
#include "trip_curves/curvetestbench.h"

#include "platform/messageservice.h"
#include "platform/vb.h"
#include "trip_curves/vkennlinien.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QResizeEvent>

namespace {
constexpr int kButtonHeight = 30;
constexpr int kButtonWidth = 100;
constexpr int kGap = 6;
} // namespace

UserControl1::UserControl1(QWidget* parent)
    : QWidget(parent),
      m_kennlinien1(new VKennlinien(this)),
      m_command1(new QPushButton(QStringLiteral("Command1"), this)),
      m_command2(new QPushButton(QStringLiteral("Command2"), this))
{
    setObjectName(QStringLiteral("UserControl1"));
    m_kennlinien1->setObjectName(QStringLiteral("Kennlinien1"));
    m_command1->setObjectName(QStringLiteral("Command1"));
    m_command2->setObjectName(QStringLiteral("Command2"));
    // The default dialog runs modally; any answer but Accepted becomes ErrCancel, so a declined
    // dialog prints nothing.
    m_commonDialog1 = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        dialog.setObjectName(QStringLiteral("CommonDialog1"));
        if (dialog.exec() != QDialog::Accepted)
            throw vb::VbError::standard(vb::ErrCancel);
    };
    connect(m_command1, &QPushButton::clicked, this, &UserControl1::Command1_Click);

    VKennlinien& k = *m_kennlinien1;
    k.setXstart(25);
    k.setXText(QStringLiteral("X-Achse"));
    k.setYText(QStringLiteral("Y-Achse"));
    k.setTopText(QStringLiteral("Überschift ......"));
    k.setBottomText(QStringLiteral("lange Unterschrift ................."));
    k.setBottomText2(QStringLiteral("Zusatztest mit beliebiger Länge.............."));
    k.setLParam(0, true, QStringLiteral("Kyr21"), 16, 16, 127, 2, 50, 6000, 100, 0, 1200, false, 100, 100000, 50);
    k.setLParam(1, true, QStringLiteral("Kyr22"), 16, 127, 0, 2, 70, 8000, 140, 20, 1200, false, 100, 100000, 50);
    k.setLParam(2, true, QStringLiteral("Kyr3"), 127, 0, 0, 3, 200, 8000, 400, 200, 4400, true, 400, 85000, 50);
    k.setLParam(3, true, QStringLiteral("Kyr4"), 16, 16, 16, 4, 700, 8000, 1440, 300, 12000, true, 1000, 50000, 50);
    const QString none;
    k.setLText(0, QStringLiteral("In:"), QStringLiteral("240"), QStringLiteral("Ir:"), QStringLiteral("120"),
               QStringLiteral("tr:"), QStringLiteral("10s"), none, none, none, none, QStringLiteral("Ii:"),
               QStringLiteral("1920"), QStringLiteral("test:"), QStringLiteral("test"), QStringLiteral("ICU:"),
               QStringLiteral("50000"));
    k.setTitel(QStringLiteral("Kyr-Kennl."));

    resize(800, 600);
}

void UserControl1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Buttons sit one gap above the bottom edge and the chart takes the rest less a gap, clamped
    // at zero for a very short widget; at height 600, buttonsTop is 600-30-6 = 564 and the chart
    // is 558 high.
    const int buttonsTop = height() - kButtonHeight - kGap;
    m_kennlinien1->setGeometry(0, 0, width(), std::max(0, buttonsTop - kGap));
    m_command1->setGeometry(kGap, buttonsTop, kButtonWidth, kButtonHeight);
    // The second button starts a button width plus a gap right of the first, at x = 6+100+6 = 112.
    m_command2->setGeometry(2 * kGap + kButtonWidth, buttonsTop, kButtonWidth, kButtonHeight);
}

void UserControl1::Command1_Click()
{
    try {
        QPrinter printer(QPrinter::HighResolution);
        m_commonDialog1(printer);
        // Each copy is a print job of its own.
        const int copies = std::max(1, printer.copyCount());
        // Reset so that the copy count lives only in the loop below, which starts one print per
        // copy.
        printer.setCopyCount(1);
        for (int n = 0; n < copies; ++n)
            m_kennlinien1->MyPrint2(&printer);
    } catch (const vb::VbError& e) {
        if (e.number() == vb::ErrCancel)
            return;
        // A failed print, such as an unwritable output file (error 482 in the tests), is reported
        // under the handler's name.
        MessageService::instance().showError(QStringLiteral("Command1_Click"), e.number(), e.description(), e.line());
    }
}

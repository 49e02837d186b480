#pragma once

// UserControl1: a developer's test bench for the trip-curve control. It fills the chart with four
// sample curves when created and prints it through the printer dialog on Command1. Only the test
// suite opens it.

#include <QWidget>

#include <functional>

class QPrinter;
class QPushButton;
class VKennlinien;

class UserControl1 : public QWidget {
    Q_OBJECT
public:
    // Shows the printer dialog for `printer`; throws vb::VbError 32755 when the user cancels.
    using PrinterDialog = std::function<void(QPrinter& printer)>;

    explicit UserControl1(QWidget* parent = nullptr);

    VKennlinien* Kennlinien1() const { return m_kennlinien1; }
    QPushButton* Command1() const { return m_command1; }
    QPushButton* Command2() const { return m_command2; }
    // Replaces the printer dialog (CommonDialog1), e.g. by one that prints to a file.
    void setPrinterDialog(PrinterDialog dialog) { m_commonDialog1 = std::move(dialog); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Command1_Click();

    VKennlinien* m_kennlinien1;
    QPushButton* m_command1;
    QPushButton* m_command2;
    PrinterDialog m_commonDialog1;
};

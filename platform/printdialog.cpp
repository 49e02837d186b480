#include "platform/printdialog.h"

#include "interfaces/textlookup.h"
#include "platform/messageservice.h"
#include "platform/printerlistmodel.h"
#include "platform/printserverline.h"
#include "platform/printsystem.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProxyStyle>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QStyleFactory>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace printdialog {

namespace {

// Texts of object "Rahmen".
constexpr int kDialogTitle = 11152;       // the print dialog's title
constexpr int kDialogPrinter = 11153;     // "Printer:"
constexpr int kDialogPdfFile = 11154;     // the PDF file among the printers
constexpr int kDialogFile = 11155;        // "File:"
constexpr int kDialogCopies = 11156;      // "Copies:"
constexpr int kDialogChooseFile = 11161;  // "Choose…" (the file) and the file dialog's title
constexpr int kDialogSentTitle = 11162;   // the title of the box telling the job is being sent

QString dialogText(ITextLookup* texts, int number)
{
    return lookupText(texts, QStringLiteral("Rahmen"), number);
}

// How many characters of average width the printer box shows: its entries are fitted to that.
constexpr int kPrinterBoxChars = 48;

// How wide a line of a printer's tool tip may be: some 80 characters, and never wider than the
// screen `on` (with room for the tip's frame and margins).
int tipWidth(const QWidget* on)
{
    const QFontMetrics metrics(QToolTip::font());
    const int room = 2 * (on->style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, on) + 1) + 2 * metrics.averageCharWidth();
    return std::max(1, std::min(metrics.averageCharWidth() * 80, on->screen()->availableGeometry().width() - room));
}

// A line of wrapped text that is always as high as its text needs at the width it is given (a
// label in a layout gets the height of its first text, and a longer text later was cut off), in a
// window that fits what it shows: as high as its layout needs once the line needs another height,
// or comes or goes (a window only grows to its layout's least size by itself, and kept the height
// of a line gone as an empty band above its buttons).
class WrappedLine : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        fit(false);
    }

public:
    // The line's least height for its text; the window, shown, fitted where that changed, or
    // where `shownChanged` (its text, or whether it is shown).
    void fit(bool shownChanged)
    {
        const int needed = neededAt(std::max(width(), minimumWidth()));
        const bool changed = needed > 0 && needed != minimumHeight();
        if (changed)
            setMinimumHeight(needed);
        QWidget* shown = window();
        if ((changed || shownChanged) && shown->isVisible() && shown->layout()) {
            shown->layout()->activate();
            shown->resize(shown->width(), shown->minimumHeight());
        }
    }

private:
    // The height the text needs at `width` (the label's own measure is never less than its least
    // height, which is set from this: a line once higher kept that height as an empty row).
    int neededAt(int width) const
    {
        const QMargins frame = contentsMargins();
        const int inner = std::max(1, width - frame.left() - frame.right() - 2 * margin());
        const QRect rows = fontMetrics().boundingRect(QRect(0, 0, inner, 1 << 20), int(alignment()) | Qt::TextWordWrap, text());
        return rows.height() + frame.top() + frame.bottom() + 2 * margin();
    }
};

// The printer box's list drops down below the box, a few entries high, where the style would lay
// it over the box as high as its entries take: laid out so, the list measures every entry's line
// (and places every row) before it shows, and a box of 50,000 printers held the window most of a
// second as it opened. The entries are fitted to the box's width, so the list is as wide as the
// box.
class DropDownStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* returned) const override
    {
        return hint == SH_ComboBox_Popup ? 0 : QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// One such style for every printer box of the run, the application's own style beneath it; it
// lives as long as the application, so no box outlives it.
QStyle* dropDownStyle(const QWidget* box)
{
    static QPointer<QStyle> style;
    if (!style) {
        style = new DropDownStyle(QStyleFactory::create(box->style()->name()));
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

} // namespace

bool choose(QWidget* parent, ITextLookup* texts, QPrinter& printer, printstep::Choice& choice)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(dialogText(texts, kDialogTitle));
    auto* printers = new QComboBox(&dialog);
    printers->setObjectName(QStringLiteral("printers"));
    // As wide as its room, whatever the server's names: the entries are fitted to it, and the
    // list is filled once per answer (PrinterListModel), not at each opening.
    printers->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    printers->setMinimumContentsLength(kPrinterBoxChars);
    if (auto* list = qobject_cast<QListView*>(printers->view()))
        list->setUniformItemSizes(true);
    printers->setStyle(dropDownStyle(printers));
    PrinterListModel& entries = PrinterListModel::shared();
    printers->setModel(&entries);
    auto* state = new WrappedLine(&dialog);
    state->setObjectName(QStringLiteral("printServerState"));
    state->setTextFormat(Qt::PlainText);
    state->setWordWrap(true);
    // The name the print step proposes, or the one the user typed in this print's dialog before.
    auto* file = new QLineEdit(choice.made ? choice.typed : printer.outputFileName(), &dialog);
    file->setObjectName(QStringLiteral("file"));
    // Room for a path of a few folders.
    file->setMinimumWidth(file->fontMetrics().averageCharWidth() * 40);
    auto* chooseButton = new QPushButton(dialogText(texts, kDialogChooseFile), &dialog);
    chooseButton->setObjectName(QStringLiteral("chooseFile"));
    auto* copies = new QSpinBox(&dialog);
    copies->setObjectName(QStringLiteral("copies"));
    copies->setRange(1, 99);
    copies->setValue(std::max(1, choice.copies));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->setObjectName(QStringLiteral("buttons"));
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("ok"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file, 1);
    fileRow->addWidget(chooseButton);
    auto* form = new QFormLayout;
    form->addRow(dialogText(texts, kDialogPrinter), printers);
    form->addRow(dialogText(texts, kDialogFile), fileRow);
    form->addRow(dialogText(texts, kDialogCopies), copies);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    // The line about the server spans the dialog, which grows to show all of it.
    layout->addWidget(state);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    state->setMinimumWidth(state->fontMetrics().averageCharWidth() * 64);
    state->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Once the user chose (a printer, a file, a name typed, the copies; or in a dialog of this
    // print before), printers arriving are offered without changing the entry chosen, nor the
    // focus. Before that, with the focus in the name, the entry shown stays as well.
    bool touched = choice.made;
    QString chosen = choice.printer;  // the entry the user chose: a printer's name, empty for the PDF file
    const auto enableFile = [&] {
        const bool toFile = printers->currentData().toString().isEmpty();
        file->setEnabled(toFile);
        chooseButton->setEnabled(toFile);
        // A PDF file needs a name.
        ok->setEnabled(!toFile || !file->text().trimmed().isEmpty());
    };
    // The closed box shows the chosen entry fitted to it: its tool tip shows the entry whole.
    const auto showChosenWhole = [&] { printers->setToolTip(printers->currentData(Qt::ToolTipRole).toString()); };
    const auto chose = [&] {
        touched = true;
        chosen = printers->currentData().toString();
    };
    const auto fill = [&] {
        const printsystem::Known known = printsystem::known();
        const bool inName = dialog.focusWidget() == file || dialog.focusWidget() == chooseButton;
        // Until the user chose, the default printer, else the PDF file.
        const QString wanted = touched  ? chosen
                               : inName ? printers->currentData().toString()
                               : known.defaultPrinter() ? known.defaultPrinter()->name
                                                        : QString();
        const QSignalBlocker quiet(printers);
        entries.take(known, dialogText(texts, kDialogPdfFile), printers->fontMetrics(),
                     printers->fontMetrics().averageCharWidth() * kPrinterBoxChars, tipWidth(printers));
        const int index = entries.rowOf(wanted);
        printers->setCurrentIndex(index < 0 ? entries.pdfRow() : index);
        showChosenWhole();
        const QString line = printserverline::text(texts, known);
        state->setText(line);
        state->setVisible(!line.isEmpty());
        state->fit(true);
        enableFile();
    };
    fill();
    printsystem::watch(&dialog, fill);
    QObject::connect(printers, &QComboBox::currentIndexChanged, &dialog, showChosenWhole);
    QObject::connect(printers, &QComboBox::activated, &dialog, [&] {
        chose();
        enableFile();
    });
    QObject::connect(file, &QLineEdit::textEdited, &dialog, chose);
    QObject::connect(file, &QLineEdit::textChanged, &dialog, enableFile);
    QObject::connect(copies, &QSpinBox::valueChanged, &dialog, chose);
    QObject::connect(chooseButton, &QPushButton::clicked, &dialog, [&] {
        chose();
        // The question before a file is replaced is the print's own (it names every copy's file).
        const QString picked = QFileDialog::getSaveFileName(&dialog, dialogText(texts, kDialogChooseFile), file->text(),
                                                            QStringLiteral("PDF (*.pdf)"), nullptr,
                                                            QFileDialog::DontConfirmOverwrite);
        if (!picked.isEmpty())
            file->setText(picked);
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Back after a question or a box: the focus where the user left it.
    if (choice.made && !choice.focus.isEmpty()) {
        if (auto* focus = dialog.findChild<QWidget*>(choice.focus); focus && focus->isEnabled())
            focus->setFocus(Qt::OtherFocusReason);
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    choice.made = true;
    choice.printer = printers->currentData().toString();
    choice.copies = copies->value();
    choice.typed = file->text();
    choice.focus = dialog.focusWidget() ? dialog.focusWidget()->objectName() : QString();
    if (choice.printer.isEmpty()) {
        QString name = file->text().trimmed();
        if (name.isEmpty())
            return false;
        if (QFileInfo(name).suffix().isEmpty())
            name += QStringLiteral(".pdf");
        // A bare name lies in the folder of the name proposed.
        if (QFileInfo(name).isRelative())
            name = QFileInfo(printer.outputFileName()).absolutePath() + QLatin1Char('/') + name;
        printer.setOutputFileName(name);
    }
    return true;
}

void preview(QWidget* parent, QPrinter& printer, const std::function<void(QPrinter*)>& paint, const std::function<bool()>& print)
{
    QPrintPreviewDialog dialog(&printer, parent);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, paint);
    // The preview's print button leads to the print step's dialog (the preview's own would offer
    // a PDF file only, its printer pointed at no server).
    const QString printText = QCoreApplication::translate("QPrintPreviewDialog", "Print");
    for (QAction* action : dialog.findChildren<QAction*>()) {
        if (action->text() != printText)
            continue;
        QObject::disconnect(action, nullptr, &dialog, nullptr);
        QObject::connect(action, &QAction::triggered, &dialog, [&] {
            try {
                if (print())
                    dialog.accept();
            } catch (const std::exception& e) {
                dialog.reject();
                MessageService::instance().showError(QStringLiteral("print"), e);
            }
        });
    }
    dialog.exec();
}

void prepare(const std::function<void(QPrinter*)>& paint)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    QPrintPreviewDialog dialog(&printer);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, paint);
    if (auto* preview = dialog.findChild<QPrintPreviewWidget*>())
        preview->updatePreview();
    dialog.adjustSize();
    dialog.grab();
}

// The box that says a job is being sent; it goes once no job is on its way.
void showSending(QWidget* parent, ITextLookup* texts, printstep::Sending sending, const QString& message)
{
    static QPointer<QMessageBox> box;
    static int onTheWay = 0;
    switch (sending) {
    case printstep::Sending::Started:
    case printstep::Sending::Waiting:
        if (sending == printstep::Sending::Started)
            ++onTheWay;
        if (!box) {
            box = new QMessageBox(QMessageBox::Information, dialogText(texts, kDialogSentTitle), QString(), QMessageBox::Ok, parent);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setModal(false);
            box->setTextFormat(Qt::PlainText);
        }
        box->setText(message);
        box->show();
        return;
    case printstep::Sending::Taken:
    case printstep::Sending::Refused:
        onTheWay = std::max(0, onTheWay - 1);
        if (box && onTheWay == 0)
            box->close();
        if (sending == printstep::Sending::Refused)
            MsgBox(message, vb::vbExclamation, dialogText(texts, kDialogTitle));
        else if (!message.isEmpty())
            MsgBox(message, vb::vbInformation, dialogText(texts, kDialogTitle));
        return;
    }
}

} // namespace printdialog

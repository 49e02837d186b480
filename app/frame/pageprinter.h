#pragma once

// Prints or previews an HTML page with our own page header (page title on the left, today's date
// in the program's short date form in the middle) and footer ("Page p of P" in the selected
// language, in the middle). Navigate loads the page and, once it is loaded, prints it through the
// print dialog or shows the preview.

#include "platform/printsystem.h"

#include <QString>
#include <QTextDocument>
#include <functional>

class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QWidget;

class PagePrinter {
public:
    explicit PagePrinter(QWidget* parent = nullptr);

    // If the address is not empty: a print is pending in this mode (0 preview, 1 print) and the
    // page is loaded; the document-complete step follows. Failures are ignored.
    void Navigate(const QString& strStartingAddress, qint32 mode);
    // The page has loaded: a pending print runs (PreviewPage for mode 0, PrintPage for mode 1);
    // without one nothing happens.
    void DocumentComplete();
    // The print dialog, then printing on the chosen printer. While the print server does not
    // answer, the user is told so and the dialog offers a PDF file (printers would hold the
    // window while the server keeps silent).
    void PrintPage();
    // The print preview; its print button writes a PDF file while the print server does not answer.
    void PreviewPage();

    // Renders the loaded page on a printer (or any paged device), page by page, with header and
    // footer.
    void printDocument(QPagedPaintDevice* printer);

    // Takes a page as the page file holds it: in the encoding its byte-order mark or meta charset
    // names, else UTF-8. Relative references resolve against `folder`.
    void setPage(const QByteArray& bytes, const QString& folder);

    bool printPending() const { return m_pending; }
    const QTextDocument& document() const { return m_document; }

    // Replaceable dialogs (tests): the print dialog returns whether to print; the preview gets a
    // function that paints the pages on the printer it is given.
    using PrintDialog = std::function<bool(QPrinter& printer)>;
    using PreviewDialog = std::function<void(QPrinter& printer, const std::function<void(QPrinter*)>& paint)>;
    static void setPrintDialog(PrintDialog dialog);
    static void setPreviewDialog(PreviewDialog dialog);

    // Loads what the first print or preview of the process would otherwise wait for (the
    // system's printer support: a plugin and the libraries it brings), for a moment when nobody
    // waits. Runs once; later calls do nothing. The print system is asked first, off this thread:
    // the preparation follows once it answers (at once when there is no print system), never
    // when it does not answer within kPrintServiceWaitMs.
    static void PreparePrinting();
    static constexpr int kPrintServiceWaitMs = printsystem::kAnswerWithinMs;

    // The footer of page `page` of `pages` in the selected language.
    static QString FooterText(int page, int pages);
    // The date in the header: today in the program's short date form.
    static QString HeaderDate();

private:
    static void prepareNow();
    bool load(const QString& address);

    QWidget* m_parent;
    QTextDocument m_document;
    bool m_pending = false;
    qint32 m_mode = 0;
};

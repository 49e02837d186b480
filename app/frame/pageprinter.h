#pragma once

// Prints or previews an HTML page with our own page header (page title on the left, today's date
// in the program's short date form in the middle) and footer ("Page p of P" in the selected
// language, in the middle). Navigate loads the page and, once it is loaded, prints it through the
// print dialog or shows the preview.

#include "platform/printstep.h"
#include "platform/printsystem.h"

#include <QString>
#include <QTextDocument>
#include <functional>

class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QWidget;

// Whether any font installed on this machine draws the character (the fonts the page's layout
// falls back to; they do not change while the program runs).
bool anyFontDraws(char32_t c);

class PagePrinter {
public:
    explicit PagePrinter(QWidget* parent = nullptr);

    // If the address is not empty: a print is pending in this mode (0 preview, 1 print) and the
    // page is loaded; the document-complete step follows. Failures are ignored.
    void Navigate(const QString& strStartingAddress, qint32 mode);
    // The page has loaded: a pending print runs (PreviewPage for mode 0, PrintPage for mode 1);
    // without one nothing happens.
    void DocumentComplete();
    // The print step's dialog, then printing on the chosen printer or to a PDF file
    // (printstep::print: nothing of it waits for the print server).
    void PrintPage();
    // The print step's preview; its print button leads to the print dialog.
    void PreviewPage();

    // Renders the loaded page on a printer (or any paged device), page by page, with header and
    // footer.
    void printDocument(QPagedPaintDevice* printer);

    // Takes a page as the page file holds it: in the encoding its byte-order mark or meta charset
    // names, else UTF-8. Relative references resolve against `folder`.
    void setPage(const QByteArray& bytes, const QString& folder);

    bool printPending() const { return m_pending; }
    const QTextDocument& document() const { return m_document; }

    // Loads what the first print or preview of the process would otherwise wait for (the
    // system's printer support: a plugin and the libraries it brings), for a moment when nobody
    // waits, and puts the question for the printers to the print system (off this thread). Runs
    // once; later calls do nothing. Nothing of it waits for the print server.
    static void PreparePrinting();
    static constexpr int kPrintServiceWaitMs = printsystem::kAnswerWithinMs;

    // The footer of page `page` of `pages` in the selected language.
    static QString FooterText(int page, int pages);
    // The date in the header: today in the program's short date form.
    static QString HeaderDate();

private:
    static void prepareNow();
    printstep::Job job() const;
    bool load(const QString& address);

    QWidget* m_parent;
    QTextDocument m_document;
    bool m_pending = false;
    qint32 m_mode = 0;
};

#include "app/frame/pageprinter.h"

#include "app/frame/basglobalsandinits.h"
#include "app/frame/framelog.h"
#include "app/frame/framestate.h"
#include "app/frame/userdate.h"
#include "platform/outsidetext.h"
#include "platform/printstep.h"
#include "platform/printsystem.h"
#include "platform/readablefile.h"

#include <QAbstractTextDocumentLayout>
#include <algorithm>
#include <memory>
#include <vector>
#include <QDate>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextTable>
#include <QTextCursor>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QCoreApplication>
#include <QPrinter>
#include <QStringDecoder>
#include <QUrl>

#include <fontconfig/fontconfig.h>

namespace {
// The footer text of object "Druckvorlage": "%1" stands for the page, "%2" for the number of pages.
constexpr int kFooterText = 9500;

// Whether the character is one whose missing glyph the page would draw as a box: a letter,
// mark, number, punctuation or symbol, a private-use or unassigned one. Not the layout's own
// marks (frame and object characters, noncharacters), spaces, controls, format characters and
// variation selectors, which draw nothing.
bool drawsAMark(char32_t c)
{
    if (c == QChar::ObjectReplacementCharacter || (c >= 0xfdd0 && c <= 0xfdef) || (c & 0xfffe) == 0xfffe)
        return false;
    if ((c >= 0xfe00 && c <= 0xfe0f) || (c >= 0xe0100 && c <= 0xe01ef) || c == 0x034f || (c >= 0x180b && c <= 0x180f))
        return false;
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        return true;
    }
}

// Replaces each character that no installed font draws by the replacement character, where the
// text's font has that: such characters would draw as the font's box anyway, but laid out as
// they are, each one sends the layout on a search through the fallback fonts every time the
// text is shaped or measured, which makes a page of them markedly slower than an ordinary page
// of its size. A character any installed font draws stays as it is.
void markUndrawable(QTextDocument& document)
{
    struct Run {
        int position;
        int length;    // in UTF-16 units
        int characters;
        QTextCharFormat format;
    };
    std::vector<Run> runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString text = fragment.text();
            bool open = false;
            for (qsizetype i = 0; i < text.size();) {
                char32_t c = text[i].unicode();
                int units = 1;
                if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                    c = QChar::surrogateToUcs4(text[i], text[i + 1]);
                    units = 2;
                }
                if (drawsAMark(c) && !anyFontDraws(c)) {
                    if (open) {
                        runs.back().length += units;
                        ++runs.back().characters;
                    } else {
                        runs.push_back({fragment.position() + int(i), units, 1, fragment.charFormat()});
                        open = true;
                    }
                } else {
                    open = false;
                }
                i += units;
            }
        }
    }
    if (runs.empty())
        return;
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    // From the end, so that the positions before a replaced run stay where they were.
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        if (!QFontMetricsF(run->format.font()).inFontUcs4(QChar::ReplacementCharacter))
            continue;
        cursor.setPosition(run->position);
        cursor.setPosition(run->position + run->length, QTextCursor::KeepAnchor);
        cursor.insertText(QString(run->characters, QChar(QChar::ReplacementCharacter)), run->format);
    }
    cursor.endEditBlock();
}

// How deep tables may lie in one another on a printed page. The print page holds none inside
// another; a table inside a table cell is laid out once to measure its columns and again at its
// width, and again where a page break moves its rows, at every level, so the cost of the layout
// doubles with each level a table lies deeper once the tables run over pages (ten levels of a
// few rows each took seconds where the flat page takes a fraction of one).
constexpr int kTableDepth = 3;

// Every table lying deeper than kTableDepth becomes its text, one paragraph for each line of its
// cells in the order the cells are read, at the place the table stood: the words all print, and
// the layout never meets more than kTableDepth levels.
void flattenDeepTables(QTextDocument& document)
{
    std::vector<QTextTable*> deep;  // the outermost ones that lie too deep, in document order
    std::vector<std::pair<QTextFrame*, int>> open{{document.rootFrame(), 0}};
    while (!open.empty()) {
        auto [frame, depth] = open.back();
        open.pop_back();
        const QList<QTextFrame*> children = frame->childFrames();
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            auto* table = qobject_cast<QTextTable*>(*child);
            const int level = depth + (table ? 1 : 0);
            if (table && level > kTableDepth)
                deep.push_back(table);
            else
                open.emplace_back(*child, level);
        }
    }
    if (deep.empty())
        return;
    std::sort(deep.begin(), deep.end(),
              [](const QTextTable* a, const QTextTable* b) { return a->firstPosition() < b->firstPosition(); });
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    // From the end, so that the positions before a replaced table stay where they were.
    for (auto it = deep.rbegin(); it != deep.rend(); ++it) {
        QTextTable* table = *it;
        QStringList lines;
        for (QTextBlock block = document.findBlock(table->firstPosition());
             block.isValid() && block.position() <= table->lastPosition(); block = block.next()) {
            if (!block.text().trimmed().isEmpty())
                lines << block.text();
        }
        const QTextCharFormat format = document.findBlock(table->firstPosition()).charFormat();
        cursor.setPosition(table->firstPosition() - 1);
        cursor.setPosition(table->lastPosition() + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        // The text starts a paragraph of its own, apart from the one before the table.
        cursor.insertText(QLatin1Char('\n') + lines.join(QLatin1Char('\n')), format);
    }
    cursor.endEditBlock();
}

// The page text in the encoding it declares (a byte-order mark or a meta charset), else UTF-8.
QString decodeHtml(const QByteArray& bytes)
{
    auto encoding = QStringConverter::encodingForHtml(bytes);
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    return decoder.decode(bytes);
}
} // namespace

// The characters of every font the font configuration lists, gathered once into one set for the
// life of the process. The set takes a few kilobytes whatever the number of fonts, and asking it
// is a look-up in its table of pages.
bool anyFontDraws(char32_t c)
{
    static FcCharSet* const drawn = [] {
        FcCharSet* all = FcCharSetCreate();
        FcPattern* pattern = FcPatternCreate();
        FcObjectSet* objects = FcObjectSetBuild(FC_CHARSET, nullptr);
        FcFontSet* fonts = all && pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
        for (int i = 0; fonts && i < fonts->nfont; ++i) {
            FcCharSet* characters = nullptr;
            if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &characters) == FcResultMatch)
                FcCharSetMerge(all, characters, nullptr);
        }
        if (fonts)
            FcFontSetDestroy(fonts);
        if (objects)
            FcObjectSetDestroy(objects);
        if (pattern)
            FcPatternDestroy(pattern);
        return all;
    }();
    // Without a set every character is taken as drawn: the page stays as it is.
    return !drawn || FcCharSetHasChar(drawn, c);
}

PagePrinter::PagePrinter(QWidget* parent)
    : m_parent(parent)
{
}

namespace {
// A page made like the print page: the same body face and size, the three heading levels, a
// paragraph, bordered tables with a grey row of bold headers, bold cells and line breaks, and the
// characters the page's texts and values are made of, so that the faces, sizes and weights the
// first preview needs are loaded and their glyphs drawn once.
QString preparationPage()
{
    QString characters;
    for (char16_t c = 0x21; c < 0x7f; ++c)
        characters += QChar(c);
    characters += QStringLiteral(" \u00c4\u00d6\u00dc\u00e4\u00f6\u00fc\u00df\u00b0\u00b5\u00d7\u00b1\u00b2");
    const QString text = characters.toHtmlEscaped();
    QString cells;
    for (const QString& cell : {QStringLiteral("<td width=\"35%\">%1</td><td>%1</td>"),
                                QStringLiteral("<td>%1</td><td><b>%1</b><br/>%1</td>")})
        cells += QStringLiteral("<tr>") + cell.arg(text) + QStringLiteral("</tr>");
    const QString table =
        QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">"
                       "<tr bgcolor=\"#e0e0e0\"><th align=\"left\" width=\"35%\">%1</th><th align=\"left\">%1</th></tr>")
            .arg(text) +
        cells + QStringLiteral("</table>");
    return QStringLiteral("<html><head><title>%1</title></head>"
                          "<body style=\"font-family: 'DejaVu Sans', sans-serif; font-size: 9pt;\">"
                          "<h1>%1</h1><p>%1</p><h2>%1</h2>%2<h3>%1</h3>%2</body></html>")
        .arg(text, table);
}
} // namespace

void PagePrinter::PreparePrinting()
{
    static bool asked = false;
    if (asked)
        return;
    asked = true;
    // The printers are gathered off this thread for the first print dialog; preparing asks no
    // print server (the printers made here write PDF files), so it runs at once.
    printsystem::ask();
    prepareNow();
}

void PagePrinter::prepareNow()
{
    PagePrinter page;
    page.m_document.setHtml(preparationPage());
    markUndrawable(page.m_document);
    // The preview as PreviewPage makes it, at the size its dialog is shown at, drawn off screen:
    // the printer support, the fonts and the layout at the printer's resolution, the recording of
    // the pages, the dialog's widgets and the pages drawn at the preview's scale. Twice: the
    // second time the large buffers (the window's picture, the pages' images) come from the heap
    // the first one made room for, and the heap keeps that room for the user's first preview.
    for (int round = 0; round < 2; ++round)
        printstep::prepare([&page](QPrinter& p) { page.printDocument(&p); });
}

QString PagePrinter::FooterText(int page, int pages)
{
    QString text = GetResText(kFooterText, QStringLiteral("Druckvorlage"));
    if (!text.contains(QLatin1String("%1")) || !text.contains(QLatin1String("%2")))
        text = QStringLiteral("%1 / %2");
    return text.arg(page).arg(pages);
}

QString PagePrinter::HeaderDate()
{
    return UserDateText(QDate::currentDate());
}

void PagePrinter::setPage(const QByteArray& bytes, const QString& folder)
{
    m_document.clear();
    m_document.setBaseUrl(QUrl::fromLocalFile(folder + QLatin1Char('/')));
    m_document.setHtml(decodeHtml(bytes));
    flattenDeepTables(m_document);
    markUndrawable(m_document);
}

bool PagePrinter::load(const QString& address)
{
    const QUrl url(address);
    const QString path = url.isLocalFile() ? url.toLocalFile() : address;
    QByteArray bytes;
    if (readablefile::readAll(path, readablefile::NoLimit, bytes))
        return false;  // missing, unreadable, or no regular file (a pipe would wait for ever)
    setPage(bytes, QFileInfo(path).absolutePath());
    return true;
}

void PagePrinter::Navigate(const QString& strStartingAddress, qint32 mode)
{
    if (strStartingAddress.isEmpty())
        return;
    m_pending = true;
    m_mode = mode;
    if (load(strStartingAddress))
        DocumentComplete();
    else
        m_pending = false;
}

void PagePrinter::DocumentComplete()
{
    if (!m_pending)
        return;
    m_pending = false;
    try {
        if (m_mode == 0)
            PreviewPage();
        else if (m_mode == 1)
            PrintPage();
    } catch (...) {
        logSwallowedException(m_mode == 0 ? "print preview" : "print");
    }
}

printstep::Job PagePrinter::job() const
{
    QString title = outsidetext::printedLine(m_document.metaInformation(QTextDocument::DocumentTitle));
    if (title.isEmpty())
        title = QCoreApplication::applicationName();
    return {title, m_parent, frmMain().obKyrResText(), QPageLayout::Portrait};
}

void PagePrinter::PrintPage()
{
    printstep::print(job(), [this](QPrinter& p) { printDocument(&p); });
}

void PagePrinter::PreviewPage()
{
    printstep::preview(job(), [this](QPrinter& p) { printDocument(&p); });
}

void PagePrinter::printDocument(QPagedPaintDevice* printer)
{
    QPainter painter;
    if (!painter.begin(printer))
        return;

    const QRectF page = printer->pageLayout().paintRectPixels(printer->logicalDpiX());
    const QRectF area(0, 0, page.width(), page.height());

    QFont marginFont(QStringLiteral("DejaVu Sans"));
    marginFont.setPointSizeF(8);
    const QFontMetricsF metrics(marginFont, printer);
    const qreal band = metrics.height() * 2;

    // The page body between header and footer, laid out at the printer's resolution.
    std::unique_ptr<QTextDocument> body(m_document.clone());
    body->documentLayout()->setPaintDevice(printer);
    const QSizeF bodySize(area.width(), area.height() - 2 * band);
    body->setPageSize(bodySize);
    const int pages = qMax(1, body->pageCount());

    // The header is one line: the page's title with the characters that reorder or control text
    // as marks.
    const QString title = outsidetext::printedLine(m_document.metaInformation(QTextDocument::DocumentTitle));
    const QString date = HeaderDate();

    for (int p = 1; p <= pages; ++p) {
        if (p > 1)
            printer->newPage();
        painter.setFont(marginFont);
        painter.setPen(Qt::black);
        const QRectF header(0, 0, area.width(), band);
        painter.drawText(header, Qt::AlignLeft | Qt::AlignVCenter, title);
        painter.drawText(header, Qt::AlignHCenter | Qt::AlignVCenter, date);
        const QRectF footer(0, area.height() - band, area.width(), band);
        painter.drawText(footer, Qt::AlignHCenter | Qt::AlignVCenter, FooterText(p, pages));

        painter.save();
        painter.translate(0, band - (p - 1) * bodySize.height());
        const QRectF clip(0, (p - 1) * bodySize.height(), bodySize.width(), bodySize.height());
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = clip;
        context.palette.setColor(QPalette::Text, Qt::black);
        painter.setClipRect(clip);
        body->documentLayout()->draw(&painter, context);
        painter.restore();
    }
    painter.end();
}

/*
 * Reads and rewrites .xlsx and .xlsm packages through a zip library resolved at run time, and
 * checks each part as it unpacks so an oversized or malformed part is refused before a tree is
 * built from it. XlsxWorkbook::open checks the file, its locks and the library, then reads the
 * root relationships, the workbook part and its relationships to map sheet names to worksheet
 * parts. readPart serves a part from the pending edits in m_changed and m_removed where it can,
 * else unpacks it from the file through readEntry, EntryStream and checkXml. setCells rewrites one
 * worksheet's XML with xlsx::writeCells and keeps the calculation chain in step. All edits wait in
 * memory until save rebuilds the whole package and writes it over the file in one step.
 */
#include "export/xlsxworkbook.h"

#include "export/exportlog.h"
#include "export/ziplibrary.h"
#include "platform/safefile.h"
#include "platform/savefailure.h"
#include "platform/xmldocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>
#include <unistd.h>

namespace {

// Bounds of a worksheet: parseCellAddress, fixPositions, rowNumbers and checkXml refuse or ignore
// a column or row past them.
constexpr int kMaxColumn = 16384;    // XFD
constexpr int kMaxRow = 1048576;
// The longest text writeCells puts in one cell, counted in UTF-16 units after xmlSafe has dropped
// characters.
constexpr int kMaxCellText = 32767;

// The zip library, or nullptr with *error naming it and telling why it did not load.
const ZipLibrary* loadedZipLibrary(QString* error)
{
    // Every open, read and save goes through this check, so a library that did not load gives
    // Unavailable or a failed read instead of a call through a function that was never resolved.
    const ZipLibrary& lib = ZipLibrary::instance();
    if (lib.loaded())
        return &lib;
    *error = QStringLiteral("the zip library %1 cannot be loaded: %2").arg(lib.name(), lib.error());
    return nullptr;
}

// Only archives opened through the loaded library are closed here.
struct ZipCloser {
    // zip_discard closes an archive without writing any change, so this deleter never rewrites a
    // package; save calls zip_close itself where it wants the new package written.
    void operator()(zip_t* z) const { ZipLibrary::instance().zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

// Turns an error code from zip_open into text: the code is wrapped in a zip_error_t, described,
// and the struct released; the text is copied into the QString before the release.
QString zipError(const ZipLibrary& lib, int code)
{
    zip_error_t err;
    lib.zip_error_init_with_code(&err, code);
    const QString text = QString::fromUtf8(lib.zip_error_strerror(&err));
    lib.zip_error_fini(&err);
    return text;
}

// The first name that two entries of the package share (opened without the consistency check,
// which refuses such a package).
QString duplicateEntry(const ZipLibrary& lib, const QString& path)
{
    int code = 0;
    // Opened without ZIP_CHECKCONS, since the consistency check is what refused this package in
    // open.
    ZipPtr z(lib.zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code));
    // An empty name is returned when even this open fails; open then reports the duplicate without
    // naming it.
    if (!z)
        return QString();
    // Names are compared byte for byte as stored (ZIP_FL_ENC_RAW); for entries a, b, a the result
    // is "a", found at the third entry.
    QSet<QByteArray> seen;
    const zip_int64_t count = lib.zip_get_num_entries(z.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = lib.zip_get_name(z.get(), zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (!name)
            continue;
        const QByteArray key(name);
        if (seen.contains(key))
            return QString::fromUtf8(name);
        seen.insert(key);
    }
    return QString();
}

// One entry of the package as it unpacks. It counts the bytes itself and fails at the first
// read that passes the size limit or the size the package states, so a part that unpacks to far
// more than it claims never gets further than the limit.
class EntryStream {
public:
    // declared is the size the package states for the entry; unpacked points at the workbook's
    // running total, which every entry of every part adds to.
    EntryStream(const ZipLibrary& lib, zip_file_t* file, zip_uint64_t declared, qint64* unpacked)
        : m_lib(lib)
        , m_file(file)
        , m_declared(declared)
        , m_unpacked(unpacked)
    {
    }

    // Up to len bytes, also kept for takeBytes(); 0 at the end, -1 on a failure (cause() tells).
    int read(char* out, int len)
    {
        // Once failed, every later read fails too, so the XML reader and the drain loop in
        // readEntry stop at the same point and cause() keeps the first reason.
        if (m_failed)
            return -1;
        if (len <= 0)
            return 0;
        const zip_int64_t n = m_lib.zip_fread(m_file, out, zip_uint64_t(len));
        if (n < 0) {
            zip_error_t* e = m_lib.zip_file_get_error(m_file);
            // Libzip reports ZIP_ER_INCONS when the entry's data disagrees with what the package
            // states; that is counted as a size mismatch, any other read error as a damaged entry
            // (cause None).
            return fail(m_lib.zip_error_code_zip(e) == ZIP_ER_INCONS ? WorkbookRefusal::Cause::SizeMismatch
                                                                     : WorkbookRefusal::Cause::None);
        }
        // Both counts grow before the checks below, so the limit is compared with the bytes
        // including this read.
        m_count += n;
        *m_unpacked += n;
        if (m_count > xlsx::kMaxPartBytes)
            return fail(WorkbookRefusal::Cause::TooLarge);
        // Too many bytes fail on the read that passes the stated size; too few show only at the
        // end, e.g. a stated 100 bytes that stop after 90 fail on the empty read that follows.
        if (zip_uint64_t(m_count) > m_declared || (n == 0 && zip_uint64_t(m_count) != m_declared))
            return fail(WorkbookRefusal::Cause::SizeMismatch);
        // The markup is checked before the parser gets these bytes.
        if (!(n == 0 ? m_check.finish() : m_check.feed(out, qsizetype(n))))
            return fail(WorkbookRefusal::Cause::Markup);
        // The bytes are kept as the parser pulls them, so the drain loop in readEntry only
        // finishes the entry and never unpacks it a second time.
        m_bytes.append(out, qsizetype(n));
        return int(n);
    }

    bool failed() const { return m_failed; }
    // Why the entry failed: a refusal, or None for a damaged entry.
    WorkbookRefusal::Cause cause() const { return m_cause; }
    QByteArray takeBytes() { return std::move(m_bytes); }
    // What the check of the markup refused (cause Markup).
    const XmlRefusal& markup() const { return m_check.refusal(); }

private:
    // The kept bytes are dropped, so a failed entry never hands out partial content through
    // takeBytes().
    int fail(WorkbookRefusal::Cause cause)
    {
        m_failed = true;
        m_cause = cause;
        m_bytes.clear();
        return -1;
    }

    const ZipLibrary& m_lib;
    zip_file_t* m_file;
    zip_uint64_t m_declared;
    qint64* m_unpacked;
    // This entry's own count, checked against the part limit and the stated size, while
    // *m_unpacked keeps growing over all entries.
    qint64 m_count = 0;
    bool m_failed = false;
    WorkbookRefusal::Cause m_cause = WorkbookRefusal::Cause::None;
    QByteArray m_bytes;
    // Fed in the order the bytes arrive and finished on the empty read at the end of the entry.
    XmlPrecheck m_check;
};

// Input callback for libxml2's reader: the context is the EntryStream, and its -1 on failure makes
// the reader stop with an error.
int readFromEntry(void* context, char* buffer, int len)
{
    return static_cast<EntryStream*>(context)->read(buffer, len);
}

// The reader owns neither the stream nor the zip file; readEntry closes the file itself, so
// nothing is done here.
int closeEntry(void*)
{
    return 0;
}

// Parse errors are not printed; a part that is not well-formed ends the loop in checkXml and is
// reported by whoever parses it later.
void ignoreXmlError(void*, xmlErrorPtr) {}

// What the tree built from a node costs, in entries: an element, text, comment or instruction is
// one, each attribute two (the attribute and its value).
constexpr qint64 kAttributeEntries = 2;

// Reads the XML of an entry while it unpacks and counts what a tree of it would hold. A worksheet
// row beyond the last a worksheet can have, or more entries than a part may hold, stop the reading
// at once. A part that is not well-formed ends the check; its bytes are still read (within the
// limits) so that the reader of the part reports the fault.
WorkbookRefusal::Cause checkXml(EntryStream& stream, bool worksheet, qint64* limit)
{
    // XML_PARSE_NONET keeps the parser from fetching anything over the network while it reads the
    // part.
    xmlTextReaderPtr reader =
        xmlReaderForIO(readFromEntry, closeEntry, &stream, nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOCDATA);
    // Without a reader nothing is counted; the bytes are then only read by the drain loop in
    // readEntry, which still applies the size and markup checks.
    if (!reader)
        return WorkbookRefusal::Cause::None;
    xmlTextReaderSetStructuredErrorHandler(reader, ignoreXmlError, nullptr);
    // The reader is freed on every return, the early refusals below included.
    const auto freeReader = qScopeGuard([reader] { xmlFreeTextReader(reader); });
    qint64 entries = 0;
    int sheetDataDepth = -1;  // the depth of the worksheet's sheetData while inside it
    qint64 lastRow = 0;
    while (xmlTextReaderRead(reader) == 1) {
        const int type = xmlTextReaderNodeType(reader);
        // End nodes cost no entry; the end of sheetData at its own depth closes the scope in which
        // rows are counted.
        if (type == XML_READER_TYPE_END_ELEMENT || type == XML_READER_TYPE_END_ENTITY) {
            if (type == XML_READER_TYPE_END_ELEMENT && xmlTextReaderDepth(reader) == sheetDataDepth)
                sheetDataDepth = -1;
            continue;
        }
        // std::max turns a failed attribute count (-1) into none instead of lowering the total.
        entries += 1 + kAttributeEntries * std::max(xmlTextReaderAttributeCount(reader), 0);
        if (worksheet && type == XML_READER_TYPE_ELEMENT) {
            const char* name = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader));
            const int depth = xmlTextReaderDepth(reader);
            // sheetData is recognised only as a child of the root (depth 1); an empty <sheetData/>
            // has no end node and so never opens the scope.
            if (depth == 1 && name && std::strcmp(name, "sheetData") == 0 && !xmlTextReaderIsEmptyElement(reader)) {
                sheetDataDepth = depth;
            } else if (sheetDataDepth >= 0 && depth == sheetDataDepth + 1 && name && std::strcmp(name, "row") == 0) {
                // A row's position is written or follows the one before; the cells are written
                // later, and a row without a position gets one then.
                qint64 row = lastRow + 1;
                // A written position that does not parse falls back to one after the last row, the
                // same guess as a row with no position.
                if (xmlChar* r = xmlTextReaderGetAttribute(reader, BAD_CAST "r")) {
                    const QByteArray text(reinterpret_cast<const char*>(r));
                    xmlFree(r);
                    bool ok = false;
                    const qint64 given = text.toLongLong(&ok);
                    if (ok)
                        row = given;
                } else {
                    // fixPositions will write an r on this row later, so its cost is counted now.
                    entries += kAttributeEntries;
                }
                // E.g. a row r="1048576" followed by a row without a position gives 1048577 and
                // stops the reading here.
                if (row > kMaxRow) {
                    *limit = kMaxRow;
                    return WorkbookRefusal::Cause::TooManyRows;
                }
                // The highest row so far, so a row written out of order does not lower the guess
                // for the rows after it.
                lastRow = std::max(lastRow, row);
            }
        }
        // Checked after every node, so a part with too many entries stops as soon as it passes the
        // limit.
        if (entries > xlsx::kMaxPartEntries) {
            *limit = xlsx::kMaxPartEntries;
            return WorkbookRefusal::Cause::TooManyEntries;
        }
    }
    return WorkbookRefusal::Cause::None;
}

// The bytes of an XML part, read and checked as it unpacks (see checkXml). nullopt with *error on
// a missing or damaged part, and with *refusal as well when the part is refused.
std::optional<QByteArray> readEntry(const ZipLibrary& lib, zip_t* z, const QString& name, bool worksheet,
                                    QString* error, WorkbookRefusal* refusal, qint64* unpacked)
{
    const QByteArray n = name.toUtf8();
    // Parts are located without regard to case.
    const zip_int64_t index = lib.zip_name_locate(z, n.constData(), ZIP_FL_NOCASE);
    if (index < 0) {
        *error = QStringLiteral("the package has no part %1").arg(name);
        return std::nullopt;
    }
    // Sets both the refusal and the error text; the limit is given in MB for TooLarge and in rows
    // or entries for the others.
    auto refuse = [&](WorkbookRefusal::Cause cause, qint64 limit, const XmlRefusal& markup = {}) -> std::optional<QByteArray> {
        *refusal = {cause, name, limit, markup};
        switch (cause) {
        case WorkbookRefusal::Cause::TooLarge:
            *error = QStringLiteral("the part %1 unpacks to more than %2 MB").arg(name).arg(limit);
            break;
        case WorkbookRefusal::Cause::SizeMismatch:
            *error = QStringLiteral("the part %1 unpacks to another size than the package states").arg(name);
            break;
        case WorkbookRefusal::Cause::TooManyRows:
            *error = QStringLiteral("the worksheet %1 holds a row beyond row %2").arg(name).arg(limit);
            break;
        case WorkbookRefusal::Cause::TooManyEntries:
            *error = QStringLiteral("the part %1 holds more than %2 entries").arg(name).arg(limit);
            break;
        case WorkbookRefusal::Cause::Markup:
            *error = QStringLiteral("the part %1 is refused: %2").arg(name, refusal->markup.describe());
            break;
        // readEntry never refuses with these two causes; the cases only complete the switch.
        case WorkbookRefusal::Cause::DuplicatePart:
        case WorkbookRefusal::Cause::None:
            break;
        }
        return std::nullopt;
    };
    constexpr qint64 kMegabyte = 1024 * 1024;
    zip_stat_t st;
    lib.zip_stat_init(&st);
    // A part whose size the package does not state is not read, since EntryStream needs that size
    // to check against.
    if (lib.zip_stat_index(z, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
        *error = QStringLiteral("the part %1 cannot be read").arg(name);
        return std::nullopt;
    }
    // A stated size over the limit is refused before anything is unpacked; a smaller stated size
    // is still checked against the bytes as they arrive.
    if (st.size > zip_uint64_t(xlsx::kMaxPartBytes))
        return refuse(WorkbookRefusal::Cause::TooLarge, xlsx::kMaxPartBytes / kMegabyte);
    zip_file_t* f = lib.zip_fopen_index(z, zip_uint64_t(index), 0);
    if (!f) {
        *error = QStringLiteral("the part %1 cannot be read: %2").arg(name, QString::fromUtf8(lib.zip_strerror(z)));
        return std::nullopt;
    }
    // The guard closes the file only while f is set; the explicit close below clears f so the file
    // is not closed twice.
    const auto closeFile = qScopeGuard([&f, &lib] {
        if (f)
            lib.zip_fclose(f);
    });
    EntryStream stream(lib, f, st.size, unpacked);
    qint64 limit = 0;
    const WorkbookRefusal::Cause found = checkXml(stream, worksheet, &limit);
    // A markup refusal is looked at first: it made the stream return -1, which stopped the reader,
    // so it is the real reason whatever checkXml returned.
    if (stream.failed() && stream.cause() == WorkbookRefusal::Cause::Markup)
        return refuse(stream.cause(), 0, stream.markup());
    if (found != WorkbookRefusal::Cause::None)
        return refuse(found, limit);
    // The reader may stop before the end (a fault in the markup, or the end of its parse) with
    // bytes still unread; reading on lets the size checks and the markup check see every byte.
    char buffer[16384];
    while (stream.read(buffer, int(sizeof buffer)) > 0) {
    }
    // Refusals take precedence over damage: with cause None the stream failed on a read error and
    // falls through to the damaged message below.
    if (stream.failed() && stream.cause() == WorkbookRefusal::Cause::TooLarge)
        return refuse(stream.cause(), xlsx::kMaxPartBytes / kMegabyte);
    if (stream.failed() && stream.cause() == WorkbookRefusal::Cause::SizeMismatch)
        return refuse(stream.cause(), 0);
    if (stream.failed() && stream.cause() == WorkbookRefusal::Cause::Markup)
        return refuse(stream.cause(), 0, stream.markup());
    // A close that reports an error counts the part as damaged even when every read succeeded.
    const int closed = lib.zip_fclose(f);
    f = nullptr;
    if (stream.failed() || closed != 0) {
        *error = QStringLiteral("the part %1 is damaged").arg(name);
        return std::nullopt;
    }
    return stream.takeBytes();
}

QString localName(xmlNodePtr n)
{
    return n && n->name ? QString::fromUtf8(reinterpret_cast<const char*>(n->name)) : QString();
}

// Direct children only, matched by local name, so an element of that name deeper down is not
// returned.
std::vector<xmlNodePtr> elements(xmlNodePtr parent, const char* name)
{
    std::vector<xmlNodePtr> out;
    for (xmlNodePtr c = parent ? parent->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && c->name && std::strcmp(reinterpret_cast<const char*>(c->name), name) == 0)
            out.push_back(c);
    return out;
}

QString columnLetters(int column)
{
    QString s;
    while (column > 0) {
        // Bijective base 26: e.g. 28 gives remainder 1 ("B"), then column 1 gives "A", so "AB"; 0
        // or less gives an empty string.
        const int rem = (column - 1) % 26;
        s.prepend(QChar(u'A' + rem));
        column = (column - 1) / 26;
    }
    return s;
}

// The positions of a sheet's rows or a row's cells, explicit where written, else one after the
// previous. Writes every position out, so a row or cell inserted later cannot shift the others.
bool fixPositions(const std::vector<xmlNodePtr>& nodes, bool cells, int rowNumber, QString* error)
{
    int last = 0;
    for (xmlNodePtr n : nodes) {
        // A node without a position takes the one after the last; e.g. rows r="5", none, none
        // become 5, 6, 7.
        int pos = last + 1;
        if (xml::hasAttr(n, "r")) {
            const QString r = xml::attr(n, "r");
            bool ok = false;
            if (cells) {
                int c = 0, rr = 0;
                // A cell address must be valid and lie on the row it sits in; a cell "B4" inside
                // row 5 is refused.
                ok = xlsx::parseCellAddress(r, c, rr) && rr == rowNumber;
                pos = c;
            } else {
                pos = r.toInt(&ok);
                ok = ok && pos >= 1 && pos <= kMaxRow;
            }
            // Positions must rise strictly, so a duplicate or a backward position such as 5 after
            // 7 is refused instead of guessed.
            if (!ok || pos <= last) {
                *error = QStringLiteral("the worksheet holds an invalid position \"%1\"").arg(r);
                return false;
            }
        } else {
            // The position made for a node without one may not pass the last column or row.
            if (pos > (cells ? kMaxColumn : kMaxRow)) {
                *error = QStringLiteral("the worksheet holds too many entries");
                return false;
            }
            // Writing every missing r means the whole row or sheet now carries positions, so
            // childAt can compare them.
            xml::setAttr(n, "r", cells ? columnLetters(pos) + QString::number(rowNumber) : QString::number(pos));
        }
        last = pos;
    }
    return true;
}

// Used after fixPositions has written every r; a position that fails to parse would read as 0.
int position(xmlNodePtr n, bool cell)
{
    const QString r = xml::attr(n, "r");
    if (!cell)
        return r.toInt();
    int c = 0, row = 0;
    xlsx::parseCellAddress(r, c, row);
    return c;
}

// The child at that position, made (in order) where missing.
xmlNodePtr childAt(xmlNodePtr parent, const char* name, int pos, bool cell, const QString& r)
{
    xmlNodePtr before = nullptr;
    for (xmlNodePtr n : elements(parent, name)) {
        // The children are in ascending order after fixPositions, so the first larger position
        // marks where a new child goes; e.g. writing B5 into cells A5 and C5 inserts before C5.
        const int p = position(n, cell);
        if (p == pos)
            return n;
        if (p > pos) {
            before = n;
            break;
        }
    }
    // The new node takes the parent's namespace, so it serialises the same way as its siblings.
    xmlNodePtr made = xmlNewDocNode(parent->doc, parent->ns, BAD_CAST name, nullptr);
    xml::setAttr(made, "r", r);
    if (before)
        xmlAddPrevSibling(before, made);
    else
        xmlAddChild(parent, made);
    return made;
}

// Texts a worksheet can hold: XML 1.0 characters only.
QString xmlSafe(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        // Control characters other than tab, LF and CR are dropped, as are U+FFFE and U+FFFF;
        // surrogate halves are kept as they are.
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r')
            continue;
        if (u == 0xFFFE || u == 0xFFFF)
            continue;
        out.append(ch);
    }
    return out;
}

// An element found in the raw bytes of a part: where it begins and ends, and its attributes.
struct RawElement {
    qsizetype begin = 0;
    // For a self-closing element this is one past its "/>".
    qsizetype end = 0;      // one past the element (its end tag included)
    qsizetype attributesEnd = 0;  // where the start tag's "/>" or ">" begins
    std::map<QString, QString> attributes;
};

// The elements of that local name, in document order, found by reading the bytes themselves
// (so the bytes around them can be kept as they are). Comments, processing instructions and
// CDATA are skipped; elements of that name must not nest.
std::vector<RawElement> rawElements(const QByteArray& xml, const QByteArray& localName)
{
    // Scanned byte by byte; each '<' starts a comment, CDATA section, end tag, declaration,
    // instruction or start tag.
    std::vector<RawElement> out;
    const qsizetype n = xml.size();
    qsizetype i = 0;
    while ((i = xml.indexOf('<', i)) >= 0) {
        if (xml.mid(i, 4) == "<!--") {
            const qsizetype e = xml.indexOf("-->", i + 4);
            i = e < 0 ? n : e + 3;
            continue;
        }
        if (xml.mid(i, 9) == "<![CDATA[") {
            const qsizetype e = xml.indexOf("]]>", i + 9);
            i = e < 0 ? n : e + 3;
            continue;
        }
        // End tags, declarations and instructions are stepped past one character at a time; the
        // scan then resumes at the next '<'.
        if (i + 1 < n && (xml[i + 1] == '?' || xml[i + 1] == '!' || xml[i + 1] == '/')) {
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < n && !std::isspace(static_cast<unsigned char>(xml[j])) && xml[j] != '/' && xml[j] != '>')
            ++j;
        const QByteArray qname = xml.mid(i + 1, j - i - 1);
        const qsizetype colon = qname.lastIndexOf(':');
        // The prefix is dropped, so "x:c" and "c" both match the local name "c".
        const bool wanted = (colon < 0 ? qname : qname.mid(colon + 1)) == localName;
        // The end of the start tag; quoted values may hold '>'.
        RawElement element;
        element.begin = i;
        char quote = 0;
        qsizetype k = j;
        // A '>' inside a quoted value does not end the tag; the quote that opened the value is the
        // one that closes it.
        while (k < n && (quote || xml[k] != '>')) {
            if (quote && xml[k] == quote)
                quote = 0;
            else if (!quote && (xml[k] == '"' || xml[k] == '\''))
                quote = xml[k];
            ++k;
        }
        // A start tag that never closes ends the scan with the elements found so far.
        if (k >= n)
            break;
        if (!wanted) {
            i = k + 1;
            continue;
        }
        const QByteArray tag = xml.mid(j, k - j);
        // Matches name="value" or name='value' pairs inside the start tag; values are taken as
        // written, with entities left as they are.
        static const QRegularExpression attribute(QStringLiteral("([^\\s=/]+)\\s*=\\s*(\"([^\"]*)\"|'([^']*)')"));
        auto it = attribute.globalMatch(QString::fromUtf8(tag));
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            // A prefixed name keeps only its local part, except namespace declarations such as
            // "xmlns:r", which stay whole.
            QString name = m.captured(1);
            if (const qsizetype c = name.lastIndexOf(u':'); c >= 0 && !name.startsWith(QLatin1String("xmlns")))
                name = name.mid(c + 1);
            // Group 3 is null when the value was single-quoted, in which case group 4 holds it.
            element.attributes[name] = m.captured(3).isNull() ? m.captured(4) : m.captured(3);
        }
        // For "<c r="A1"/>" this is the '/', so text inserted here lands inside the tag before
        // "/>".
        element.attributesEnd = xml[k - 1] == '/' ? k - 1 : k;
        if (xml[k - 1] == '/') {
            element.end = k + 1;
        } else {
            // The end is the first closing tag of the same qualified name, which is why elements
            // of that name must not nest.
            const QByteArray close = "</" + qname;
            const qsizetype c = xml.indexOf(close, k + 1);
            const qsizetype gt = c < 0 ? -1 : xml.indexOf('>', c);
            if (gt < 0)
                break;
            element.end = gt + 1;
        }
        out.push_back(element);
        // The scan continues after the element, so nothing inside a wanted element is scanned.
        i = element.end;
    }
    return out;
}

bool xmlTrue(const QString& value)
{
    return value == QLatin1String("1") || value == QLatin1String("true");
}

// The cells of a row with their positions, explicit where written, else one after the previous;
// a cell whose position cannot be told gets column 0 (it matches no address).
std::vector<std::pair<xmlNodePtr, int>> cellColumns(xmlNodePtr row, int rowNumber)
{
    std::vector<std::pair<xmlNodePtr, int>> out;
    int last = 0;
    for (xmlNodePtr c : elements(row, "c")) {
        int column = last + 1;
        if (xml::hasAttr(c, "r")) {
            int r = 0;
            // E.g. cells r="B3", no r, r="X" in row 3 give columns 2, 3, 0; a further cell without
            // r then gets 4, since a 0 does not move last.
            if (!xlsx::parseCellAddress(xml::attr(c, "r"), column, r) || r != rowNumber)
                column = 0;
        }
        out.emplace_back(c, column);
        if (column > 0)
            last = column;
    }
    return out;
}

// The rows of the sheet data with their numbers, explicit where written, else one after the
// previous; 0 for a row whose number cannot be told.
std::vector<std::pair<xmlNodePtr, int>> rowNumbers(xmlNodePtr sheetData)
{
    std::vector<std::pair<xmlNodePtr, int>> out;
    int last = 0;
    for (xmlNodePtr row : elements(sheetData, "row")) {
        int number = last + 1;
        if (xml::hasAttr(row, "r")) {
            bool ok = false;
            // A row whose r is not a number from 1 to 1048576 gets 0 and leaves last as it was.
            number = xml::attr(row, "r").toInt(&ok);
            if (!ok || number < 1 || number > kMaxRow)
                number = 0;
        }
        out.emplace_back(row, number);
        if (number > 0)
            last = number;
    }
    return out;
}

// A range "C8:D10" or a single cell "C8" as first and last column and row.
struct CellRange {
    int column1 = 0, row1 = 0, column2 = 0, row2 = 0;
    bool contains(int column, int row) const
    {
        return column >= column1 && column <= column2 && row >= row1 && row <= row2;
    }
    // E.g. C8:D10 covers 2 columns by 3 rows, 6 cells.
    qint64 area() const { return qint64(column2 - column1 + 1) * (row2 - row1 + 1); }
};

std::optional<CellRange> parseRange(const QString& ref)
{
    const QStringList ends = ref.split(u':');
    CellRange range;
    // More than one ':' or an unreadable first end makes the range unknown.
    if (ends.size() > 2 || !xlsx::parseCellAddress(ends.front(), range.column1, range.row1))
        return std::nullopt;
    range.column2 = range.column1;
    range.row2 = range.row1;
    if (ends.size() == 2 && !xlsx::parseCellAddress(ends.back(), range.column2, range.row2))
        return std::nullopt;
    // Ends written in reverse are swapped, so D10:C8 gives the same range as C8:D10.
    if (range.column2 < range.column1)
        std::swap(range.column1, range.column2);
    if (range.row2 < range.row1)
        std::swap(range.row1, range.row2);
    return range;
}

// The first written cell that would cut a formula other cells share: the master of a shared
// formula whose other cells are not all written, or a cell in the range of an array or data-table
// formula that is not written as a whole. Writing such a cell alone leaves the other cells
// pointing at a formula that is gone, or a value the formula overwrites.
std::optional<FormulaConflict> findFormulaConflict(xmlNodePtr sheetData, const std::vector<CellWrite>& cells)
{
    struct Shared {
        QString master;
        QString ref;
        QSet<QString> members;
    };
    // Keyed by the si attribute, so every cell that names the same index joins one group.
    std::map<QString, Shared> shared;  // by shared index
    std::vector<std::pair<CellRange, QString>> blocks;  // array and data-table ranges with their ref
    for (const auto& [row, rowNumber] : rowNumbers(sheetData)) {
        if (rowNumber == 0)
            continue;
        for (const auto& [c, column] : cellColumns(row, rowNumber)) {
            xmlNodePtr f = xml::firstChild(c, "f");
            if (!f || column == 0)
                continue;
            const QString address = xlsx::columnName(column) + QString::number(rowNumber);
            const QString type = xml::attr(f, "t");
            if (type == QLatin1String("shared")) {
                Shared& group = shared[xml::attr(f, "si")];
                group.members.insert(address);
                // The first member that carries a ref is taken as the master and its ref as the
                // span of the group.
                if (xml::hasAttr(f, "ref") && group.master.isEmpty()) {
                    group.master = address;
                    group.ref = xml::attr(f, "ref");
                }
            } else if (type == QLatin1String("array") || type == QLatin1String("dataTable")) {
                // An array or data-table formula without a ref covers only its own cell; such a
                // one-cell block is not kept, since writing the cell replaces the whole formula.
                const QString ref = xml::hasAttr(f, "ref") ? xml::attr(f, "ref") : address;
                if (const auto range = parseRange(ref); range && range->area() > 1)
                    blocks.emplace_back(*range, ref);
            }
        }
    }
    QSet<QString> written;
    for (const CellWrite& w : cells)
        written.insert(w.address);
    for (const CellWrite& w : cells) {
        // Writing a member other than the master is not a conflict here; only writing the master
        // is checked against the rest of its group.
        for (const auto& [index, group] : shared) {
            if (group.master != w.address)
                continue;
            for (const QString& member : group.members)
                if (!written.contains(member))
                    return FormulaConflict{w.address, group.ref.isEmpty() ? group.master : group.ref};
        }
        int column = 0, row = 0;
        if (!xlsx::parseCellAddress(w.address, column, row))
            continue;
        for (const auto& [range, ref] : blocks) {
            if (!range.contains(column, row))
                continue;
            // A range larger than the number of written cells cannot be covered, so the
            // cell-by-cell test is skipped; e.g. an array over C8:D10 (6 cells) with 4 cells
            // written fails at once.
            bool whole = range.area() <= qint64(written.size());
            for (int r = range.row1; whole && r <= range.row2; ++r)
                for (int c = range.column1; whole && c <= range.column2; ++c)
                    whole = written.contains(xlsx::columnName(c) + QString::number(r));
            if (!whole)
                return FormulaConflict{w.address, ref};
        }
    }
    return std::nullopt;
}

// The text of a shared-string item or an inline string: its text, or its runs' texts joined;
// phonetic hints left out.
QString itemText(xmlNodePtr item)
{
    QString text;
    for (xmlNodePtr part = item->children; part; part = part->next) {
        if (part->type != XML_ELEMENT_NODE)
            continue;
        const QString name = localName(part);
        // Only t children and the t of each run are taken, so phonetic hints and any other
        // children add nothing.
        if (name == QLatin1String("t"))
            text += xml::text(part);
        else if (name == QLatin1String("r"))
            for (xmlNodePtr t : elements(part, "t"))
                text += xml::text(t);
    }
    return text;
}

// The texts of the shared-string table in order: each item's text, its runs joined; phonetic
// hints left out.
std::vector<QString> sharedStrings(const QByteArray& xml)
{
    std::vector<QString> out;
    XmlDocument doc;
    // An empty or unreadable table gives no texts, so every shared-string cell then reads as empty
    // text.
    if (xml.isEmpty() || !doc.loadMemory(xml))
        return out;
    for (xmlNodePtr si : elements(doc.root(), "si"))
        out.push_back(itemText(si));
    return out;
}

std::optional<double> parseNumber(const QString& text)
{
    bool ok = false;
    // A value that parses but is not finite is refused as a number and so falls through to text in
    // readCells.
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

namespace xlsx {

bool parseCellAddress(const QString& address, int& column, int& row)
{
    int i = 0;
    long long col = 0;
    // At most three letters, uppercase only; e.g. "AAAA1" stops after three letters, then fails on
    // the fourth 'A', which is not a digit.
    while (i < address.size() && address[i] >= u'A' && address[i] <= u'Z' && i < 3) {
        col = col * 26 + (address[i].unicode() - u'A' + 1);
        ++i;
    }
    // No letters, a column past XFD, no digits, or a row with a leading zero ("A01") are refused;
    // e.g. "XFE1" gives 16385 and fails.
    if (i == 0 || col > kMaxColumn || i == address.size() || address[i] == u'0')
        return false;
    long long r = 0;
    for (int j = i; j < address.size(); ++j) {
        // Seven digits at most, so the row cannot overflow before the range check; e.g.
        // "XFD1048576" passes as column 16384, row 1048576.
        if (address[j] < u'0' || address[j] > u'9' || j - i >= 7)
            return false;
        r = r * 10 + (address[j].unicode() - u'0');
    }
    if (r < 1 || r > kMaxRow)
        return false;
    column = int(col);
    row = int(r);
    return true;
}

QString columnName(int column)
{
    return columnLetters(column);
}

std::optional<CellGrid> readCells(const QByteArray& sheetXml, const QByteArray& sharedStringsXml, int lastRow,
                                  int lastColumn, QString* error)
{
    XmlDocument doc;
    if (!doc.loadMemory(sheetXml)) {
        *error = QStringLiteral("the worksheet cannot be read: %1").arg(doc.parseError());
        return std::nullopt;
    }
    const std::vector<xmlNodePtr> data = elements(doc.root(), "sheetData");
    if (localName(doc.root()) != QLatin1String("worksheet") || data.size() != 1) {
        *error = QStringLiteral("the worksheet part is not a worksheet");
        return std::nullopt;
    }
    std::optional<std::vector<QString>> strings;  // read at the first cell that needs one
    // The shared-string table is parsed at the first cell that needs it, and not at all for a
    // sheet without such cells.
    CellGrid grid;
    for (const auto& [row, rowNumber] : rowNumbers(data.front())) {
        if (rowNumber == 0 || rowNumber > lastRow)
            continue;
        for (const auto& [c, column] : cellColumns(row, rowNumber)) {
            if (column == 0 || column > lastColumn)
                continue;
            CellValue value;
            // A cell is marked as a formula whatever its type, and its cached value, where
            // present, is read as usual.
            value.formula = xml::firstChild(c, "f") != nullptr;
            const QString type = xml::attr(c, "t");
            xmlNodePtr v = xml::firstChild(c, "v");
            const QString vText = v ? xml::text(v) : QString();
            if (type == QLatin1String("inlineStr")) {
                if (xmlNodePtr is = xml::firstChild(c, "is")) {
                    value.kind = CellValue::Kind::Text;
                    value.text = itemText(is);
                }
            } else if (!v) {
                // No value: empty, or a formula not yet calculated.
            } else if (type == QLatin1String("s")) {
                // Parsed once and reused for every later shared-string cell of the sheet.
                if (!strings)
                    strings = sharedStrings(sharedStringsXml);
                bool ok = false;
                const long long index = vText.trimmed().toLongLong(&ok);
                value.kind = CellValue::Kind::Text;
                // An index that does not parse or lies outside the table leaves the cell as empty
                // text.
                if (ok && index >= 0 && index < qint64(strings->size()))
                    value.text = (*strings)[size_t(index)];
            } else if (type == QLatin1String("b")) {
                value.kind = CellValue::Kind::Boolean;
                value.number = xmlTrue(vText.trimmed()) ? 1 : 0;
                value.text = value.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (type == QLatin1String("e")) {
                value.kind = CellValue::Kind::Error;
                value.text = vText;
            } else if (type == QLatin1String("str") || type == QLatin1String("d")) {
                // Formula strings and dates in text form are both kept as text, exactly as
                // written.
                value.kind = CellValue::Kind::Text;
                value.text = vText;
            } else if (const auto number = parseNumber(vText)) {
                value.kind = CellValue::Kind::Number;
                value.number = *number;
                // The text keeps the number as written, trimmed, so "0.50" reads back as "0.50"
                // while its number is 0.5.
                value.text = vText.trimmed();
            } else {
                value.kind = CellValue::Kind::Text;
                value.text = vText;
            }
            // Empty cells without a formula are not stored, so the grid holds only cells with
            // content.
            if (value.kind != CellValue::Kind::Empty || value.formula)
                grid[{rowNumber, column}] = value;
        }
    }
    return grid;
}

std::optional<QByteArray> writeCells(const QByteArray& sheetXml, const std::vector<CellWrite>& cells, QString* error,
                                     QStringList* replacedFormulas, FormulaConflict* conflict)
{
    XmlDocument doc;
    if (!doc.loadMemory(sheetXml)) {
        *error = QStringLiteral("the worksheet cannot be read: %1").arg(doc.parseError());
        return std::nullopt;
    }
    xmlNodePtr root = doc.root();
    const std::vector<xmlNodePtr> data = elements(root, "sheetData");
    if (localName(root) != QLatin1String("worksheet") || data.size() != 1) {
        *error = QStringLiteral("the worksheet part is not a worksheet");
        return std::nullopt;
    }
    xmlNodePtr sheetData = data.front();
    // Rows are given explicit positions first, so childAt can compare them; rows that had no r
    // gain one in the output even when none of their cells is written.
    if (!fixPositions(elements(sheetData, "row"), false, 0, error))
        return std::nullopt;
    // Conflicts are checked before any cell is changed; a refused write leaves the document
    // untouched and reports the cell and the formula's span.
    if (const auto cut = findFormulaConflict(sheetData, cells)) {
        *error = QStringLiteral("the cell %1 belongs to the formula over %2, which other cells share").arg(cut->cell, cut->span);
        if (conflict)
            *conflict = *cut;
        return std::nullopt;
    }
    for (const CellWrite& w : cells) {
        int col = 0, rowNr = 0;
        if (!parseCellAddress(w.address, col, rowNr)) {
            *error = QStringLiteral("\"%1\" is not a cell address").arg(w.address);
            return std::nullopt;
        }
        // A missing row is created in order with its number as position.
        xmlNodePtr row = childAt(sheetData, "row", rowNr, false, QString::number(rowNr));
        // Each written row has its cells' positions fixed before childAt looks for the column; a
        // row just made has no cells and passes at once.
        if (!fixPositions(elements(row, "c"), true, rowNr, error))
            return std::nullopt;
        // The address read back from r is the cell's, fixed by fixPositions, and is what
        // dropFromCalcChain later looks for.
        xmlNodePtr cell = childAt(row, "c", col, true, w.address);
        // The new value replaces formula, value, inline text and their type; the style stays.
        if (replacedFormulas && !elements(cell, "f").empty())
            replacedFormulas->append(xml::attr(cell, "r"));
        while (xmlNodePtr child = cell->children) {
            xmlUnlinkNode(child);
            xmlFreeNode(child);
        }
        // The type and these two references belong to the old content and go with it; other
        // attributes, the style among them, stay.
        for (const char* a : {"t", "cm", "vm"})
            if (xmlAttrPtr p = xmlHasProp(cell, BAD_CAST a))
                xmlRemoveProp(p);
        // A number goes in a plain v with no type attribute, which the format reads as a number.
        if (const double* number = std::get_if<double>(&w.value)) {
            if (!std::isfinite(*number)) {
                *error = QStringLiteral("the value for %1 is not a number").arg(w.address);
                return std::nullopt;
            }
            char buf[64];
            // std::to_chars without a format gives the shortest text that reads back as the same
            // double, e.g. 250 gives "250".
            const auto res = std::to_chars(buf, buf + sizeof buf, *number);
            xmlNewTextChild(cell, cell->ns, BAD_CAST "v", BAD_CAST std::string(buf, res.ptr).c_str());
        } else if (const QString* value = std::get_if<QString>(&w.value)) {
            // Text is written as an inline string, so the shared-string table is never changed.
            const QString text = xmlSafe(*value);
            // The length is checked after cleaning, so dropped control characters do not count
            // against the limit.
            if (text.size() > kMaxCellText) {
                *error = QStringLiteral("the text for %1 is too long for a cell").arg(w.address);
                return std::nullopt;
            }
            xml::setAttr(cell, "t", QStringLiteral("inlineStr"));
            xmlNodePtr is = xmlNewChild(cell, cell->ns, BAD_CAST "is", nullptr);
            xmlNodePtr t = xmlNewTextChild(is, cell->ns, BAD_CAST "t", BAD_CAST text.toUtf8().constData());
            // Leading or trailing whitespace, as in " 5 A", needs xml:space="preserve" or readers
            // may trim it.
            if (text.trimmed() != text)
                xmlNodeSetSpacePreserve(t, 1);
        }
    }
    xmlChar* out = nullptr;
    int size = 0;
    // The whole worksheet is serialised again from the tree, unlike the raw-byte edits of the
    // chain and the relationships below.
    xmlDocDumpMemoryEnc(doc.doc(), &out, &size, "UTF-8");
    if (!out) {
        *error = QStringLiteral("the worksheet cannot be written");
        return std::nullopt;
    }
    QByteArray bytes(reinterpret_cast<const char*>(out), size);
    xmlFree(out);
    return bytes;
}

std::optional<QByteArray> dropChainEntries(const QByteArray& chainXml, int sheetId, const QSet<QString>& cells, bool* empty)
{
    XmlDocument doc;
    // The chain must parse and have calcChain as its root before any byte of it is cut.
    if (!doc.loadMemory(chainXml) || localName(doc.root()) != QLatin1String("calcChain"))
        return std::nullopt;
    const std::vector<RawElement> entries = rawElements(chainXml, "c");
    // The raw scan finds c elements anywhere, the tree only children of the root; equal counts
    // mean the raw scan found exactly the entries, so cutting its spans is sound.
    if (entries.size() != elements(doc.root(), "c").size())
        return std::nullopt;

    QByteArray out;
    qsizetype copied = 0;
    int current = 0;     // the sheet id of the entry, given or taken from the one before
    int lastKept = 0;    // ... of the last entry that stays
    bool anyKept = false;
    for (const RawElement& e : entries) {
        // An entry without i keeps the sheet id of the entry before it.
        const auto given = e.attributes.find(QStringLiteral("i"));
        if (given != e.attributes.end())
            current = given->second.toInt();
        const auto r = e.attributes.find(QStringLiteral("r"));
        // Only entries of the written sheet at a written address go; an unknown sheet (sheetId -1)
        // matches none.
        if (current == sheetId && r != e.attributes.end() && cells.contains(r->second)) {
            const auto flag = [&](const char* name) {
                const auto a = e.attributes.find(QString::fromLatin1(name));
                return a != e.attributes.end() && xmlTrue(a->second);
            };
            // An entry flagged l or s is not removed alone; nullopt makes the caller drop the
            // whole chain instead.
            if (flag("l") || flag("s"))
                return std::nullopt;
            // The bytes up to the entry are copied and the entry itself skipped.
            out += chainXml.mid(copied, e.begin - copied);
            copied = e.end;
            continue;
        }
        const bool removedBefore = copied > 0;
        // A kept entry without i now follows another entry than before; e.g. with [A1 i="2"
        // removed][B1] B1 is the first kept entry and gets i="2", and with [X i="1"][A1 i="2"
        // removed][B1] the entry before B1 is on sheet 1, so B1 gets i="2" too.
        if (given == e.attributes.end() && (anyKept ? current != lastKept : removedBefore)) {
            // Its sheet id came from an entry that went: written out, it stays on its sheet.
            out += chainXml.mid(copied, e.attributesEnd - copied);
            // Inserted where the start tag's attributes end, so a self-closing "/>" stays after
            // it.
            out += " i=\"" + QByteArray::number(current) + '"';
            copied = e.attributesEnd;
        }
        // lastKept tells the next entry without i which sheet it would otherwise inherit.
        anyKept = true;
        lastKept = current;
    }
    out += chainXml.mid(copied);
    *empty = !anyKept;
    // The edited bytes must still parse; if not, the chain is treated as not editable.
    XmlDocument check;
    if (!check.loadMemory(out))
        return std::nullopt;
    return out;
}

QByteArray dropElements(const QByteArray& xml, const char* element, const char* attribute, const QString& value,
                        int* dropped)
{
    // Only the matching elements are cut; all other bytes are copied as they were.
    QByteArray out;
    qsizetype copied = 0;
    int count = 0;
    for (const RawElement& e : rawElements(xml, element)) {
        const auto a = e.attributes.find(QString::fromLatin1(attribute));
        // The attribute value is compared without regard to case; elements without that attribute
        // stay.
        if (a == e.attributes.end() || a->second.compare(value, Qt::CaseInsensitive) != 0)
            continue;
        out += xml.mid(copied, e.begin - copied);
        copied = e.end;
        ++count;
    }
    out += xml.mid(copied);
    if (dropped)
        *dropped = count;
    return out;
}

QString resolveTarget(const QString& sourcePart, const QString& target)
{
    QString t = target;
    // A fragment is not part of the part name and is cut off first.
    const int hash = t.indexOf(u'#');
    if (hash >= 0)
        t.truncate(hash);
    QStringList parts;
    // A relative target resolves against the folder of the source part; e.g.
    // "worksheets/sheet1.xml" from "xl/workbook.xml" gives "xl/worksheets/sheet1.xml", while
    // "/xl/a.xml" starts at the package root.
    if (!t.startsWith(u'/')) {
        parts = sourcePart.split(u'/', Qt::SkipEmptyParts);
        if (!parts.isEmpty())
            parts.removeLast();
    }
    for (const QString& seg : t.split(u'/', Qt::SkipEmptyParts)) {
        // ".." drops one folder and is ignored at the root; "." is skipped; the result never
        // starts with '/'.
        if (seg == QLatin1String(".."))
            parts.isEmpty() ? void() : parts.removeLast();
        else if (seg != QLatin1String("."))
            parts.append(seg);
    }
    return parts.join(u'/');
}

QString officeDocumentPart(const QByteArray& rootRels)
{
    XmlDocument doc;
    if (!doc.loadMemory(rootRels))
        return QString();
    // The first officeDocument relationship inside the package wins; an external one is skipped,
    // and the target is resolved from the package root.
    for (xmlNodePtr rel : elements(doc.root(), "Relationship"))
        if (xml::attr(rel, "Type").endsWith(QLatin1String("/officeDocument")) &&
            xml::attr(rel, "TargetMode").compare(QLatin1String("External"), Qt::CaseInsensitive) != 0)
            return resolveTarget(QString(), xml::attr(rel, "Target"));
    return QString();
}

std::vector<std::pair<QString, QString>> sheetParts(const QByteArray& workbookXml, const QByteArray& workbookRels,
                                                    const QString& workbookPart)
{
    std::vector<std::pair<QString, QString>> out;
    XmlDocument wb, rels;
    if (!wb.loadMemory(workbookXml) || !rels.loadMemory(workbookRels))
        return out;
    const std::vector<xmlNodePtr> relations = elements(rels.root(), "Relationship");
    // Sheets keep the workbook's order; a sheet whose id matches no relationship of worksheet type
    // is left out.
    for (xmlNodePtr sheets : elements(wb.root(), "sheets")) {
        for (xmlNodePtr sheet : elements(sheets, "sheet")) {
            const QString id = xml::attr(sheet, "id");
            for (xmlNodePtr rel : relations) {
                if (xml::attr(rel, "Id") != id || !xml::attr(rel, "Type").endsWith(QLatin1String("/worksheet")))
                    continue;
                out.emplace_back(xml::attr(sheet, "name"), resolveTarget(workbookPart, xml::attr(rel, "Target")));
                break;
            }
        }
    }
    return out;
}

QString lockHolder(const QString& path)
{
    const QFileInfo info(path);
    const QString dir = info.absolutePath() + u'/';
    const QString name = info.fileName();
    // The lock files other office programs leave beside a document they have open; for "book.xlsx"
    // these are ".~lock.book.xlsx#", "~$book.xlsx" and "~$ok.xlsx".
    for (const QString& lock : {dir + QStringLiteral(".~lock.") + name + u'#', dir + QStringLiteral("~$") + name,
                                dir + QStringLiteral("~$") + name.mid(2)}) {
        if (QFileInfo::exists(lock))
            return lock;
    }
    // No lock file: the file is asked whether some process holds an fcntl lock on it; a file that
    // cannot be opened counts as unlocked.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QString();
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    // F_GETLK only asks: it reports whether a write lock could be placed and, if not, which
    // process holds the lock that prevents it.
    const bool held = ::fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    ::close(fd);
    return held ? QStringLiteral("a lock held by process %1").arg(fl.l_pid) : QString();
}

} // namespace xlsx

XlsxWorkbook::Status XlsxWorkbook::open(const QString& path)
{
    // A link stays a link: the file it points to is the one rewritten.
    const QString target = QFileInfo(path).canonicalFilePath();
    // The canonical path is empty for a file that does not exist; the path as given is then kept
    // and the checks below report it.
    m_path = target.isEmpty() ? path : target;
    m_sheets.clear();
    m_changed.clear();
    m_removed.clear();
    m_workbookRelsPart.clear();
    m_error.clear();
    m_refusal = {};
    m_fileError = {};
    m_unpacked = 0;
    // The suffix is taken from the path as given, not from a link's target.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("xlsx") && suffix != QLatin1String("xlsm")) {
        m_error = QStringLiteral("only .xlsx and .xlsm workbooks can be written");
        return Status::Unsupported;
    }
    // Only a regular file is opened: a pipe would wait for a writer for ever.
    if (const FileReadError refusal = readablefile::check(path, readablefile::NoLimit)) {
        // A missing file gets its own status; any other refusal is kept in m_fileError and split
        // into NotAFile or Unreadable.
        if (refusal.cause == FileReadError::Cause::NotFound) {
            m_error = QStringLiteral("the workbook does not exist");
            return Status::NotFound;
        }
        m_fileError = refusal;
        m_error = refusal.text(nullptr);
        return refusal.cause == FileReadError::Cause::NotRegular ? Status::NotAFile : Status::Unreadable;
    }
    // A workbook another program holds is not opened, since saving over it would lose that
    // program's changes or be lost to them.
    if (const QString lock = xlsx::lockHolder(path); !lock.isEmpty()) {
        m_error = lock;
        return Status::Locked;
    }
    // The zip library is asked for only after the file itself passed its checks.
    const ZipLibrary* lib = loadedZipLibrary(&m_error);
    if (!lib)
        return Status::Unavailable;
    int code = 0;
    // With ZIP_CHECKCONS libzip checks the archive's consistency on open, and reports two entries
    // of one name as ZIP_ER_EXISTS.
    ZipPtr z(lib->zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!z && code == ZIP_ER_EXISTS) {
        // Two entries of one name: which of them a reader takes is anybody's guess.
        m_refusal = {WorkbookRefusal::Cause::DuplicatePart, duplicateEntry(*lib, path), 0, {}};
        m_error = QStringLiteral("the package holds the part %1 twice").arg(m_refusal.part);
        return Status::Refused;
    }
    if (!z) {
        m_error = QStringLiteral("the workbook is not a readable package: %1").arg(zipError(*lib, code));
        return Status::Unreadable;
    }
    // A failure with a refusal recorded by readEntry is a refusal; any other failure leaves the
    // workbook unreadable.
    const auto failed = [this] {
        return m_refusal.cause == WorkbookRefusal::Cause::None ? Status::Unreadable : Status::Refused;
    };
    const auto rootRels =
        readEntry(*lib, z.get(), QStringLiteral("_rels/.rels"), false, &m_error, &m_refusal, &m_unpacked);
    if (!rootRels)
        return failed();
    m_workbookPart = xlsx::officeDocumentPart(*rootRels);
    if (m_workbookPart.isEmpty()) {
        m_error = QStringLiteral("the package holds no workbook");
        return Status::Unreadable;
    }
    const auto workbook = readEntry(*lib, z.get(), m_workbookPart, false, &m_error, &m_refusal, &m_unpacked);
    const QFileInfo wbInfo(m_workbookPart);
    // The relationships of a part lie in a _rels folder beside it; e.g. "xl/workbook.xml" gives
    // "xl/_rels/workbook.xml.rels" and "workbook.xml" at the root gives "_rels/workbook.xml.rels".
    const QString relsName = (wbInfo.path() == QLatin1String(".") ? QString() : wbInfo.path() + u'/') +
                             QStringLiteral("_rels/") + wbInfo.fileName() + QStringLiteral(".rels");
    // The relationships are read only when the workbook part was, so m_error and m_refusal keep
    // the first failure.
    const auto rels =
        workbook ? readEntry(*lib, z.get(), relsName, false, &m_error, &m_refusal, &m_unpacked) : std::nullopt;
    if (!workbook || !rels)
        return failed();
    m_workbookRelsPart = relsName;
    // An empty list is possible here: unreadable XML in either part gives no sheets without
    // failing the open.
    m_sheets = xlsx::sheetParts(*workbook, *rels, m_workbookPart);
    return Status::Ok;
}

QString XlsxWorkbook::sheetPart(const QString& name) const
{
    // Sheet names match without regard to case; the first match wins.
    for (const auto& [sheet, part] : m_sheets)
        if (sheet.compare(name, Qt::CaseInsensitive) == 0)
            return part;
    return QString();
}

bool XlsxWorkbook::hasSheet(const QString& name) const
{
    return !sheetPart(name).isEmpty();
}

std::optional<QByteArray> XlsxWorkbook::readPart(const QString& name, bool worksheet)
{
    // A part removed by an earlier edit reads as missing, even though the file still holds it
    // until save.
    if (m_removed.contains(name)) {
        m_error = QStringLiteral("the package has no part %1").arg(name);
        return std::nullopt;
    }
    // Pending edits are read back first, so later steps see the workbook as it will be saved.
    if (auto it = m_changed.find(name); it != m_changed.end())
        return it->second;
    const ZipLibrary* lib = loadedZipLibrary(&m_error);
    if (!lib)
        return std::nullopt;
    int code = 0;
    // The file is opened again for each read, without the consistency check open made.
    ZipPtr z(lib->zip_open(QFile::encodeName(m_path).constData(), ZIP_RDONLY, &code));
    if (!z) {
        m_error = QStringLiteral("the workbook cannot be read: %1").arg(zipError(*lib, code));
        return std::nullopt;
    }
    // A refusal lands in m_refusal, which readCells and setCells reset before they start.
    return readEntry(*lib, z.get(), name, worksheet, &m_error, &m_refusal, &m_unpacked);
}

std::optional<CellGrid> XlsxWorkbook::readCells(const QString& sheet, int lastRow, int lastColumn)
{
    m_refusal = {};
    const QString part = sheetPart(sheet);
    if (part.isEmpty()) {
        m_error = QStringLiteral("the workbook has no worksheet \"%1\"").arg(sheet);
        return std::nullopt;
    }
    const auto xmlBytes = readPart(part, true);
    if (!xmlBytes)
        return std::nullopt;
    // The shared-string table, where the workbook has one.
    QByteArray strings;
    // The workbook's relationships are read through readPart, so a pending edit of them is used.
    const auto rels = readPart(m_workbookRelsPart);
    if (!rels)
        return std::nullopt;
    XmlDocument relsDoc;
    // Relationships that do not parse mean no shared-string table, not a failure; shared-string
    // cells then read as empty text.
    if (relsDoc.loadMemory(*rels)) {
        for (xmlNodePtr rel : elements(relsDoc.root(), "Relationship")) {
            if (!xml::attr(rel, "Type").endsWith(QLatin1String("/sharedStrings")) ||
                xml::attr(rel, "TargetMode").compare(QLatin1String("External"), Qt::CaseInsensitive) == 0)
                continue;
            // The first shared-string relationship inside the package is taken; an external one is
            // skipped, and a table that cannot be read fails the whole read.
            const auto table = readPart(xlsx::resolveTarget(m_workbookPart, xml::attr(rel, "Target")));
            if (!table)
                return std::nullopt;
            strings = *table;
            break;
        }
    }
    return xlsx::readCells(*xmlBytes, strings, lastRow, lastColumn, &m_error);
}

bool XlsxWorkbook::setCells(const QString& sheet, const std::vector<CellWrite>& cells)
{
    m_refusal = {};
    m_conflict = {};
    const QString part = sheetPart(sheet);
    if (part.isEmpty()) {
        m_error = QStringLiteral("the workbook has no worksheet \"%1\"").arg(sheet);
        return false;
    }
    const auto xmlBytes = readPart(part, true);
    if (!xmlBytes)
        return false;
    QStringList replacedFormulas;
    // Conflicting formulas and cells that cannot be written stop here, before any pending part is
    // touched.
    auto written = xlsx::writeCells(*xmlBytes, cells, &m_error, &replacedFormulas, &m_conflict);
    if (!written)
        return false;
    // All or nothing: the sheet counts as written once the chain has followed it.
    const auto changedBefore = m_changed;
    // The pending edits are kept aside so a chain that cannot follow leaves them as they were.
    const auto removedBefore = m_removed;
    if (!replacedFormulas.isEmpty() && !dropFromCalcChain(sheet, replacedFormulas)) {
        m_changed = changedBefore;
        m_removed = removedBefore;
        return false;
    }
    // The sheet is recorded last, only once the chain has followed.
    changePart(part, *written);
    return true;
}

void XlsxWorkbook::changePart(const QString& part, const QByteArray& bytes)
{
    // A part written again is no longer removed.
    m_removed.remove(part);
    m_changed[part] = bytes;
}

bool XlsxWorkbook::dropFromCalcChain(const QString& sheet, const QStringList& cells)
{
    const auto workbook = readPart(m_workbookPart);
    const auto rels = workbook ? readPart(m_workbookRelsPart) : std::nullopt;
    if (!workbook || !rels)
        return false;
    XmlDocument wb, relsDoc;
    if (!wb.loadMemory(*workbook) || !relsDoc.loadMemory(*rels)) {
        m_error = QStringLiteral("the workbook part cannot be read");
        return false;
    }
    QString chainPart;
    QString chainRelation;
    for (xmlNodePtr rel : elements(relsDoc.root(), "Relationship")) {
        // The first relationship of calcChain type names the chain; its Id is needed if the
        // relationship has to go.
        if (xml::attr(rel, "Type").endsWith(QLatin1String("/calcChain"))) {
            chainPart = xlsx::resolveTarget(m_workbookPart, xml::attr(rel, "Target"));
            chainRelation = xml::attr(rel, "Id");
            break;
        }
    }
    // No chain, or one already removed by an earlier write: nothing refers to the replaced
    // formulas.
    if (chainPart.isEmpty() || m_removed.contains(chainPart))
        return true;  // no chain to keep in step
    // -1 when no sheet of that name is found, so no entry of the chain matches; of several matches
    // the last one counts.
    int sheetId = -1;
    for (xmlNodePtr sheets : elements(wb.root(), "sheets"))
        for (xmlNodePtr s : elements(sheets, "sheet"))
            if (xml::attr(s, "name").compare(sheet, Qt::CaseInsensitive) == 0)
                sheetId = xml::attr(s, "sheetId").toInt();

    QString chainError;
    std::optional<QByteArray> chain = readPart(chainPart);
    // A chain that is refused or cannot be read is not edited; it is removed with its content type
    // and relationship below.
    if (!chain && m_refusal.cause != WorkbookRefusal::Cause::None) {
        // A chain that cannot be taken in goes as one that cannot be edited: it is never read.
        qCWarning(lcExport) << "the calculation chain is not read:" << m_error;
        m_refusal = {};
    }
    bool empty = false;
    std::optional<QByteArray> edited;
    if (chain)
        edited = xlsx::dropChainEntries(*chain, sheetId, QSet<QString>(cells.begin(), cells.end()), &empty);
    // A chain with entries left is kept in its edited form; one left empty is removed like one
    // that cannot be edited.
    if (edited && !empty) {
        changePart(chainPart, *edited);
        return true;
    }
    if (!edited)
        qCWarning(lcExport) << "the calculation chain" << chainPart << "cannot be edited entry by entry; it is removed";

    // No chain, or one that cannot be kept: the part goes with its content type and relationship.
    const QString typesPart = QStringLiteral("[Content_Types].xml");
    // The content types are read through readPart, so an earlier pending edit of them is kept.
    const auto types = readPart(typesPart);
    if (!types)
        return false;
    int droppedTypes = 0;
    // Content types name parts with a leading '/', which resolveTarget leaves off.
    const QByteArray newTypes = xlsx::dropElements(*types, "Override", "PartName", u'/' + chainPart, &droppedTypes);
    int droppedRels = 0;
    const QByteArray newRels = xlsx::dropElements(*rels, "Relationship", "Id", chainRelation, &droppedRels);
    XmlDocument checkTypes, checkRels;
    // Exactly one relationship must go; the content types may drop none, since the chain may be
    // typed by a default and not by an override.
    if (droppedRels != 1 || !checkTypes.loadMemory(newTypes) || !checkRels.loadMemory(newRels)) {
        m_error = QStringLiteral("the calculation chain %1 cannot be removed from the package").arg(chainPart);
        return false;
    }
    if (droppedTypes > 0)
        changePart(typesPart, newTypes);
    changePart(m_workbookRelsPart, newRels);
    // A pending edit of the chain is discarded, since the part itself goes.
    m_changed.erase(chainPart);
    m_removed.insert(chainPart);
    return true;
}

XlsxWorkbook::Status XlsxWorkbook::save()
{
    m_systemError = 0;
    // Nothing pending: the file is not touched at all.
    if (m_changed.empty() && m_removed.isEmpty())
        return Status::Ok;
    // Locks are checked again, since another program may have opened the workbook after open.
    if (const QString lock = xlsx::lockHolder(m_path); !lock.isEmpty()) {
        m_error = lock;
        return Status::Locked;
    }
    const ZipLibrary* loaded = loadedZipLibrary(&m_error);
    if (!loaded)
        return Status::Unavailable;
    const ZipLibrary& lib = *loaded;
    QFile original(m_path);
    if (!original.open(QIODevice::ReadOnly)) {
        m_error = original.errorString();
        return Status::Unreadable;
    }
    // The file is read as it is now; libzip rebuilds the package from these bytes and the pending
    // parts.
    const QByteArray bytes = original.readAll();
    original.close();

    // The package is rebuilt in memory and then replaces the workbook in one checked write.
    zip_error_t zerr;
    // zerr collects the reason if the buffer or the archive cannot be made.
    lib.zip_error_init(&zerr);
    // libzip owns its copy of the package (it frees the buffer it started from once it has written
    // the new one).
    void* start = std::malloc(size_t(std::max<qsizetype>(bytes.size(), 1)));
    if (start)
        std::memcpy(start, bytes.constData(), size_t(bytes.size()));
    zip_source_t* buffer = start ? lib.zip_source_buffer_create(start, zip_uint64_t(bytes.size()), 1, &zerr) : nullptr;
    // When the source was not made, libzip did not take the buffer, so it is freed here.
    if (!buffer)
        std::free(start);
    zip_t* z = buffer ? lib.zip_open_from_source(buffer, 0, &zerr) : nullptr;
    if (!z) {
        m_error = QStringLiteral("the workbook cannot be rewritten: %1")
                      .arg(QString::fromUtf8(lib.zip_error_strerror(&zerr)));
        lib.zip_error_fini(&zerr);
        // On failure the source is released here.
        if (buffer)
            lib.zip_source_free(buffer);
        return Status::Unreadable;
    }
    // The source gets a second reference so zip_close does not free it; the guard below drops that
    // reference on every return.
    lib.zip_error_fini(&zerr);
    // The buffer outlives the archive: it holds the new package after zip_close.
    lib.zip_source_keep(buffer);
    const auto dropBuffer = qScopeGuard([buffer, &lib] { lib.zip_source_free(buffer); });
    for (const auto& [part, data] : m_changed) {
        // Parts are found without regard to case; a changed part the package does not hold cannot
        // be replaced, since only existing entries are replaced.
        const zip_int64_t index = lib.zip_name_locate(z, part.toUtf8().constData(), ZIP_FL_NOCASE);
        void* copy = std::malloc(size_t(std::max<qsizetype>(data.size(), 1)));
        if (copy)
            std::memcpy(copy, data.constData(), size_t(data.size()));
        // Each replacement gets its own malloc copy, owned by libzip once the source is made.
        zip_source_t* src = copy ? lib.zip_source_buffer(z, copy, zip_uint64_t(data.size()), 1) : nullptr;
        if (!src)
            std::free(copy);
        // A source that was made but not taken by zip_file_replace is freed here before the
        // archive is discarded.
        if (index < 0 || !src || lib.zip_file_replace(z, zip_uint64_t(index), src, 0) != 0) {
            m_error = QStringLiteral("the part %1 cannot be replaced: %2")
                          .arg(part, QString::fromUtf8(lib.zip_strerror(z)));
            if (src)
                lib.zip_source_free(src);
            lib.zip_discard(z);
            return Status::Unreadable;
        }
    }
    for (const QString& part : std::as_const(m_removed)) {
        const zip_int64_t index = lib.zip_name_locate(z, part.toUtf8().constData(), ZIP_FL_NOCASE);
        // A removed part the package no longer holds is passed over.
        if (index >= 0 && lib.zip_delete(z, zip_uint64_t(index)) != 0) {
            m_error = QStringLiteral("the part %1 cannot be removed: %2")
                          .arg(part, QString::fromUtf8(lib.zip_strerror(z)));
            lib.zip_discard(z);
            return Status::Unreadable;
        }
    }
    // zip_close writes the new package into the buffer source, not to the file.
    if (lib.zip_close(z) != 0) {
        m_error = QStringLiteral("the workbook cannot be written: %1").arg(QString::fromUtf8(lib.zip_strerror(z)));
        lib.zip_discard(z);
        return Status::Unreadable;
    }
    QByteArray package;
    zip_stat_t st;
    lib.zip_stat_init(&st);
    // The new package is read back from the buffer source in one read; a short read leaves it
    // empty and fails the save.
    if (lib.zip_source_stat(buffer, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && lib.zip_source_open(buffer) == 0) {
        package.resize(qsizetype(st.size));
        const zip_int64_t got = lib.zip_source_read(buffer, package.data(), st.size);
        lib.zip_source_close(buffer);
        if (got != zip_int64_t(st.size))
            package.clear();
    }
    if (package.isEmpty()) {
        m_error = QStringLiteral("the rewritten workbook cannot be read back");
        return Status::Unreadable;
    }
    // The file is replaced in one checked write; the errno-style code is kept in m_systemError for
    // the caller.
    if (const int error = WriteFileSafely(m_path, package); error != 0) {
        m_systemError = error;
        m_error = savefailure::CauseText(nullptr, error, m_path);
        return Status::Unreadable;
    }
    // The pending edits are cleared only after the file was written, so a failed save keeps them
    // for another try.
    m_changed.clear();
    m_removed.clear();
    return Status::Ok;
}

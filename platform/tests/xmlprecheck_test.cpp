// The check before parsing: attributes per element, attribute lists of a document type and the
// encodings, whole and in pieces, and that a refused document never reaches the parser.

#include "platform/xmldocument.h"
#include "platform/loadfailure.h"
#include "platform/xmlprecheck.h"

#include <QStringEncoder>
#include <gtest/gtest.h>

namespace {

// Builds n empty attributes named name0, name1 and so on, each led by a space so that the result
// can follow an element name; for n = 2 and "a" it is a0="" a1="".
QByteArray attributes(int n, const char* name = "a")
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += ' ' + QByteArray(name) + QByteArray::number(i) + "=\"\"";
    return out;
}

// Encodes the text with a byte order mark only when bom is set, so tests can build documents with
// and without one.
QByteArray encoded(const QString& text, QStringConverter::Encoding encoding, bool bom)
{
    QStringEncoder encoder(encoding, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return encoder.encode(text);
}

// The refusal of a document fed in pieces of the given size.
XmlRefusal inPieces(const QByteArray& doc, qsizetype piece)
{
    // A fresh check per call. The first piece that feed refuses ends feeding at once, and its
    // refusal is returned; finish runs only once all pieces were accepted, and refusal() then
    // gives the outcome, Cause::None when nothing was refused.
    XmlPrecheck c;
    // The last piece is cut to what remains: 10 bytes in pieces of 4 are fed as 4, 4 and 2.
    for (qsizetype at = 0; at < doc.size(); at += piece)
        if (!c.feed(doc.constData() + at, std::min(piece, doc.size() - at)))
            return c.refusal();
    c.finish();
    return c.refusal();
}

} // namespace

TEST(XmlPrecheck, RefusesWhatHoldsTheParserAndPassesTheRest)
{
    using Cause = XmlRefusal::Cause;
    // most sits exactly at the limit and must pass; many is one over it.
    const QByteArray many = attributes(XmlPrecheck::kMaxAttributes + 1);
    const QByteArray most = attributes(XmlPrecheck::kMaxAttributes);
    struct Case {
        const char* name;
        QByteArray doc;
        Cause cause;
        qint64 line;
        const char* detail;  // the element or the encoding named
    };
    const Case cases[] = {
        {"as many as allowed", "<r" + most + "/>", Cause::None, 0, ""},
        {"one more", "<?xml version=\"1.0\"?>\n<r>\n<row" + many + "/></r>", Cause::TooManyAttributes, 3, "row"},
        {"namespace declarations count", "<r" + attributes(XmlPrecheck::kMaxAttributes + 1, "xmlns:n") + "/>",
         Cause::TooManyAttributes, 1, "r"},
        {"an end of line in a value, CR LF once", "<r>\r\n<x a=\"1\r\n2\"/>\r\r<y" + many + ">", Cause::TooManyAttributes, 5, "y"},
        {"signs inside values, text, comments, CDATA and instructions",
         "<r a=\"" + QByteArray(400, '=') + "\" b='>" + QByteArray(400, '=') + "'>" + QByteArray(400, '=') + "<!--"
             + many + "--><![CDATA[<x" + many + ">]]><?pi" + many + "?></r>",
         Cause::None, 0, ""},
        {"a tag opened inside a value", "<r a=\"<x" + many + "\"/>", Cause::TooManyAttributes, 1, "x"},
        {"a tag after a broken one", "<r><a x=1 y=\"> <b" + many + ">", Cause::TooManyAttributes, 1, "b"},
        {"entities in the subset", "<!DOCTYPE r [\n<!ENTITY e \"x\">\n<!-- % <!ATTLIST -->\n]>\n<r>&e;</r>", Cause::None, 0, ""},
        {"parameter entity declared", "<!DOCTYPE r [<!ENTITY % p \"x\">]><r/>", Cause::None, 0, ""},
        {"attribute list", "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!ATTLIST x a CDATA 'v'>\n]><r/>", Cause::AttributeLists, 2, ""},
        {"parameter entity reference", "<!DOCTYPE r [<!ENTITY % p \"&#60;!ATTLIST x a CDATA 'v'>\"> %p;]><r/>",
         Cause::AttributeLists, 1, ""},
        {"parameter entity inside a declaration", "<!DOCTYPE r [<!ELEMENT r %p;>]><r/>", Cause::AttributeLists, 1, ""},
        {"UTF-32 with mark", encoded(QStringLiteral("<r/>"), QStringConverter::Utf32LE, true), Cause::Encoding, 1, "UTF-32"},
        {"UTF-32 big-endian", encoded(QStringLiteral("<r/>"), QStringConverter::Utf32BE, false), Cause::Encoding, 1, "UTF-32"},
        {"EBCDIC", QByteArray::fromHex("4c6fa794"), Cause::Encoding, 1, "EBCDIC"},
        {"declared UCS-4", "<?xml version='1.0' encoding='UCS-4'?><r/>", Cause::Encoding, 1, "UCS-4"},
        {"declared Latin-1", "<?xml version='1.0' encoding=\"ISO-8859-1\"?><r" + most + "/>", Cause::None, 0, ""},
        {"UTF-8 mark", "\xEF\xBB\xBF<r" + many + "/>", Cause::TooManyAttributes, 1, "r"},
        {"UTF-16 that declares UTF-8",
         encoded(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r/>"), QStringConverter::Utf16LE, true),
         Cause::EncodingMismatch, 1, "UTF-8"},
        {"UTF-16 little-endian", encoded(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<Kyr>\r\n<\u0100\u3c3d")
                                             + QString::fromLatin1(many) + QStringLiteral("/></Kyr>"),
                                         QStringConverter::Utf16LE, true),
         Cause::TooManyAttributes, 3, "\u0100\u3c3d"},
        {"UTF-16 big-endian without a mark", encoded(QStringLiteral("<?xml version=\"1.0\"?>\n<r") + QString::fromLatin1(many)
                                                         + QStringLiteral("/>"),
                                                     QStringConverter::Utf16BE, false),
         Cause::TooManyAttributes, 2, "r"},
        // Characters whose units hold the bytes of "=" and "<" are no markup in UTF-16.
        {"UTF-16 units holding markup bytes", encoded(QStringLiteral("<r a=\"") + QString(400, QChar(0x3d3c))
                                                          + QStringLiteral("\">") + QString(400, QChar(0x013d)) + QStringLiteral("</r>"),
                                                      QStringConverter::Utf16LE, true),
         Cause::None, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Whole, byte by byte, in threes and in 4096-byte pieces, so a refusal must not depend on
        // where a piece ends, for example inside a UTF-16 unit or a byte order mark.
        for (qsizetype piece : {c.doc.size(), qsizetype(1), qsizetype(3), qsizetype(4096)}) {
            SCOPED_TRACE(piece);
            const XmlRefusal r = inPieces(c.doc, std::max<qsizetype>(piece, 1));
            EXPECT_EQ(r.cause, c.cause);
            // Passing documents are compared by cause only.
            if (c.cause == Cause::None)
                continue;
            EXPECT_EQ(r.line, c.line);
            if (c.cause == Cause::TooManyAttributes) {
                EXPECT_EQ(r.element, QString::fromUtf8(c.detail));
                EXPECT_EQ(r.limit, XmlPrecheck::kMaxAttributes);
            }
            if (c.cause == Cause::Encoding || c.cause == Cause::EncodingMismatch) {
                EXPECT_EQ(r.encoding, QString::fromUtf8(c.detail));
            }
        }
    }
}

// The encodings a single-byte document may declare, and how the declaration names one.
TEST(XmlPrecheck, DeclaredEncodingsOfSingleByteDocuments)
{
    struct Case {
        const char* declaration;
        const char* refused;  // the encoding named in the refusal; null when the document passes
    };
    // Names match without regard to case, and the iso, latin, windows and cp families accept
    // hyphen or underscore forms only with a valid number, so iso-8859-123, windows-12520 and
    // latin- are refused. One trailing line end is tolerated; a space or two line ends are not.
    // Encoding= spelt otherwise, or glued to the value before it, is not read at all. When a value
    // is unquoted or its quote never closes, the later encoding='UCS-4' is the one read.
    const Case cases[] = {
        {"<?xml version='1.0' encoding='utf-8'?>", nullptr},
        {"<?xml version='1.0' encoding='UTF8'?>", nullptr},
        {"<?xml version='1.0' encoding='Us-Ascii'?>", nullptr},
        {"<?xml version='1.0' encoding='ascii'?>", nullptr},
        {"<?xml version='1.0' encoding='iso-8859-15'?>", nullptr},
        {"<?xml version='1.0' encoding='ISO_8859_1'?>", nullptr},
        {"<?xml version='1.0' encoding='iso8859-2'?>", nullptr},
        {"<?xml version='1.0' encoding='latin1'?>", nullptr},
        {"<?xml version='1.0' encoding='Latin-10'?>", nullptr},
        {"<?xml version='1.0' encoding='windows-1252'?>", nullptr},
        {"<?xml version='1.0' encoding='CP1250'?>", nullptr},
        {"<?xml version='1.0' encoding='cp-1251'?>", nullptr},
        {"<?xml version='1.0' encoding='utf-8\n'?>", nullptr},
        {"<?xml version='1.0' encoding=''?>", nullptr},
        {"<?xml version='1.0' Encoding='UCS-4'?>", nullptr},
        {"<?xml version='1.0'encoding='UCS-4'?>", nullptr},
        {"<?xml version='1.0' encoding='iso-8859-123'?>", "iso-8859-123"},
        {"<?xml version='1.0' encoding='iso-8859'?>", "iso-8859"},
        {"<?xml version='1.0' encoding='iso--8859-1'?>", "iso--8859-1"},
        {"<?xml version='1.0' encoding='latin-'?>", "latin-"},
        {"<?xml version='1.0' encoding='windows-12520'?>", "windows-12520"},
        {"<?xml version='1.0' encoding='cp_1252'?>", "cp_1252"},
        {"<?xml version='1.0' encoding='utf-8 '?>", "utf-8 "},
        {"<?xml version='1.0' encoding='utf-8\n\n'?>", "utf-8\n\n"},
        {"<?xml version='1.0' encoding='x-utf-8'?>", "x-utf-8"},
        {"<?xml version='1.0'\tencoding \r\n= \"UCS-4\"?>", "UCS-4"},
        {"<?xml version='1.0' encoding='UCS-2\" encoding=\"UCS-4\"?>", "UCS-4"},
        {"<?xml version='1.0' encoding=\"UCS-2' encoding='UCS-4'?>", "UCS-4"},
        {"<?xml version='1.0' encoding=UCS-2 encoding='UCS-4'?>", "UCS-4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declaration);
        const XmlRefusal r = XmlPrecheck::check(QByteArray(c.declaration) + "<r/>");
        EXPECT_EQ(r.cause, c.refused ? XmlRefusal::Cause::Encoding : XmlRefusal::Cause::None);
        // The refused name comes back cut to at most 40 characters.
        EXPECT_EQ(r.encoding, c.refused ? QString::fromUtf8(c.refused).left(40) : QString());
    }
}

// A declaration that contradicts the bytes (8-bit text declared UTF-16, UTF-16 declared as an
// 8-bit encoding or in the other byte order) is said to contradict them, not taken for an encoding
// the program does not read.
TEST(XmlPrecheck, ADeclarationThatContradictsTheContentIsSaidToDoSo)
{
    struct Case {
        const char* name;
        QByteArray doc;
        const char* declared;
        const char* actual;
    };
    const QString utf8Declared = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r/>");
    // For UTF-16 bytes, actual names the byte order found; for 8-bit text it stays empty.
    const Case cases[] = {
        {"8-bit text declared UTF-16", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>Gr\xf6\xdf" "e</r>", "UTF-16", ""},
        {"8-bit text declared utf-16le", "<?xml version='1.0' encoding='utf-16le'?><r/>", "utf-16le", ""},
        {"UTF-16LE declared ISO-8859-1", encoded(utf8Declared, QStringConverter::Utf16LE, true), "ISO-8859-1", "UTF-16LE"},
        {"UTF-16BE declared UTF-16LE",
         encoded(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16LE\"?><r/>"), QStringConverter::Utf16BE, true),
         "UTF-16LE", "UTF-16BE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const XmlRefusal r = XmlPrecheck::check(c.doc);
        EXPECT_EQ(r.cause, XmlRefusal::Cause::EncodingMismatch);
        EXPECT_EQ(r.encoding, QString::fromLatin1(c.declared));
        EXPECT_EQ(r.actual, QString::fromLatin1(c.actual));
        // With a null lookup the refusal text comes out in the English phrases checked here.
        const QString said = loadfailure::RefusalText(nullptr, r);
        EXPECT_TRUE(said.contains(QStringLiteral("the declaration contradicts the content"))) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("which the program does not read"))) << said.toStdString();
    }
    // An encoding of another kind altogether is still one the program does not read.
    EXPECT_EQ(XmlPrecheck::check("<?xml version='1.0' encoding='UCS-4'?><r/>").cause, XmlRefusal::Cause::Encoding);
}

TEST(XmlPrecheck, ARefusedDocumentNeverReachesTheParser)
{
    // The workbook row of 240,000 attributes: refused at once with its line and element.
    const QByteArray row = "<?xml version=\"1.0\"?>\n<worksheet><sheetData>\n<row" + attributes(240000) + "/></sheetData></worksheet>";
    XmlDocument doc;
    // parserRuns is read through the class; equal counts before and after show that the refused
    // load never started the parser.
    const qint64 runs = XmlDocument::parserRuns();
    // The second argument names the source, which source() returns even after a refusal.
    EXPECT_FALSE(doc.loadMemory(row, QStringLiteral("sheet1.xml")));
    EXPECT_EQ(XmlDocument::parserRuns(), runs);
    EXPECT_FALSE(doc.isLoaded());
    EXPECT_EQ(doc.refusal().cause, XmlRefusal::Cause::TooManyAttributes);
    EXPECT_EQ(doc.parseError(), QStringLiteral("line 3: the element <row> has more than 256 attributes"));
    EXPECT_EQ(doc.source(), QStringLiteral("sheet1.xml"));

    // A document the check passes is parsed, and the refusal is gone.
    EXPECT_TRUE(doc.loadMemory("<r" + attributes(10) + "/>"));
    // A passing load runs the parser exactly once and clears the earlier refusal.
    EXPECT_EQ(XmlDocument::parserRuns(), runs + 1);
    EXPECT_EQ(doc.refusal().cause, XmlRefusal::Cause::None);
}

#pragma once

// The check every XML document passes before the parser sees it, in one pass over its bytes and
// in time linear in its size. The parser compares each attribute of an element with every one
// before it, and every attribute default a document type declares with every attribute of each
// element it applies to: an element with a hundred thousand attributes, or a few thousand
// attribute defaults, holds the parser for minutes. No file the program reads comes near them, so
// the check refuses
// - an element with more attributes (namespace declarations included) than the limit,
// - a document type whose internal subset declares attribute lists or refers to parameter
//   entities (whose text could declare them unseen),
// - a document in an encoding the check cannot read as the parser will: only UTF-8 and the
//   encodings that keep ASCII as it is (US-ASCII, ISO-8859-n, Windows-125n), and UTF-16 in either
//   byte order, pass; UTF-32, EBCDIC and the rest are refused by name.
// The bytes may come in pieces (a part unpacked while it is read): feed() takes them in order.

#include <QByteArray>
#include <QString>

// Why a document was refused before parsing.
struct XmlRefusal {
    enum class Cause {
        None,
        TooManyAttributes,  // element on line has more than limit attributes
        AttributeLists,     // the document type on line declares attribute lists or parameter entities
        Encoding,           // the document is written in, or declares, encoding (not one read here)
        EncodingMismatch,   // the document declares encoding, but its bytes are written in another:
                            // `actual` names it (UTF-16LE, UTF-16BE), empty for 8-bit text
    };
    Cause cause = Cause::None;
    qint64 line = 0;
    QString element;
    int limit = 0;
    QString encoding;
    QString actual;

    // In English, as the parser's own errors read: "line 3: ...".
    QString describe() const;
};

class XmlPrecheck {
public:
    // More than any element of a file the program reads (the widest, a workbook's pivot table
    // definition, has some 70), and few enough that the parser's comparisons stay cheap.
    static constexpr int kMaxAttributes = 256;

    explicit XmlPrecheck(int maxAttributes = kMaxAttributes);

    // Takes the next bytes of the document. False once the document is refused; every later call
    // is false as well.
    bool feed(const char* data, qsizetype size);
    // The end of the document: a document shorter than what tells its encoding is judged now.
    bool finish();
    const XmlRefusal& refusal() const { return m_refusal; }

    // The whole document at once.
    static XmlRefusal check(const QByteArray& document, int maxAttributes = kMaxAttributes);

private:
    enum class State {
        Text,
        TagOpen,      // after "<"
        Bang,         // after "<!": the word decides
        Pi,           // inside "<? ... ?>"
        Comment,      // inside "<!-- ... -->"
        CData,        // inside "<![CDATA[ ... ]]>"
        OtherDecl,    // some other "<!...>" in the content: to its ">"
        EndTag,       // inside "</ ... >"
        StartName,    // the element's name
        StartAttrs,   // the rest of a start tag
        Doctype,      // "<!DOCTYPE" up to "[" or ">"
        Subset,       // the internal subset, between declarations
        SubsetOpen,   // after "<" in the subset
        SubsetBang,   // after "<!" in the subset: the word decides
        SubsetDecl,   // inside a declaration of the subset
        SubsetPi,
        SubsetComment,
        SubsetEnd,    // after "]": up to the ">" of the document type
    };

    bool decideEncoding(bool atEnd);
    bool scan(const char* data, qsizetype size);
    bool unit(char32_t c);
    bool step(char32_t c, char32_t prev1, char32_t prev2);
    bool refuse(XmlRefusal::Cause cause);

    int m_max;
    XmlRefusal m_refusal;
    bool m_failed = false;

    // Until the encoding is known the bytes are kept here.
    bool m_decided = false;
    QByteArray m_head;
    int m_width = 1;          // bytes per unit: 1 (ASCII-compatible) or 2 (UTF-16)
    bool m_bigEndian = false;
    int m_pendingByte = -1;   // the first byte of a UTF-16 unit split between two pieces

    State m_state = State::Text;
    qint64 m_line = 1;
    bool m_afterCr = false;
    char32_t m_prev1 = 0, m_prev2 = 0;  // the two units before, for the ends "?>", "-->", "]]>"
    QString m_word;                     // the word after "<!", the element's name
    char32_t m_quote = 0;               // the quote of the value being read, 0 outside one
    int m_attributes = 0;
    qint64 m_markupLine = 0;            // where the tag or declaration being read began
};

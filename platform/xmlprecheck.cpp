#include "platform/xmlprecheck.h"

#include <QRegularExpression>

namespace {

// Bytes kept at most to find the XML declaration and the encoding it names.
constexpr qsizetype kMaxHead = 4096;
// Characters of an element's name kept for the message.
constexpr qsizetype kMaxName = 100;

bool isSpace(char32_t c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool startsWith(const QByteArray& b, std::initializer_list<unsigned char> bytes)
{
    if (b.size() < qsizetype(bytes.size()))
        return false;
    qsizetype i = 0;
    for (unsigned char x : bytes)
        if (static_cast<unsigned char>(b[i++]) != x)
            return false;
    return true;
}

// Encodings in which every ASCII character is the byte it is in ASCII, and no other character
// holds such a byte: the markup reads the same byte by byte.
bool keepsAscii(const QString& name)
{
    static const QRegularExpression known(
        QStringLiteral("^(utf-?8|us-ascii|ascii|iso[-_]?8859[-_]\\d{1,2}|latin-?\\d{1,2}|windows-125\\d|cp-?125\\d)$"),
        QRegularExpression::CaseInsensitiveOption);
    return known.match(name).hasMatch();
}

} // namespace

QString XmlRefusal::describe() const
{
    switch (cause) {
    case Cause::None:
        break;
    case Cause::TooManyAttributes:
        return QStringLiteral("line %1: the element <%2> has more than %3 attributes").arg(line).arg(element).arg(limit);
    case Cause::AttributeLists:
        return QStringLiteral("line %1: the document type declares attribute lists or parameter entities").arg(line);
    case Cause::Encoding:
        return QStringLiteral("line %1: the encoding %2 cannot be read").arg(line).arg(encoding);
    }
    return QString();
}

XmlPrecheck::XmlPrecheck(int maxAttributes) : m_max(maxAttributes) {}

XmlRefusal XmlPrecheck::check(const QByteArray& document, int maxAttributes)
{
    XmlPrecheck c(maxAttributes);
    if (c.feed(document.constData(), document.size()))
        c.finish();
    return c.refusal();
}

bool XmlPrecheck::refuse(XmlRefusal::Cause cause)
{
    m_failed = true;
    m_refusal.cause = cause;
    m_refusal.line = m_markupLine > 0 ? m_markupLine : m_line;
    m_refusal.limit = m_max;
    return false;
}

bool XmlPrecheck::feed(const char* data, qsizetype size)
{
    if (m_failed)
        return false;
    if (m_decided)
        return scan(data, size);
    const qsizetype room = kMaxHead - m_head.size();
    const qsizetype kept = std::min(room, size);
    m_head.append(data, kept);
    if (!decideEncoding(false))
        return !m_failed;
    // The rest of this piece follows what the head held.
    return scan(data + kept, size - kept);
}

bool XmlPrecheck::finish()
{
    if (m_failed)
        return false;
    if (!m_decided)
        decideEncoding(true);
    return !m_failed;
}

// The encoding as the parser finds it: a byte-order mark or the first characters, then the
// encoding the XML declaration names. True once known (and the head scanned); false while more
// bytes are needed, or once refused.
bool XmlPrecheck::decideEncoding(bool atEnd)
{
    const QByteArray& h = m_head;
    if (h.size() < 4 && !atEnd)
        return false;
    qsizetype skip = 0;
    QString detected;
    if (startsWith(h, {0x00, 0x00, 0xFE, 0xFF}) || startsWith(h, {0xFF, 0xFE, 0x00, 0x00}) || startsWith(h, {0x00, 0x00, 0x00, 0x3C})
        || startsWith(h, {0x3C, 0x00, 0x00, 0x00}) || startsWith(h, {0x00, 0x00, 0x3C, 0x00}) || startsWith(h, {0x00, 0x3C, 0x00, 0x00})) {
        m_refusal.encoding = QStringLiteral("UTF-32");
        return refuse(XmlRefusal::Cause::Encoding);
    }
    if (startsWith(h, {0x4C, 0x6F, 0xA7, 0x94})) {
        m_refusal.encoding = QStringLiteral("EBCDIC");
        return refuse(XmlRefusal::Cause::Encoding);
    }
    if (startsWith(h, {0xEF, 0xBB, 0xBF})) {
        skip = 3;
    } else if (startsWith(h, {0xFE, 0xFF})) {
        m_width = 2, m_bigEndian = true, skip = 2;
    } else if (startsWith(h, {0xFF, 0xFE})) {
        m_width = 2, m_bigEndian = false, skip = 2;
    } else if (startsWith(h, {0x00, 0x3C, 0x00, 0x3F})) {
        m_width = 2, m_bigEndian = true;
    } else if (startsWith(h, {0x3C, 0x00, 0x3F, 0x00})) {
        m_width = 2, m_bigEndian = false;
    }

    // The XML declaration, as far as the head holds it: its ASCII characters are enough.
    QString decl;
    bool closed = false;
    for (qsizetype i = skip; i + m_width <= h.size(); i += m_width) {
        const unsigned char lo = static_cast<unsigned char>(h[i + (m_width == 2 && m_bigEndian ? 1 : 0)]);
        const unsigned char hi = m_width == 2 ? static_cast<unsigned char>(h[i + (m_bigEndian ? 0 : 1)]) : 0;
        const QChar c = hi == 0 && lo < 0x80 ? QChar(lo) : QChar(u'?');
        decl.append(c);
        if (decl.size() == 6 && !(decl.startsWith(QLatin1String("<?xml")) && isSpace(decl[5].unicode())))
            break;  // no declaration
        if (decl.size() > 6 && decl.endsWith(QLatin1String("?>"))) {
            closed = true;
            break;
        }
    }
    const bool hasDecl = decl.size() >= 6 && decl.startsWith(QLatin1String("<?xml")) && isSpace(decl[5].unicode());
    if (hasDecl && !closed) {
        if (!atEnd && h.size() < kMaxHead)
            return false;  // more bytes to come
        if (h.size() >= kMaxHead) {
            m_refusal.encoding = QStringLiteral("?");
            return refuse(XmlRefusal::Cause::Encoding);
        }
    }
    if (!hasDecl && decl.size() < 6 && !atEnd && h.size() < kMaxHead)
        return false;
    QString declared;
    if (hasDecl) {
        static const QRegularExpression enc(QStringLiteral("\\sencoding\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')"));
        const QRegularExpressionMatch m = enc.match(decl);
        if (m.hasMatch())
            declared = m.captured(1).isNull() ? m.captured(2) : m.captured(1);
    }
    if (!declared.isEmpty()) {
        bool fits = false;
        if (m_width == 2) {
            const QString d = declared.toUpper();
            fits = d == QLatin1String("UTF-16") || d == QLatin1String("UTF16")
                   || d == (m_bigEndian ? QLatin1String("UTF-16BE") : QLatin1String("UTF-16LE"));
        } else {
            fits = keepsAscii(declared);
        }
        if (!fits) {
            m_refusal.encoding = declared.left(40);
            return refuse(XmlRefusal::Cause::Encoding);
        }
    }
    m_decided = true;
    const QByteArray head = m_head;
    m_head.clear();
    return scan(head.constData() + skip, head.size() - skip);
}

bool XmlPrecheck::scan(const char* data, qsizetype size)
{
    if (m_failed)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    if (m_width == 1) {
        for (qsizetype i = 0; i < size; ++i) {
            const unsigned char c = p[i];
            // Plain text between tags needs only the line count.
            if (m_state == State::Text && c != '<' && c != '\n' && c != '\r') {
                m_afterCr = false;
                continue;
            }
            if (!unit(c))
                return false;
        }
        return true;
    }
    qsizetype i = 0;
    if (m_pendingByte >= 0 && size > 0) {
        const unsigned char first = static_cast<unsigned char>(m_pendingByte);
        m_pendingByte = -1;
        const char32_t u = m_bigEndian ? char32_t(first << 8 | p[0]) : char32_t(p[0] << 8 | first);
        i = 1;
        if (!unit(u))
            return false;
    }
    for (; i + 1 < size; i += 2) {
        const char32_t u = m_bigEndian ? char32_t(p[i] << 8 | p[i + 1]) : char32_t(p[i + 1] << 8 | p[i]);
        if (!unit(u))
            return false;
    }
    if (i < size)
        m_pendingByte = p[i];
    return true;
}

bool XmlPrecheck::unit(char32_t c)
{
    if (c == '\n') {
        if (!m_afterCr)
            ++m_line;
        m_afterCr = false;
    } else if (c == '\r') {
        ++m_line;
        m_afterCr = true;
    } else {
        m_afterCr = false;
    }
    const char32_t prev1 = m_prev1, prev2 = m_prev2;
    m_prev2 = m_prev1;
    m_prev1 = c;
    return step(c, prev1, prev2);
}

bool XmlPrecheck::step(char32_t c, char32_t prev1, char32_t prev2)
{
    const auto enter = [this](State s) {
        m_state = s;
        m_prev1 = m_prev2 = 0;
        m_quote = 0;
    };
    const auto append = [this](char32_t ch, qsizetype max) {
        if (m_word.size() < max)
            m_word.append(QChar(char16_t(ch < 0x10000 ? ch : u'?')));
    };
    // The word after "<!" (in the content or the subset): what it starts once it is known. A word
    // that starts none of them is some other declaration, which reads this character again.
    const auto word = [&](std::initializer_list<std::pair<const char*, State>> words, State otherwise) {
        append(c, 16);
        bool prefix = false;
        for (const auto& [w, s] : words) {
            const QLatin1String text(w);
            if (m_word == text) {
                enter(s);
                return true;
            }
            prefix = prefix || text.startsWith(m_word);
        }
        if (prefix)
            return true;
        m_state = otherwise;
        m_word.clear();
        return step(c, prev1, prev2);
    };
    const auto openTag = [this] {
        m_state = State::TagOpen;
        m_markupLine = m_line;
    };

    switch (m_state) {
    case State::Text:
        if (c == '<')
            openTag();
        break;
    case State::TagOpen:
        m_word.clear();
        m_quote = 0;
        m_attributes = 0;
        if (c == '?') {
            enter(State::Pi);
        } else if (c == '!') {
            m_state = State::Bang;
        } else if (c == '/') {
            m_state = State::EndTag;
        } else if (c == '<') {
            openTag();
        } else {
            m_state = State::StartName;
            return step(c, prev1, prev2);
        }
        break;
    case State::Pi:
        if (c == '>' && prev1 == '?')
            m_state = State::Text;
        break;
    case State::Bang:
        return word({{"--", State::Comment}, {"[CDATA[", State::CData}, {"DOCTYPE", State::Doctype}}, State::OtherDecl);
    case State::Comment:
        if (c == '>' && prev1 == '-' && prev2 == '-')
            m_state = State::Text;
        break;
    case State::CData:
        if (c == '>' && prev1 == ']' && prev2 == ']')
            m_state = State::Text;
        break;
    case State::OtherDecl:
    case State::EndTag:
        if (c == '>')
            m_state = State::Text;
        else if (c == '<')
            openTag();
        break;
    case State::StartName:
    case State::StartAttrs:
        // A "<" never belongs to a start tag, not even inside a value: the parser ends the tag
        // there and reads on from it, and so does this count.
        if (c == '<') {
            openTag();
            break;
        }
        if (m_state == State::StartName) {
            if (!isSpace(c) && c != '/' && c != '>' && c != '=' && c != '"' && c != '\'') {
                append(c, kMaxName);
                break;
            }
            m_state = State::StartAttrs;
        }
        if (m_quote) {
            if (c == m_quote)
                m_quote = 0;
        } else if (c == '"' || c == '\'') {
            m_quote = c;
        } else if (c == '=') {
            if (++m_attributes > m_max) {
                m_refusal.element = m_word;
                return refuse(XmlRefusal::Cause::TooManyAttributes);
            }
        } else if (c == '>') {
            m_state = State::Text;
        }
        break;
    case State::Doctype:
        if (m_quote) {
            if (c == m_quote)
                m_quote = 0;
        } else if (c == '"' || c == '\'') {
            m_quote = c;
        } else if (c == '[') {
            m_state = State::Subset;
        } else if (c == '>') {
            m_state = State::Text;
        }
        break;
    case State::Subset:
        // Between declarations a "%" can only refer to a parameter entity.
        if (c == '%')
            return refuse(XmlRefusal::Cause::AttributeLists);
        if (c == '<')
            m_state = State::SubsetOpen;
        else if (c == ']')
            m_state = State::SubsetEnd;
        break;
    case State::SubsetOpen:
        m_word.clear();
        if (c == '?') {
            enter(State::SubsetPi);
        } else if (c == '!') {
            m_state = State::SubsetBang;
        } else {
            enter(State::SubsetDecl);
            return step(c, prev1, prev2);
        }
        break;
    case State::SubsetBang:
        if (!word({{"--", State::SubsetComment}, {"ATTLIST", State::SubsetDecl}}, State::SubsetDecl))
            return false;
        if (m_state == State::SubsetDecl && m_word == QLatin1String("ATTLIST"))
            return refuse(XmlRefusal::Cause::AttributeLists);
        break;
    case State::SubsetDecl:
        if (m_quote) {
            if (c == m_quote)
                m_quote = 0;
            break;
        }
        // "<!ENTITY % name" declares a parameter entity; "%name;" refers to one.
        if (m_word == QLatin1String("%")) {
            m_word.clear();
            if (!isSpace(c))
                return refuse(XmlRefusal::Cause::AttributeLists);
        }
        if (c == '"' || c == '\'')
            m_quote = c;
        else if (c == '%')
            m_word = QStringLiteral("%");
        else if (c == '>')
            m_state = State::Subset;
        break;
    case State::SubsetPi:
        if (c == '>' && prev1 == '?')
            m_state = State::Subset;
        break;
    case State::SubsetComment:
        if (c == '>' && prev1 == '-' && prev2 == '-')
            m_state = State::Subset;
        break;
    case State::SubsetEnd:
        if (c == '>')
            m_state = State::Text;
        break;
    }
    return true;
}

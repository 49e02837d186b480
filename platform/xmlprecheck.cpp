#include "platform/xmlprecheck.h"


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

// White space between the declaration's parts: space, tab, line feed, vertical tab, form feed
// and carriage return.
bool isDeclarationSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || (u >= 9 && u <= 13);
}

// The text at `at` is `word` with ASCII letters compared without case.
bool hasWordAt(QStringView text, qsizetype at, QLatin1StringView word)
{
    return at >= 0 && text.size() - at >= word.size() &&
           text.mid(at, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

// The value of the first encoding="..." or encoding='...' that follows white space in the
// declaration (whose characters are all ASCII); empty when there is none.
QString declaredEncoding(QStringView decl)
{
    static constexpr QLatin1StringView word("encoding");
    for (qsizetype start = 0; start < decl.size(); ++start) {
        if (!isDeclarationSpace(decl[start]) || !decl.mid(start + 1).startsWith(word))
            continue;
        qsizetype i = start + 1 + word.size();
        while (i < decl.size() && isDeclarationSpace(decl[i]))
            ++i;
        if (i >= decl.size() || decl[i] != u'=')
            continue;
        ++i;
        while (i < decl.size() && isDeclarationSpace(decl[i]))
            ++i;
        if (i >= decl.size() || (decl[i] != u'"' && decl[i] != u'\''))
            continue;
        const qsizetype close = decl.indexOf(decl[i], i + 1);
        if (close < 0)
            continue;
        return decl.mid(i + 1, close - i - 1).toString();
    }
    return {};
}

// Encodings in which every ASCII character is the byte it is in ASCII, and no other character
// holds such a byte: the markup reads the same byte by byte. Compared without case; a name may
// end in one line feed. The names: utf-8 or utf8, us-ascii, ascii, iso-8859-N (the separators
// "-", "_" or none before 8859, "-" or "_" after), latin-N or latinN, windows-125N, cp-125N or
// cp125N, where N is one digit (125N) or one or two (the others).
bool keepsAscii(const QString& declared)
{
    QStringView name(declared);
    if (name.endsWith(u'\n'))
        name.chop(1);
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    // One or two digits from `at` to the end.
    const auto digitsToEnd = [&](qsizetype at) {
        const qsizetype n = name.size() - at;
        return (n == 1 || n == 2) && isDigit(name[at]) && (n == 1 || isDigit(name[at + 1]));
    };
    const auto is = [&](QLatin1StringView text) { return name.compare(text, Qt::CaseInsensitive) == 0; };
    // The text up to `at` is `prefix` with an optional '-' (or '-'/'_' when `underscore`) after it;
    // the position after it, or -1.
    const auto afterPrefix = [&](QLatin1StringView prefix, bool underscore) -> qsizetype {
        if (!hasWordAt(name, 0, prefix))
            return -1;
        qsizetype at = prefix.size();
        if (at < name.size() && (name[at] == u'-' || (underscore && name[at] == u'_')))
            ++at;
        return at;
    };
    if (is(QLatin1StringView("utf-8")) || is(QLatin1StringView("utf8")) || is(QLatin1StringView("us-ascii")) ||
        is(QLatin1StringView("ascii")))
        return true;
    if (qsizetype at = afterPrefix(QLatin1StringView("iso"), true); at >= 0 && hasWordAt(name, at, QLatin1StringView("8859"))) {
        at += 4;
        if (at < name.size() && (name[at] == u'-' || name[at] == u'_') && digitsToEnd(at + 1))
            return true;
    }
    if (const qsizetype at = afterPrefix(QLatin1StringView("latin"), false); at >= 0 && digitsToEnd(at))
        return true;
    if (name.size() == 12 && hasWordAt(name, 0, QLatin1StringView("windows-125")) && isDigit(name[11]))
        return true;
    if (const qsizetype at = afterPrefix(QLatin1StringView("cp"), false);
        at >= 0 && name.size() == at + 4 && hasWordAt(name, at, QLatin1StringView("125")) && isDigit(name[at + 3]))
        return true;
    return false;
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
    case Cause::EncodingMismatch:
        return QStringLiteral("line %1: the declared encoding %2 contradicts the content (%3)")
            .arg(line)
            .arg(encoding, actual.isEmpty() ? QStringLiteral("8-bit text") : actual);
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
        declared = declaredEncoding(decl);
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
            // A name of the other width (or byte order) is not an unknown encoding: the
            // declaration says something else than the bytes are.
            const QString d = declared.toUpper();
            const bool wide = d == QLatin1String("UTF-16") || d == QLatin1String("UTF16") || d == QLatin1String("UTF-16LE")
                              || d == QLatin1String("UTF-16BE") || d == QLatin1String("UCS-2") || d == QLatin1String("UCS2");
            if (m_width == 2 ? (keepsAscii(declared) || d == QLatin1String("UTF-16BE") || d == QLatin1String("UTF-16LE"))
                             : wide) {
                if (m_width == 2)
                    m_refusal.actual = m_bigEndian ? QStringLiteral("UTF-16BE") : QStringLiteral("UTF-16LE");
                return refuse(XmlRefusal::Cause::EncodingMismatch);
            }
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

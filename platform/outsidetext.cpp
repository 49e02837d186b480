/*
 * Turns outside text into what the screen or a page shows, one code point at a time. markFor
 * decides each code point's fate for a surface; shown walks the UTF-16 units, joins surrogate
 * pairs, and builds a new string only once something changes. The public functions choose single
 * or multiple lines and the surface, or cut a text to a bounded start.
 */
#include "platform/outsidetext.h"

namespace {

constexpr char16_t kReplacement = u'\uFFFD';

bool keptInLines(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == u'\t';
}

// Characters that reorder the text around them or control its shaping: embeddings, overrides,
// isolates and their ends, and the deprecated shaping and swapping controls.
bool reorders(char32_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x206F);
}

enum class Surface { Screen, Print };

// The mark shown for code point c, 0 where c stays as it is, or -1 where it is left out.
int markFor(char32_t c, bool multiLine, Surface surface)
{
    if (c == 0)
        return -1;
    // The control picture lies at 0x2400 plus the code, so a tab in line() becomes 0x2409; in
    // lines() a line feed, carriage return or tab returns 0 and stays.
    if (c < 0x20)
        return multiLine && keptInLines(char16_t(c)) ? 0 : int(0x2400 + c);
    if (c == 0x7F)
        return 0x2421;
    if (c < 0x80)
        return 0;
    if (c == 0x200C || c == 0x200D)
        return 0;
    // Unlike the screen, a page keeps other format characters such as soft hyphens, and marks only
    // the reordering ranges and the control, separator and surrogate categories.
    if (surface == Surface::Print) {
        const QChar::Category category = QChar::category(c);
        const bool marked = reorders(c) || category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph || category == QChar::Other_Surrogate;
        return marked ? kReplacement : 0;
    }
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Surrogate:
        return kReplacement;
    default:
        return 0;
    }
}

QString shown(const QString& text, bool multiLine, Surface surface = Surface::Screen)
{
    QString out;
    bool changed = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = text[i].unicode();
        char32_t c = unit;
        qsizetype width = 1;
        // A high surrogate without a following low one stays a single unit, and its surrogate
        // category gets it marked.
        if (QChar::isHighSurrogate(unit) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            c = QChar::surrogateToUcs4(unit, text[i + 1].unicode());
            width = 2;
        }
        const int mark = markFor(c, multiLine, surface);
        // Until the first change nothing is copied, so a text that needs no mark costs no
        // allocation.
        if (mark != 0 && !changed) {
            // The first character to change: copy what came before it.
            changed = true;
            out.reserve(n);
            out.append(QStringView(text).left(i));
        }
        if (mark > 0)
            out.append(QChar(char16_t(mark)));
        else if (mark == 0 && changed)
            out.append(QStringView(text).mid(i, width));
        // Skips the low surrogate of a pair already handled.
        i += width - 1;
    }
    return changed ? out : text;
}

} // namespace

namespace outsidetext {

QString line(const QString& text)
{
    return shown(text, false);
}

QString lines(const QString& text)
{
    return shown(text, true);
}

QString startOf(const QString& text, qsizetype units)
{
    if (text.size() <= units)
        return text;
    if (units <= 0)
        return QString();
    // Where the last unit kept would be a high surrogate, one unit fewer is kept: units 3 with a
    // pair at units 2 and 3 keeps 2.
    return text.left(text.at(units - 1).isHighSurrogate() ? units - 1 : units);
}

QString boundedLine(const QString& text)
{
    // A cut text ends with an ellipsis after at most 400 units, so it holds at most 401.
    return text.size() <= kLongestLine ? text : startOf(text, kLongestLine) + QChar(0x2026);
}

QString printedLine(const QString& text)
{
    return shown(text, false, Surface::Print);
}

QString printedLines(const QString& text)
{
    return shown(text, true, Surface::Print);
}

} // namespace outsidetext

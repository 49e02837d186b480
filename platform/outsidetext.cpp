#include "platform/outsidetext.h"

namespace {

constexpr char16_t kReplacement = u'\uFFFD';

bool keptInLines(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == u'\t';
}

// The mark shown for code point c, 0 where c stays as it is, or -1 where it is left out.
int markFor(char32_t c, bool multiLine)
{
    if (c == 0)
        return -1;
    if (c < 0x20)
        return multiLine && keptInLines(char16_t(c)) ? 0 : int(0x2400 + c);
    if (c == 0x7F)
        return 0x2421;
    if (c < 0x80)
        return 0;
    if (c == 0x200C || c == 0x200D)
        return 0;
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

QString shown(const QString& text, bool multiLine)
{
    QString out;
    bool changed = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = text[i].unicode();
        char32_t c = unit;
        qsizetype width = 1;
        if (QChar::isHighSurrogate(unit) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            c = QChar::surrogateToUcs4(unit, text[i + 1].unicode());
            width = 2;
        }
        const int mark = markFor(c, multiLine);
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

} // namespace outsidetext

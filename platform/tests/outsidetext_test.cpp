/*
 * Tests the outsidetext functions against tables of cases. line and lines mark every control,
 * direction, separator and invisible format character, plus lone surrogates. NUL is dropped, and
 * C0 controls become their control pictures (U+2400 plus the code, DEL becoming U+2421). lines
 * keeps CR, LF and tab, which line turns into pictures. printedLine and printedLines mark only
 * what reorders or controls text. They keep soft hyphens, zero-width spaces, word joiners,
 * direction marks, byte-order marks and tags as typed.
 */
#include "platform/outsidetext.h"

#include <gtest/gtest.h>

namespace {

// One input with its expected result for the one-line form and for the several-line form.
struct MarkCase {
    const char* what;
    QString in;
    QString line;
    QString lines;
};

TEST(OutsideText, MarksControlAndDirectionCharacters)
{
    const QString rlm = QStringLiteral("\u200F");
    const QString mark = QStringLiteral("\uFFFD");
    // For example "a\x01b\x1bc\x7f" gives U+2401, U+241B and U+2421, and zero-width joiners and
    // non-joiners stay, since they shape letters rather than reorder them.
    const MarkCase cases[] = {
        {"plain text stays", QStringLiteral("KYR 3 Typ 250 <A>"), QStringLiteral("KYR 3 Typ 250 <A>"),
         QStringLiteral("KYR 3 Typ 250 <A>")},
        {"NUL is left out", QStringLiteral("KYR") + QChar(0) + QChar(0) + QStringLiteral("3"), QStringLiteral("KYR3"),
         QStringLiteral("KYR3")},
        {"C0 controls become their pictures", QStringLiteral("a\x01" "b\x1b" "c\x7f"),
         QStringLiteral("a\u2401b\u241bc\u2421"), QStringLiteral("a\u2401b\u241bc\u2421")},
        {"line breaks and tabs: marked on one line, kept on several", QStringLiteral("a\r\nb\tc"),
         QStringLiteral("a\u240d\u240ab\u2409c"), QStringLiteral("a\r\nb\tc")},
        {"direction marks, overrides and isolates",
         QStringLiteral("\u202eabc\u202c ") + rlm + QStringLiteral("1\u2067x\u2069\u061c"),
         mark + QStringLiteral("abc") + mark + QStringLiteral(" ") + mark + QStringLiteral("1") + mark + QStringLiteral("x") + mark + mark,
         mark + QStringLiteral("abc") + mark + QStringLiteral(" ") + mark + QStringLiteral("1") + mark + QStringLiteral("x") + mark + mark},
        {"C1 controls, separators and invisible format characters",
         QStringLiteral("a\u0085b\u2028c\u2029d\u200be\ufeff\u00ad"),
         QStringLiteral("a\uFFFDb\uFFFDc\uFFFDd\uFFFDe\uFFFD\uFFFD"),
         QStringLiteral("a\uFFFDb\uFFFDc\uFFFDd\uFFFDe\uFFFD\uFFFD")},
        {"a format character beyond the first plane (a tag) and a lone surrogate",
         QStringLiteral("x") + QString::fromUcs4(U"\U000E0041") + QChar(0xD800) + QStringLiteral("y"),
         QStringLiteral("x\uFFFD\uFFFDy"), QStringLiteral("x\uFFFD\uFFFDy")},
        {"letters beyond the first plane and the joiners stay",
         QString::fromUcs4(U"\U0001F600 \u0645\u200c\u06cc \U0001F468\u200d\U0001F469"),
         QString::fromUcs4(U"\U0001F600 \u0645\u200c\u06cc \U0001F468\u200d\U0001F469"),
         QString::fromUcs4(U"\U0001F600 \u0645\u200c\u06cc \U0001F468\u200d\U0001F469")},
    };
    // Each case checks both forms, so a character's treatment differs between them only where the
    // table says so (line breaks and tabs).
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(outsidetext::line(c.in), c.line);
        EXPECT_EQ(outsidetext::lines(c.in), c.lines);
    }
}

// A printed page marks only what reorders or controls text; what moves nothing prints as typed.
TEST(OutsideText, PrintedTextMarksOnlyWhatReordersOrControlsText)
{
    const QString mark = QStringLiteral("\uFFFD");
    // The printed forms still replace overrides, embeddings, isolates, C1 controls, separators and
    // lone surrogates with U+FFFD, and still drop NUL.
    const MarkCase cases[] = {
        {"overrides, embeddings and isolates", QStringLiteral("a\u202Eb\u202Ac\u202Cd\u2067e\u2069f\u206Ag"),
         QStringLiteral("a\uFFFDb\uFFFDc\uFFFDd\uFFFDe\uFFFDf\uFFFDg"), QStringLiteral("a\uFFFDb\uFFFDc\uFFFDd\uFFFDe\uFFFDf\uFFFDg")},
        {"C0 and C1 controls, separators", QStringLiteral("a\x01" "b\u0085c\u2028d\u2029e") + QChar(0) + QStringLiteral("f\r\n"),
         QStringLiteral("a\u2401b\uFFFDc\uFFFDd\uFFFDef\u240d\u240a"), QStringLiteral("a\u2401b\uFFFDc\uFFFDd\uFFFDef\r\n")},
        {"soft hyphen, zero-width space, word joiner, direction marks, byte-order mark, tag",
         QStringLiteral("Schalt\u00ADan\u200Blage\u2060 \u200E1\u200F\u061C\uFEFF") + QString::fromUcs4(U"\U000E0041"),
         QStringLiteral("Schalt\u00ADan\u200Blage\u2060 \u200E1\u200F\u061C\uFEFF") + QString::fromUcs4(U"\U000E0041"),
         QStringLiteral("Schalt\u00ADan\u200Blage\u2060 \u200E1\u200F\u061C\uFEFF") + QString::fromUcs4(U"\U000E0041")},
        {"a lone surrogate", QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y"), QStringLiteral("x") + mark + QStringLiteral("y"),
         QStringLiteral("x") + mark + QStringLiteral("y")},
    };
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(outsidetext::printedLine(c.in), c.line);
        EXPECT_EQ(outsidetext::printedLines(c.in), c.lines);
    }
}

} // namespace

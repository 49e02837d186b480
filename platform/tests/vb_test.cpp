/*
 * Checks the vb conversion and text helpers against fixed cases. Faults surface as VbError with a
 * number and a description, and most tests inspect those directly. LocaleScope restores the
 * previous default locale when its block ends, so later tests see the locale that was in force
 * before.
 */
#include "platform/vb.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <stdexcept>

using namespace vb;

namespace {
// Runs a block with a default locale and restores the previous one.
struct LocaleScope {
    // Filled with the current default before the constructor body changes it, because members are
    // initialised first; the destructor relies on that order to restore the old locale.
    QLocale previous;
    explicit LocaleScope(const QLocale& l) { QLocale::setDefault(l); }
    ~LocaleScope() { QLocale::setDefault(previous); }
};
} // namespace

TEST(VbRounding, HalvesGoToEven)
{
    struct Case { double in; int out; };
    // Exact halves go to the even neighbour whatever the sign (2.5 → 2, 3.5 → 4, -2.5 → -2). The
    // last two cases sit at the 16-bit edges: 32767.4 rounds into range, and -32768.5 rounds to
    // the even -32768, so both are accepted.
    const Case cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2}, {2.4999, 2}, {2.5001, 3}, {32767.4, 32767}, {-32768.5, -32768}};
    for (const Case& c : cases) {
        EXPECT_EQ(CInt(c.in), c.out) << c.in;
        EXPECT_EQ(CLng(c.in), c.out) << c.in;
    }
}

TEST(VbRounding, OverflowRaisesError6)
{
    // Each value is outside the 16-bit range after rounding: 32767.5 rounds to the even 32768, and
    // NaN and infinity have no integer at all.
    for (double v : {32767.5, -32769.0, 1e10, std::nan(""), std::numeric_limits<double>::infinity()}) {
        try {
            CInt(v);
            FAIL() << "no error for " << v;
        } catch (const VbError& e) {
            EXPECT_EQ(e.number(), 6);
            EXPECT_EQ(e.description(), QStringLiteral("Overflow"));
        }
    }
    // The same 32767.5 fits CLng's range as 32768, while 2147483647.5 rounds to the even
    // 2147483648, one past the 32-bit maximum.
    EXPECT_EQ(CLng(32767.5), 32768);
    EXPECT_THROW(CLng(2147483647.5), VbError);
    // CByte keeps 0 to 255: 255.4 rounds down into range, and 255.5 rounds to the even 256.
    EXPECT_EQ(CByte(255.4), 255);
    EXPECT_THROW(CByte(-1), VbError);
    EXPECT_THROW(CByte(255.5), VbError);

    // Single: the float range, not the double's.
    EXPECT_FLOAT_EQ(CSng(3.4e38), 3.4e38f);
    // 3.5e38 is above the largest float, about 3.40e38, though far inside the double range.
    EXPECT_THROW(CSng(3.5e38), VbError);
    EXPECT_THROW(CSng(-1e39), VbError);
}

TEST(VbVal, WholeNumbersThatDoNotFitAreNothing)
{
    // nullopt means only "out of range": "2147483648" is one past the qint32 maximum and "-32769"
    // is one below the qint16 minimum, while text with no number gives 0.
    EXPECT_EQ(tryWholeVal<qint32>(QStringLiteral("1031")), 1031);
    EXPECT_EQ(tryWholeVal<qint32>(QStringLiteral("2.5")), 2);
    EXPECT_EQ(tryWholeVal<qint32>(QStringLiteral("2147483647")), 2147483647);
    EXPECT_EQ(tryWholeVal<qint32>(QStringLiteral("2147483648")), std::nullopt);
    EXPECT_EQ(tryWholeVal<qint16>(QStringLiteral("-32769")), std::nullopt);
    EXPECT_EQ(tryWholeVal<qint32>(QStringLiteral("&H10000000000000003")), std::nullopt);
    EXPECT_EQ(tryWholeVal<qint32>(QStringLiteral("abc")), 0);
}

TEST(VbVal, ReadsTheLeadingNumber)
{
    struct Case { const char* in; double out; };
    // Val reads the longest leading number. Spaces inside it are skipped ("1 2 3" → 123, "& H1F" →
    // 31), a comma ends it whatever the locale, D works as E ("2D-1" → 0.2), and an exponent with
    // no digits is dropped ("5e" → 5). Four hex digits read as 16-bit signed, so "&HFFFF" → -1.
    const Case cases[] = {
        {"12abc", 12}, {"abc", 0}, {"", 0}, {"  3.75 A", 3.75}, {"-1.5e2x", -150}, {"1,5", 1}, {".5", 0.5},
        {"1 2 3", 123}, {"&H1F", 31}, {"&HFFFF", -1}, {"+7", 7}, {"1.2.3", 1.2}, {"5e", 5},
        {"1.e2", 100}, {"5.", 5}, {"-.5d1", -5}, {"2D-1", 0.2}, {"1e+", 1}, {"- 3", -3}, {"+-3", 0}, {".", 0},
        {"-", 0}, {"0.4000000000000000222", 0.4}, {"7\xb5", 7}, {"& H1F", 31},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Val(QString::fromLatin1(c.in)), c.out) << c.in;
}

// Hex and octal read into a signed 64-bit value and decimals into a double; beyond that range the
// text is an overflow (error 6), never a wrapped or truncated number.
TEST(VbVal, NumbersBeyondTheirRangeAreAnOverflow)
{
    // 2^63 - 1 rounds up to 2^63 as a double, so value comparison cannot separate the largest
    // fitting hex from one past it; the thrown error is what separates them.
    constexpr double kMax64 = static_cast<double>(std::numeric_limits<qint64>::max());
    const std::optional<double> overflow;
    struct Case {
        QString in;
        std::optional<double> out;
    };
    // "&H8000" is -32768 but "&H0FFFF" is 65535, so the 16-bit sign rule applies only to four
    // digits written in all, counting a leading zero.
    const Case cases[] = {
        // Hex: 16 digits fit up to 2^63 - 1; the 17th significant digit never fits.
        {QStringLiteral("&H7FFFFFFFFFFFFFFF"), kMax64},
        {QStringLiteral("&H8000000000000000"), overflow},
        {QStringLiteral("&Hffffffffffffff10"), overflow},
        {QStringLiteral("&H10000000000000003"), overflow},
        {QStringLiteral("&H00000000000000003"), 3},  // leading zeros do not count
        {QStringLiteral("&H0FFFFFFFFFFFFFFF"), 1152921504606846975.0},
        {QStringLiteral("&H7FFFFFFFFFFFFFFFz"), kMax64},
        // Up to four hex digits are 16-bit signed; longer ones are not.
        {QStringLiteral("&H7FFF"), 32767},
        {QStringLiteral("&H8000"), -32768},
        {QStringLiteral("&hffff"), -1},
        {QStringLiteral("&H0FFFF"), 65535},
        {QStringLiteral("&HFFFFFFFF"), 4294967295.0},
        {QStringLiteral("&H"), 0},
        {QStringLiteral("&HG1"), 0},
        // Octal: 21 digits fit up to 2^63 - 1; 22 significant digits never fit.
        {QStringLiteral("&O777777777777777777777"), kMax64},
        {QStringLiteral("&O1000000000000000000000"), overflow},
        {QStringLiteral("&O0777777777777777777777"), kMax64},
        {QStringLiteral("&O17"), 15},
        {QStringLiteral("&O8"), 0},
        // Decimals: beyond the double range is an overflow, below it reads as 0.
        {QStringLiteral("1e308"), 1e308},
        {QStringLiteral("1e309"), overflow},
        {QStringLiteral("-1e999"), overflow},
        {QStringLiteral("1d400"), overflow},
        {QStringLiteral("1e99999999999999999999"), overflow},
        {QString(400, QLatin1Char('9')), overflow},
        {QStringLiteral("1e-400"), 0},
        {QStringLiteral("0.") + QString(400, QLatin1Char('0')) + QStringLiteral("1"), 0},
        {QStringLiteral("1.") + QString(2000, QLatin1Char('0')) + QStringLiteral("1"), 1},
        {QString(2000, QLatin1Char('0')) + QStringLiteral("5e-1"), 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.left(40).toStdString());
        // A value no case produces, so the overflow branch can show that tryVal left its output
        // untouched.
        double tried = -12345;
        if (c.out) {
            EXPECT_DOUBLE_EQ(Val(c.in), *c.out);
            ASSERT_TRUE(tryVal(c.in, &tried));
            EXPECT_DOUBLE_EQ(tried, *c.out);
        } else {
            try {
                const double v = Val(c.in);
                ADD_FAILURE() << "no error, read " << v;
            } catch (const VbError& e) {
                EXPECT_EQ(e.number(), ErrOverflow);
                EXPECT_EQ(e.description(), QStringLiteral("Overflow"));
            }
            // tryVal reports the overflow by returning false instead of throwing.
            EXPECT_FALSE(tryVal(c.in, &tried));
            EXPECT_EQ(tried, -12345) << "untouched";
        }
    }
}

TEST(VbText, ErrorBoxText)
{
    // A line, even 0, is appended after "Zeile:"; without one the text ends with the description.
    EXPECT_EQ(errorText(6, QStringLiteral("Overflow")), QStringLiteral("Error(6): Overflow"));
    EXPECT_EQ(errorText(13, QStringLiteral("Type mismatch"), 0), QStringLiteral("Error(13): Type mismatch Zeile: 0"));
    EXPECT_EQ(errorText(VbError(5, QStringLiteral("x"), 1004)), QStringLiteral("Error(5): x Zeile: 1004"));
}

TEST(VbLocale, NumbersFollowTheLocale)
{
    {
        LocaleScope de(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_EQ(CStr(62.5), QStringLiteral("62,5"));
        EXPECT_DOUBLE_EQ(CDbl(QStringLiteral("62,5")), 62.5);
        EXPECT_EQ(Format(37.9, QStringLiteral("##0.0#")), QStringLiteral("37,9"));
        EXPECT_EQ(SingleToText(0.8f), QStringLiteral("0,8"));
        EXPECT_THROW(CDbl(QStringLiteral("abc")), VbError);
    }
    // CDbl trims spaces around the number but throws on empty text, unlike Val. Str writes a space
    // where a non-negative number's sign would go.
    EXPECT_EQ(CStr(62.5), QStringLiteral("62.5"));
    EXPECT_DOUBLE_EQ(CDbl(QStringLiteral(" 80 ")), 80.0);
    EXPECT_THROW(CDbl(QString()), VbError);
    EXPECT_EQ(Str(5), QStringLiteral(" 5"));
    EXPECT_EQ(Str(-2.5), QStringLiteral("-2.5"));
}

TEST(VbFormat, Patterns)
{
    struct Case { double value; const char* pattern; const char* out; };
    // '0' forces a digit and '#' shows one only when needed, so "##0.0#" keeps one to two decimals
    // (80 → 80.0). Halves round up, not to even: 0.125 → 0.13, and 2.675 → 2.68 although its
    // double lies just below the half.
    const Case cases[] = {
        {37.9, "##0.0#", "37.9"}, {80, "##0.0#", "80.0"}, {62.5, "##0.0#", "62.5"}, {0.125, "##0.0#", "0.13"},
        {1234.567, "##0.0#", "1234.57"}, {0, "##0.0#", "0.0"}, {-3.14159, "##0.0#", "-3.14"},
        {2.675, "##0.0#", "2.68"}, {5, "#0.0", "5.0"}, {0.05, "#0.0", "0.1"}, {7, "000", "007"}, {1234, "000", "1234"},
        {3, "00", "03"}, {12, "0000", "0012"}, {0, "#0", "0"}, {9.5, "#0", "10"}, {-0.001, "#0.0", "0.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(c.value, QString::fromLatin1(c.pattern)), QString::fromLatin1(c.out)) << c.value << " " << c.pattern;
    // '@' takes one character, and the text is aligned right: a shorter text is padded with spaces
    // on the left, and a longer one is kept whole.
    EXPECT_EQ(FormatText(QStringLiteral("5"), QStringLiteral("@@")), QStringLiteral(" 5"));
    EXPECT_EQ(FormatText(QStringLiteral("123"), QStringLiteral("@@")), QStringLiteral("123"));
}

TEST(VbFloat, ShortestSingleText)
{
    // The fewest digits that read back as the same float, so 0.1f gives "0.1" and not its double
    // expansion.
    EXPECT_EQ(SingleToText(0.1f), QStringLiteral("0.1"));
    EXPECT_EQ(SingleToText(62.5f), QStringLiteral("62.5"));
    EXPECT_EQ(SingleToText(1.0f / 3.0f), QStringLiteral("0.3333333"));
    EXPECT_EQ(SingleToText(160.0f), QStringLiteral("160"));
    EXPECT_EQ(SingleToText(1234567.0f), QStringLiteral("1234567"));
    EXPECT_EQ(SingleToText(0.0001f), QStringLiteral("0.0001"));
}

TEST(VbDate, IsDate)
{
    EXPECT_TRUE(IsDate(QStringLiteral("2026-12-13")));
    EXPECT_TRUE(IsDate(QStringLiteral("13.12.2026")));
    EXPECT_TRUE(IsDate(QStringLiteral("12:30:00")));
    EXPECT_FALSE(IsDate(QStringLiteral("")));
    EXPECT_FALSE(IsDate(QStringLiteral("hello")));
    EXPECT_FALSE(IsDate(QStringLiteral("2026-13-45")));
    EXPECT_EQ(CDate(QStringLiteral("2026-12-13")).date(), QDate(2026, 12, 13));
    EXPECT_THROW(CDate(QStringLiteral("x")), VbError);
}

TEST(VbBool, TrueIsMinusOne)
{
    // True converts to -1, and any nonzero value reads back as true.
    EXPECT_EQ(BoolToVb(true), -1);
    EXPECT_EQ(BoolToVb(false), 0);
    EXPECT_TRUE(VbToBool(-1));
    EXPECT_TRUE(VbToBool(1));
    EXPECT_FALSE(VbToBool(0));
}

TEST(VbErrorReport, MapsEachFaultToItsNumber)
{
    // A standard exception maps to 51 with its what() text and line -1; a fault with no exception
    // object gives 51 with a fixed text.
    const vb::ErrorReport vbError = vb::errorReport(vb::VbError(13, QStringLiteral("Type mismatch"), 7));
    EXPECT_EQ(vbError.number, 13);
    EXPECT_EQ(vbError.description, QStringLiteral("Type mismatch"));
    EXPECT_EQ(vbError.line, 7);
    const vb::ErrorReport other = vb::errorReport(std::out_of_range("index 9"));
    EXPECT_EQ(other.number, 51);
    EXPECT_EQ(other.description, QStringLiteral("index 9"));
    EXPECT_EQ(other.line, -1);
    const vb::ErrorReport unknown = vb::unknownErrorReport();
    EXPECT_EQ(unknown.number, 51);
    EXPECT_EQ(unknown.description, QStringLiteral("Internal error"));
}

// Dates, times and numbers everywhere the program writes them, for a table of system locales and
// program languages: numbers and numeric dates in the form of the user's region, month names in
// the program's language, four-digit years, and dates that cannot be misread where the system
// gives no region.

#include "app/device_window/logsettings.h"
#include "app/device_window/logwindows.h"
#include "app/frame/dialogcommon.h"
#include "app/frame/pageprinter.h"
#include "app/frame/userdate.h"
#include "interfaces/devicelookup.h"
#include "main_control/pageformat.h"
#include "platform/regionalforms.h"
#include "platform/vb.h"

#include <QLocale>
#include <QScopeGuard>
#include <gtest/gtest.h>

namespace {

struct Case {
    const char* system;     // the system's locale
    qint32 languageId;      // the program's language
    const char* date;       // 4 March 2026, numeric
    const char* longDate;   // 4 March 2026 with the month's name
    const char* time;       // 05:06:07
    const char* decimal;    // 0.8
    const char* pattern;    // the numeric date's pattern, for today's date
};

// Expected texts written out by hand; "C" has no region: the language's conventions and ISO 8601.
const Case kCases[] = {
    {"de_DE", 1031, "04.03.2026", "Mittwoch, 4. März 2026", "05:06:07", "0,8", "dd.MM.yyyy"},
    {"de_DE", 1033, "04.03.2026", "Wednesday, 4. March 2026", "05:06:07", "0,8", "dd.MM.yyyy"},
    {"en_GB", 1031, "04/03/2026", "Mittwoch, 4 März 2026", "05:06:07", "0.8", "dd/MM/yyyy"},
    {"en_GB", 1033, "04/03/2026", "Wednesday, 4 March 2026", "05:06:07", "0.8", "dd/MM/yyyy"},
    {"en_US", 1031, "3/4/2026", "Mittwoch, März 4, 2026", "5:06:07 AM", "0.8", "M/d/yyyy"},
    {"en_US", 1033, "3/4/2026", "Wednesday, March 4, 2026", "5:06:07 AM", "0.8", "M/d/yyyy"},
    {"C", 1031, "2026-03-04", "Mittwoch, 4. März 2026", "05:06:07", "0,8", "yyyy-MM-dd"},
    {"C", 1033, "2026-03-04", "Wednesday, March 4, 2026", "5:06:07 AM", "0.8", "yyyy-MM-dd"},
};

// Qt writes a narrow no-break space before AM/PM in some versions.
QString plain(QString text)
{
    text.replace(QChar(0x202f), QLatin1Char(' '));
    text.replace(QChar(0x00a0), QLatin1Char(' '));
    return text;
}

} // namespace

TEST(RegionalForms, PagesPrintLogsAndExportFollowTheRegionAndNameInTheLanguage)
{
    const QLocale before;
    const auto restore = qScopeGuard([&] {
        regional::SetSystem(QLocale(QLocale::English, QLocale::UnitedStates));
        QLocale::setDefault(before);
    });
    const QDate date(2026, 3, 4);
    const QTime time(5, 6, 7);
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.system) + " " + std::to_string(c.languageId));
        const QLocale system{QLatin1String(c.system)};
        regional::SetSystem(system);
        regional::Select(LanguageOfId(c.languageId));
        const QString numeric = QLatin1String(c.date);
        const QString decimal = QLatin1String(c.decimal);

        // Pages: the Ixo clock and the lamp panel's time line, the diagnosis dates, the
        // identification page's long date and time, a setting and a current.
        EXPECT_EQ(plain(pageformat::clockLine(QStringLiteral("2026-03-04"), QStringLiteral("05:06:07"))),
                  QLatin1String(c.time) + QStringLiteral("   ") + numeric);
        EXPECT_EQ(pageformat::shortDate(date), numeric);
        EXPECT_EQ(pageformat::longDate(date), QString::fromUtf8(c.longDate));
        EXPECT_EQ(plain(pageformat::longTime(time)), QLatin1String(c.time));
        EXPECT_EQ(ShownValue(QStringLiteral("0.8")), decimal);
        EXPECT_EQ(vb::Format(90.909, QStringLiteral("##0.0#")), QStringLiteral("90") + decimal.at(1) + QStringLiteral("91"));

        // The print: its dates and its header's.
        EXPECT_EQ(UserDateText(date), numeric);
        EXPECT_EQ(PagePrinter::HeaderDate(), QDate::currentDate().toString(QLatin1String(c.pattern)));

        // The logs: the setting cells of the event log and the logging windows' period.
        EXPECT_EQ(logsettings::SettingCell(0.8f, QStringLiteral("\t")), decimal);
        EXPECT_EQ(logwindows::DateText(date), numeric);
        EXPECT_EQ(plain(logwindows::TimeText(time)), QLatin1String(c.time));

        // The export writes its numbers through the same conversion.
        EXPECT_EQ(vb::CStr(0.8), decimal);

        // What the program wrote reads back.
        EXPECT_EQ(vb::CDate(numeric).date(), date);
        EXPECT_EQ(vb::CDate(pageformat::longDate(date)).date(), date);
        EXPECT_EQ(vb::CDate(pageformat::longTime(time)).time(), time);
    }
}

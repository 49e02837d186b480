/*
 * Keeps two locales and formats and reads dates and times with them. One locale is installed as
 * Qt's default and gives numbers and date and time patterns; the other gives the language that
 * month and day names are written in. Select derives both from a language and the system locale,
 * and SetSystem replaces the system locale it starts from. The other functions use the shared
 * state only while the default locale still equals the numbers locale that Select installed;
 * otherwise they fall back to the current default.
 */
#include "platform/regionalforms.h"

#include <QRegularExpression>

namespace regional {

namespace {

// selected is set once Select has run, and systemSet once SetSystem has given a locale to use
// instead of QLocale::system(). numbers is the locale Select made the default, names is the
// language's locale, and region tells whether the system locale has a real language.
struct Forms {
    bool selected = false;
    bool systemSet = false;
    QLocale system;
    QLocale numbers;
    QLocale names;
    bool region = true;
};

Forms& forms()
{
    static Forms f;
    return f;
}

// The choice of the last Select() holds while nothing else has set the default locale since.
bool selectionHolds()
{
    return forms().selected && QLocale() == forms().numbers;
}

bool isRegion(const QLocale& locale)
{
    return locale.language() != QLocale::C && locale.language() != QLocale::AnyLanguage;
}

// Every year of a pattern in four digits ("yy" and "y" alike).
QString fourDigitYears(QString format)
{
    static const QRegularExpression years(QStringLiteral("y+"));
    format.replace(years, QStringLiteral("yyyy"));
    return format;
}

} // namespace

void Select(QLocale::Language language, const QLocale& system)
{
    Forms& f = forms();
    f.selected = true;
    f.region = isRegion(system);
    // Without a language of its own, the system's language and territory are used, or English when
    // there is no region. A German/Germany system gives German names; a C system gives English.
    const QLocale spoken = language == QLocale::AnyLanguage || language == QLocale::C
                               ? (f.region ? QLocale(system.language(), system.territory()) : QLocale(QLocale::English))
                               : QLocale(language);
    f.names = spoken;
    f.numbers = f.region ? system : spoken;
    QLocale::setDefault(f.numbers);
}

void Select(QLocale::Language language)
{
    Select(language, forms().systemSet ? forms().system : QLocale::system());
}

void SetSystem(const QLocale& system)
{
    forms().systemSet = true;
    forms().system = system;
}

QLocale numbers()
{
    return QLocale();
}

QLocale names()
{
    return selectionHolds() ? forms().names : QLocale();
}

bool hasRegion()
{
    return selectionHolds() ? forms().region : isRegion(QLocale());
}

QString shortDateFormat()
{
    if (!hasRegion())
        return QStringLiteral("yyyy-MM-dd");
    return fourDigitYears(numbers().dateFormat(QLocale::ShortFormat));
}

QString longDateFormat()
{
    // The region's order of day, month and year; without a region the language's, which names
    // the month as well.
    return fourDigitYears((hasRegion() ? numbers() : names()).dateFormat(QLocale::LongFormat));
}

QString longTimeFormat()
{
    QString format = numbers().timeFormat(QLocale::LongFormat);
    // Drops the time-zone letter and the blank it leaves: "HH:mm:ss t" becomes "HH:mm:ss".
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

QString shortTimeFormat()
{
    QString format = numbers().timeFormat(QLocale::ShortFormat);
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

QString shortDate(const QDate& date)
{
    return names().toString(date, shortDateFormat());
}

QString longDate(const QDate& date)
{
    return names().toString(date, longDateFormat());
}

QString longTime(const QTime& time)
{
    return names().toString(time, longTimeFormat());
}

QString shortTime(const QTime& time)
{
    return names().toString(time, shortTimeFormat());
}

QString dateTime(const QDateTime& moment)
{
    return shortDate(moment.date()) + QLatin1Char(' ') + longTime(moment.time());
}

QDate readDate(const QString& text)
{
    const QString t = text.trimmed();
    // The short pattern is tried first, then the long one, then the ISO form yyyy-MM-dd.
    QDate d = names().toDate(t, shortDateFormat());
    if (!d.isValid())
        d = names().toDate(t, longDateFormat());
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    // A year of fewer than four digits is no year of these forms ("3/4/26" is not the year 26).
    return d.isValid() && d.year() >= 1000 ? d : QDate();
}

QTime readTime(const QString& text)
{
    const QString t = text.trimmed();
    QTime time = names().toTime(t, longTimeFormat());
    if (!time.isValid())
        time = names().toTime(t, shortTimeFormat());
    if (!time.isValid())
        time = QTime::fromString(t, QStringLiteral("HH:mm:ss"));
    return time;
}

} // namespace regional

/*
 * Keeps the two log writers' settings in two subkeys, LogCurrents and LogEvents, under the
 * program's key in HKEY_CURRENT_USER. It also sets the writers' column titles from the language
 * texts and builds the device header block and the setting cells written into the logs.
 * LoadLogSettings first gives each writer its first-start values, then overrides each one only
 * where a stored value exists, so missing values keep those defaults. SaveLogSettings writes the
 * same value names back. kWindowNames pairs the twelve start/stop window parts with setters on
 * load and with getters on save.
 */
#include "app/device_window/logsettings.h"

#include "app/device_window/device_windowlog.h"
#include "app/frame/basregistry.h"
#include "log_writers/logcurrentfile.h"
#include "log_writers/logeventfile.h"
#include "platform/registry.h"
#include "platform/vb.h"

#include <QDir>
#include <QLocale>
#include <QStandardPaths>
#include <optional>

namespace logsettings {

namespace {

const QString kEvents = QStringLiteral("LogEvents");
// The line limit both writers get before any stored MaxLines is read.
constexpr int32_t kDefaultMaxLines = 10000;
const QString kCurrents = QStringLiteral("LogCurrents");

// One subkey: every value read as text, numbers as the nearest whole number of their leading
// number; a value that is not stored reads as nothing.
class Subkey {
public:
    // The subkey path is the program key, a backslash and the subkey name, for example
    // programKey\LogCurrents.
    Subkey(const QString& programKey, const QString& name)
        : m_key(programKey + QLatin1Char('\\') + name)
    {
    }

    // First asks the store whether the value exists, so a value that is not stored reads as
    // nullopt. A stored value, even an empty text, is returned through ReadRegValue.
    std::optional<QString> text(const QString& name) const
    {
        if (!RegistryStore::instance().readValue(HKEY_CURRENT_USER_IDX, m_key, name))
            return std::nullopt;
        return ReadRegValue(HKEY_CURRENT_USER_IDX, m_key, name);
    }
    // Nullopt when the value is not stored, or when vb::tryWholeVal finds no int32_t in its text.
    // The second case logs a warning, and the caller's setter is not called, so the writer keeps
    // its current value.
    std::optional<int32_t> number(const QString& name) const
    {
        const std::optional<QString> t = text(name);
        if (!t)
            return std::nullopt;
        const std::optional<int32_t> n = vb::tryWholeVal<int32_t>(*t);
        if (!n)
            qCWarning(lcDeviceWindow) << "log setting out of range, default kept:" << m_key << name << *t;
        return n;
    }
    // Applies a stored value through the setter; a missing one leaves the default.
    template <typename Setter>
    void readText(const QString& name, Setter set) const
    {
        if (const auto t = text(name))
            set(*t);
    }
    template <typename Setter>
    void readNumber(const QString& name, Setter set) const
    {
        if (const auto n = number(name))
            set(*n);
    }

    void writeText(const QString& name, const QString& value) const
    {
        WriteRegString(HKEY_CURRENT_USER_IDX, m_key, name, value);
    }
    // Stores the number as decimal text. writeDWord stores a DWORD. Both forms are read back as
    // text through number().
    void writeDecimal(const QString& name, int32_t value) const { writeText(name, QString::number(value)); }
    void writeDWord(const QString& name, int32_t value) const
    {
        WriteRegDWord(HKEY_CURRENT_USER_IDX, m_key, name, value);
    }

private:
    QString m_key;
};

// The order is start year to second, then stop year to second. The curWindow and evWindow tables
// in Load and Save pair entries by index with this list, so reordering one list without the others
// mixes up the fields.
const char* const kWindowNames[12] = {"StartDateYear", "StartDateMonth", "StartDateDay", "StartTimeHour",
                                      "StartTimeMinute", "StartTimeSecond", "StopDateYear", "StopDateMonth",
                                      "StopDateDay", "StopTimeHour", "StopTimeMinute", "StopTimeSecond"};

}  // namespace

// Uses the Documents folder when it is known and exists, otherwise the home folder. The path is
// returned with native separators.
QString DefaultLogFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    return QDir::toNativeSeparators(folder);
}

void LoadLogSettings(const QString& programKey, LogEventFile& e, LogCurrentFile& c)
{
    // Wraps a setter so that a stored filename that is empty or only whitespace is ignored and the
    // default pattern stays.
    const auto usableName = [](auto set) {
        return [set](const QString& v) {
            if (!v.trimmed().isEmpty())
                set(v);
        };
    };
    // Wraps a setter so that a blank stored folder becomes DefaultLogFolder() instead of being
    // applied as it is.
    const auto usableFolder = [](auto set) {
        return [set](const QString& v) { set(v.trimmed().isEmpty() ? DefaultLogFolder() : v); };
    };

    // First-start values: the forms the settings panels offer, so panel and writer agree.
    c.setFilename(QStringLiteral("KyrCurrents_<date>_<time>.csv"));
    // Defaults are set before the registry is read, because each read only overrides a value it
    // finds.
    c.setMaxLines(kDefaultMaxLines);
    e.setFilename(QStringLiteral("KyrEvents_<date>_<time>.csv"));
    e.setlMaxLines(kDefaultMaxLines);

    const Subkey cur(programKey, kCurrents);
    // Set before the Filepath read, so a missing Filepath still leaves a usable folder.
    c.setPath(DefaultLogFolder());
    cur.readText(QStringLiteral("Filename"), usableName([&](const QString& v) { c.setFilename(v); }));
    cur.readText(QStringLiteral("Filepath"), usableFolder([&](const QString& v) { c.setPath(v); }));
    cur.readText(QStringLiteral("Comment"), [&](const QString& v) { c.setComment(v); });
    cur.readText(QStringLiteral("Separator"), [&](const QString& v) { c.setSeparator(v); });
    // A stored interval below 1 is skipped. For example, a stored "0" leaves the writer's interval
    // unchanged.
    cur.readNumber(QStringLiteral("Abtastrate"), [&](int32_t v) {
        if (v >= 1)
            c.setIntervall(v);
    });
    cur.readNumber(QStringLiteral("MaxLines"), [&](int32_t v) { c.setMaxLines(v); });
    cur.readNumber(QStringLiteral("DateSplit"), [&](int32_t v) { c.setDateSplitt(v); });
    cur.readNumber(QStringLiteral("DirectRecord"), [&](int32_t v) { c.setDirectRecord(v); });
    cur.readNumber(QStringLiteral("Header"), [&](int32_t v) { c.setHeader(v); });
    cur.readNumber(QStringLiteral("Headline"), [&](int32_t v) { c.setHeadline(v); });
    cur.readNumber(QStringLiteral("Log123"), [&](int32_t v) { c.setLogI123(v); });
    cur.readNumber(QStringLiteral("LogIdn"), [&](int32_t v) { c.setLogIDN(v); });
    cur.readNumber(QStringLiteral("LogIn"), [&](int32_t v) { c.setLogIN(v); });
    cur.readNumber(QStringLiteral("LogRel"), [&](int32_t v) { c.setLogRelativeValues(v); });
    // A member-function table in kWindowNames order. Entry i receives the value stored under
    // kWindowNames[i].
    void (LogCurrentFile::*const curWindow[12])(int32_t) = {
        &LogCurrentFile::setStartYear, &LogCurrentFile::setStartMonth,  &LogCurrentFile::setStartDay,
        &LogCurrentFile::setStartHour, &LogCurrentFile::setStartMinute, &LogCurrentFile::setStartSecond,
        &LogCurrentFile::setStopYear,  &LogCurrentFile::setStopMonth,   &LogCurrentFile::setStopDay,
        &LogCurrentFile::setStopHour,  &LogCurrentFile::setStopMinute,  &LogCurrentFile::setStopSecond};
    for (int i = 0; i < 12; ++i)
        cur.readNumber(QLatin1String(kWindowNames[i]), [&](int32_t v) { (c.*curWindow[i])(v); });

    // The event writer has no Abtastrate. TimerRecord and the event-type flags take its place.
    const Subkey ev(programKey, kEvents);
    e.setPath(DefaultLogFolder());
    ev.readText(QStringLiteral("Filename"), usableName([&](const QString& v) { e.setFilename(v); }));
    ev.readText(QStringLiteral("Filepath"), usableFolder([&](const QString& v) { e.setPath(v); }));
    ev.readText(QStringLiteral("Comment"), [&](const QString& v) { e.setsComment(v); });
    ev.readText(QStringLiteral("Separator"), [&](const QString& v) { e.setSeparator(v); });
    ev.readNumber(QStringLiteral("MaxLines"), [&](int32_t v) { e.setlMaxLines(v); });
    ev.readNumber(QStringLiteral("DateSplit"), [&](int32_t v) { e.setbDateSplit(v); });
    ev.readNumber(QStringLiteral("TimerRecord"), [&](int32_t v) { e.setbTimerMode(v); });
    ev.readNumber(QStringLiteral("Header"), [&](int32_t v) { e.setbHeader(v); });
    ev.readNumber(QStringLiteral("Headline"), [&](int32_t v) { e.setbHeadline(v); });
    ev.readNumber(QStringLiteral("LogCommState"), [&](int32_t v) { e.setbLogCommState(v); });
    ev.readNumber(QStringLiteral("LogLoadwarning"), [&](int32_t v) { e.setbLogLoadwarning(v); });
    ev.readNumber(QStringLiteral("LogOverload1"), [&](int32_t v) { e.setbLogOverload1(v); });
    ev.readNumber(QStringLiteral("LogOverload2"), [&](int32_t v) { e.setbLogOverload2(v); });
    ev.readNumber(QStringLiteral("LogAsym"), [&](int32_t v) { e.setbLogAsym(v); });
    ev.readNumber(QStringLiteral("LogParamChange"), [&](int32_t v) { e.setbLogParamChange(v); });
    ev.readNumber(QStringLiteral("LogPhaseState"), [&](int32_t v) { e.setbLogPhaseState(v); });
    ev.readNumber(QStringLiteral("LogTrip"), [&](int32_t v) { e.setbLogTrip(v); });
    void (LogEventFile::*const evWindow[12])(int32_t) = {
        &LogEventFile::setlStartYear, &LogEventFile::setlStartMonth,  &LogEventFile::setlStartDay,
        &LogEventFile::setlStartHour, &LogEventFile::setlStartMinute, &LogEventFile::setlStartSecond,
        &LogEventFile::setlStopYear,  &LogEventFile::setlStopMonth,   &LogEventFile::setlStopDay,
        &LogEventFile::setlStopHour,  &LogEventFile::setlStopMinute,  &LogEventFile::setlStopSecond};
    for (int i = 0; i < 12; ++i)
        ev.readNumber(QLatin1String(kWindowNames[i]), [&](int32_t v) { (e.*evWindow[i])(v); });
}

// Writes every value on each call and overwrites what is stored. Abtastrate and MaxLines are
// stored as decimal text, and the flags and window parts as DWORDs.
void SaveLogSettings(const QString& programKey, const LogEventFile& e, const LogCurrentFile& c)
{
    const Subkey cur(programKey, kCurrents);
    cur.writeText(QStringLiteral("Filename"), c.Filename());
    cur.writeText(QStringLiteral("Filepath"), c.Path());
    cur.writeText(QStringLiteral("Separator"), c.Separator());
    cur.writeText(QStringLiteral("Comment"), c.Comment());
    cur.writeDecimal(QStringLiteral("Abtastrate"), c.Intervall());
    cur.writeDecimal(QStringLiteral("MaxLines"), c.MaxLines());
    cur.writeDWord(QStringLiteral("DateSplit"), c.DateSplitt());
    cur.writeDWord(QStringLiteral("DirectRecord"), c.DirectRecord());
    cur.writeDWord(QStringLiteral("Header"), c.Header());
    cur.writeDWord(QStringLiteral("Headline"), c.Headline());
    cur.writeDWord(QStringLiteral("Log123"), c.LogI123());
    cur.writeDWord(QStringLiteral("LogIdn"), c.LogIDN());
    cur.writeDWord(QStringLiteral("LogIn"), c.LogIN());
    cur.writeDWord(QStringLiteral("LogRel"), c.LogRelativeValues());
    // Collected in kWindowNames order, so each name gets its matching getter's value.
    const int32_t curWindow[12] = {c.StartYear(), c.StartMonth(),  c.StartDay(),  c.StartHour(),
                                   c.StartMinute(), c.StartSecond(), c.StopYear(),  c.StopMonth(),
                                   c.StopDay(),   c.StopHour(),    c.StopMinute(), c.StopSecond()};
    for (int i = 0; i < 12; ++i)
        cur.writeDWord(QLatin1String(kWindowNames[i]), curWindow[i]);

    const Subkey ev(programKey, kEvents);
    ev.writeText(QStringLiteral("Filename"), e.Filename());
    ev.writeText(QStringLiteral("Filepath"), e.Path());
    ev.writeText(QStringLiteral("Comment"), e.sComment());
    ev.writeText(QStringLiteral("Separator"), e.Separator());
    ev.writeDecimal(QStringLiteral("MaxLines"), e.lMaxLines());
    ev.writeDWord(QStringLiteral("DateSplit"), e.bDateSplit());
    ev.writeDWord(QStringLiteral("TimerRecord"), e.bTimerMode());
    ev.writeDWord(QStringLiteral("Header"), e.bHeader());
    ev.writeDWord(QStringLiteral("Headline"), e.bHeadline());
    ev.writeDWord(QStringLiteral("LogCommState"), e.bLogCommState());
    ev.writeDWord(QStringLiteral("LogLoadwarning"), e.bLogLoadwarning());
    ev.writeDWord(QStringLiteral("LogOverload1"), e.bLogOverload1());
    ev.writeDWord(QStringLiteral("LogOverload2"), e.bLogOverload2());
    ev.writeDWord(QStringLiteral("LogAsym"), e.bLogAsym());
    ev.writeDWord(QStringLiteral("LogParamChange"), e.bLogParamChange());
    ev.writeDWord(QStringLiteral("LogPhaseState"), e.bLogPhaseState());
    ev.writeDWord(QStringLiteral("LogTrip"), e.bLogTrip());
    const int32_t evWindow[12] = {e.lStartYear(), e.lStartMonth(),  e.lStartDay(),  e.lStartHour(),
                                  e.lStartMinute(), e.lStartSecond(), e.lStopYear(),  e.lStopMonth(),
                                  e.lStopDay(),   e.lStopHour(),    e.lStopMinute(), e.lStopSecond()};
    for (int i = 0; i < 12; ++i)
        ev.writeDWord(QLatin1String(kWindowNames[i]), evWindow[i]);
}

// All titles are texts of the ProtocolFile section. The current writer takes numbers 1 to 14 plus
// 51 and 52 for true and false. The event writer shares 1 to 3 and takes 15 to 50 elsewhere, while
// logfeeds uses 45 and 46 for the I2T cell.
void SetLogColumnTexts(const TextFn& text, LogEventFile& e, LogCurrentFile& c)
{
    const QString s = QStringLiteral("ProtocolFile");
    const auto t = [&](int n) { return text(n, s); };
    c.setsNR(t(1));
    c.setsDate(t(2));
    c.setsTime(t(3));
    c.setsL1Abs(t(4));
    c.setsL2Abs(t(5));
    c.setsL3Abs(t(6));
    c.setsLINAbs(t(7));
    c.setsLIDNAbs(t(8));
    c.setsL1Rel(t(9));
    c.setsL2Rel(t(10));
    c.setsL3Rel(t(11));
    c.setsLINRel(t(12));
    c.setsLIDNRel(t(13));
    c.setsValid(t(14));
    c.setsTrue(t(51));
    c.setsFalse(t(52));

    e.setsNR(t(1));
    e.setsDate(t(2));
    e.setsTime(t(3));
    e.setsHTrip(t(15));
    e.setsHOverload2(t(16));
    e.setsHOverload1(t(17));
    e.setsHLoadwarning(t(18));
    e.setsAsym(t(19));
    e.setsTripIr(t(20));
    e.setsTripIi(t(21));
    e.setsTripIsd(t(22));
    e.setsTripIdn(t(23));
    e.setsTripTemp(t(24));
    e.setsTripComm(t(25));
    e.setsTripMotor(t(26));
    e.setsP1(t(27));
    e.setsP2(t(28));
    e.setsP3(t(29));
    e.setsP4(t(30));
    e.setsIR(t(31));
    e.setsII(t(32));
    e.setsTR(t(33));
    e.setsISD(t(34));
    e.setsTSD(t(35));
    e.setsIDN(t(36));
    e.setsTVDN(t(37));
    e.setsI2T(t(38));
    e.setsCommTP(t(39));
    // These three column titles are set empty instead of taken from a text.
    e.setsSWPos(QString());
    e.setsCommIxo(QString());
    e.setsCommDP(QString());
    e.setsTrip(t(40));
    e.setsOverload2(t(41));
    e.setsOverload1(t(42));
    e.setsLoadwarning(t(43));
    e.setsOK(t(44));
    e.setsTrue(t(47));
    e.setsFalse(t(48));
    e.setsCommConnect(t(49));
    e.setsCommDisconnect(t(50));
}

// Empty when the device has no module name (strBaugruppe) or no data have been received yet.
QString GetHeaderText(const QString& separator, const DeviceDataType& d, bool dataPresent, const TextFn& text)
{
    if (d.strBaugruppe.isEmpty() || !dataPresent)
        return QString();
    QString sep = separator;
    // Only when the separator contains a semicolon or a comma are its trailing spaces dropped. For
    // example, "; " becomes ";", while a tab separator stays as it is.
    if (sep.contains(QLatin1Char(';')) || sep.contains(QLatin1Char(','))) {
        while (sep.endsWith(QLatin1Char(' ')))
            sep.chop(1);
    }
    const QString s = QStringLiteral("KyrIxoControl");
    const auto t = [&](int n) { return text(n, s); };

    // The character after the first colon of text 1 is replaced by the separator. For example,
    // "Name: X" with separator ";" becomes "Name:;X". Nothing changes when there is no colon or
    // the colon is the last character.
    QString out = t(1);
    const int colon = out.indexOf(QLatin1Char(':'));
    if (colon >= 0 && colon + 1 < out.size())
        out = out.left(colon + 1) + sep + out.mid(colon + 2);
    // Each header line is a newline, the label, the separator and the value.
    const auto line = [&](const QString& label, const QString& value) {
        out += QLatin1Char('\n') + label + sep + value;
    };
    line(t(63), d.strBaugruppe);
    // Text 103 plus the numeric device type. Type "2" gives text 105, and a type that is not a
    // whole int16_t number counts as 0, which gives text 103.
    line(t(56), t(103 + vb::tryWholeVal<int16_t>(d.strGeraetetyp).value_or(0)));
    line(t(57), d.strGeraet);
    line(t(58), QString::number(d.Iu) + QStringLiteral(" A"));
    line(t(9), QString::number(d.Polzahl));
    line(t(59), d.strNullstrom);
    line(t(60), QString::number(d.Seriennummer));
    line(t(66), QStringLiteral("V") + d.VersionLS_SW);
    // A module line is added only for a ModulTyp other than "0". Code "1" shows text 13, and any
    // other code is written as it is.
    if (d.ModulTyp != QLatin1String("0")) {
        out += QLatin1Char('\n') + t(274) + QLatin1Char(' ') + t(63) + sep +
               (d.ModulTyp == QLatin1String("1") ? t(13) : d.ModulTyp);
    }
    return out;
}

// Formats the value with vb::SingleToText. When the separator contains the locale's decimal mark,
// that mark in the text is replaced by "." (or by "," when the separator also holds a "."). For
// example, with mark "," and separator ";," the text "1,5" becomes "1.5".
QString SettingCell(float value, const QString& separator)
{
    const QLocale locale;
    const QString mark = locale.decimalPoint();
    QString text = vb::SingleToText(value);
    if (!separator.contains(mark))
        return text;
    const QString other = separator.contains(QLatin1Char('.')) ? QStringLiteral(",") : QStringLiteral(".");
    text.replace(mark, other);
    return text;
}

}  // namespace logsettings

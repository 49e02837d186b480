#include "app/device_window/logfeeds.h"

#include "app/device_window/device_windowlog.h"
#include "breaker_data/isdtrip.h"
#include "log_writers/logcurrentfile.h"
#include "log_writers/logeventfile.h"
#include "platform/vb.h"

namespace logfeeds {

namespace {

int32_t flag(bool b)
{
    return b ? 1 : 0;
}

// Whole amperes or percent, halves to the even neighbour; a value beyond 32 bits (a broken
// record) counts as 0 rather than stopping the feed.
int32_t whole(float v)
{
    const double r = vb::roundHalfEven(static_cast<double>(v));
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        return 0;
    return static_cast<int32_t>(r);
}

std::array<int32_t, 4> phaseFlags(const QString& code)
{
    return {flag(code == QLatin1String("0")), flag(code == QLatin1String("1")), flag(code == QLatin1String("2")),
            flag(code == QLatin1String("3"))};
}

// The text of a Tr setting of 0 (off) and of the I2t setting's state.
QString trOffText(const logsettings::TextFn& text)
{
    return text(112, QStringLiteral("KyrIxoControl"));
}

QString i2tText(bool on, const logsettings::TextFn& text)
{
    return text(on ? 46 : 45, QStringLiteral("ProtocolFile"));
}

// The event log's setting columns, each named by its setting; the I2T column follows them.
constexpr std::array<Setting, kSettingCount> kLogColumns{Setting::Ir,  Setting::Ii,  Setting::Tr,  Setting::Isd,
                                                         Setting::Tsd, Setting::Idn, Setting::Tvdn};
constexpr size_t kI2tColumn = kSettingCount;

// The cell of setting `s` at `value` (a current as a multiple, a time as a whole number).
QString settingCell(Setting s, float value, const QString& separator, const QString& trOff)
{
    if (isCurrentSetting(s))
        return logsettings::SettingCell(value, separator);
    const int whole = int(value);
    return s == Setting::Tr && whole == 0 ? trOff : QString::number(whole);
}

// The setting cells Ir, Ii, Tr, Isd, Tsd, Idn, Tvdn, I2T from the settings home's facts: a
// setting not available (not offered, not reported, outside its list) has no value to log and
// its cell stays empty, as does the I2T cell of a breaker without I2t or while no device's
// settings are held.
std::array<QString, 8> settingCells(const FeedInput& in, const QString& separator, const QString& trOff,
                                    const QString& i2t)
{
    std::array<QString, 8> params;
    for (size_t column = 0; column < kI2tColumn; ++column) {
        const Setting s = kLogColumns[column];
        const SettingFact& fact = in.settings.facts[size_t(settingIndex(s))];
        if (fact.available())
            params[column] = settingCell(s, fact.value, separator, trOff);
    }
    if (in.settings.i2tAvailable())
        params[kI2tColumn] = i2t;
    return params;
}

// The state without the setting cells: the link, the phases, the trip reasons and the warnings.
EventState statusState(const FeedInput& in)
{
    EventState s;
    // Communicating while the unit answers (its cycles taken, or the cycles of a change of mode or
    // page the program asked for): a unit whose next answer is overdue is disconnected, whether
    // the link restarted meanwhile or not, and a restart it recovers from before then is no
    // disconnection.
    s.comState = (in.communicationRunning && in.dataPresent && in.unitAnswers) ? -1 : 0;
    const StatusValType& st = in.values.Status_Val;
    const bool fourPoles = in.device.Polzahl == 4;
    s.phases[0] = phaseFlags(st.Phase1);
    s.phases[1] = phaseFlags(st.Phase2);
    s.phases[2] = phaseFlags(st.Phase3);
    s.phases[3] = fourPoles ? phaseFlags(st.Phase4) : std::array<int32_t, 4>{};
    const QLatin1String tripped("4");
    s.phaseTrip = {flag(st.Phase1 == tripped), flag(st.Phase2 == tripped), flag(st.Phase3 == tripped),
                   flag(fourPoles && st.Phase4 == tripped)};
    // The motor-protection column carries the hardware error; no trip-error source exists. A trip
    // by Isd shows as the pages show it, whether I2t was on or not.
    s.tripReason = {flag(st.bIi), flag(isdTripShown(st, in.settings.i2t).isd), flag(st.bIr), flag(st.bIdn), flag(st.HSel),
                    flag(st.Com), flag(st.Temp), 0,            flag(st.HWErr)};
    s.warning = {flag(st.Lastwng), flag(st.Ueberl1), flag(st.Ueberl2), flag(st.Unsymm), 0, 0};
    return s;
}

}  // namespace

EventState BuildEventState(const FeedInput& in, const QString& separator, const logsettings::TextFn& text)
{
    EventState s = statusState(in);
    s.params = settingCells(in, separator, trOffText(text), i2tText(in.settings.i2t, text));
    return s;
}

EventState EventFeed::build(const FeedInput& in, const QString& separator, const logsettings::TextFn& text)
{
    SettingsKey key{in.settings, separator, QLocale(), trOffText(text), i2tText(in.settings.i2t, text)};
    if (!m_key || !(*m_key == key)) {
        m_params = settingCells(in, separator, key.trOffText, key.i2tText);
        ++m_settingBuilds;
        m_key = std::move(key);
    }
    EventState s = statusState(in);
    s.params = m_params;
    return s;
}

void ApplyEventState(const EventState& s, LogEventFile& w)
{
    w.SetComState(s.comState, -1, -1);
    w.SetParam(s.params[0], s.params[1], s.params[2], s.params[3], s.params[4], s.params[5], s.params[6],
               s.params[7]);
    const auto& ph = s.phases;
    w.SetPhase1(ph[0][0], ph[0][1], ph[0][2], ph[0][3]);
    w.SetPhase2(ph[1][0], ph[1][1], ph[1][2], ph[1][3]);
    w.SetPhase3(ph[2][0], ph[2][1], ph[2][2], ph[2][3]);
    w.SetPhase4(ph[3][0], ph[3][1], ph[3][2], ph[3][3]);
    w.SetPhaseTrip(s.phaseTrip[0], s.phaseTrip[1], s.phaseTrip[2], s.phaseTrip[3]);
    w.SetSwitchPos(-1);
    const auto& t = s.tripReason;
    w.SetTripReason(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8]);
    const auto& wn = s.warning;
    w.SetWarning(wn[0], wn[1], wn[2], wn[3], wn[4], wn[5]);
    w.Commit();
}

CurrentSample BuildCurrentSample(const FeedInput& in)
{
    const LS_DataValType& v = in.values;
    const bool fourPoles = in.device.Polzahl == 4;
    const bool idn = in.settings.earthFaultModule;
    CurrentSample s;
    s.abs = {whole(v.IEff1abs), whole(v.IEff2abs), whole(v.IEff3abs), fourPoles ? whole(v.IEff4abs) : 0,
             idn ? whole(v.IdnEffabs) : 0};
    // A relative current whose reference is not available is no value, never 0.
    const auto rel = [](float v, bool known) { return known ? whole(v) : LogCurrentFile::kNoValue; };
    s.rel = {rel(v.IEff1rel, in.irRelative), rel(v.IEff2rel, in.irRelative), rel(v.IEff3rel, in.irRelative),
             fourPoles ? rel(v.IEff4rel, in.irRelative) : 0, idn ? rel(v.IdnEffrel, in.idnRelative) : 0};
    // Valid only where the currents were read from the unit behind the port: not the last known
    // ones of a unit that fell silent or reports its stored trip records.
    s.valid = in.isOnline && in.dataPresent && in.communicationRunning && in.liveCurrent;
    return s;
}

void ApplyCurrentSample(const CurrentSample& s, LogCurrentFile& w)
{
    w.AddCurrents(s.abs[0], s.abs[1], s.abs[2], s.abs[3], s.abs[4], s.rel[0], s.rel[1], s.rel[2], s.rel[3], s.rel[4],
                  s.valid ? -1 : 0);
}

}  // namespace logfeeds

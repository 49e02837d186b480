/*
 * Keeps the Ixo record and the chosen breaker type, and derives from the device lookup what each
 * breaker setting effectively is. Every change of the record is made on a copy and passed to
 * setRecord. setRecord compares old and new through recordDifferences and emits changed with the
 * differing bits only when there are any; setType likewise emits only for a different choice.
 * ruledPosition applies the type's rules per setting, putRuledSettings and knownIr build on it,
 * and current turns a multiple of In or Ir into amperes and text.
 */
#include "main_control/ixorecord.h"

#include "interfaces/devicelookup.h"
#include "interfaces/ixodatalayer.h"
#include "platform/vb.h"

#include <algorithm>

namespace {

// What differs between two records, as IxoRecord::changed names it.
unsigned recordDifferences(const Ixo_ParameterType& a, const Ixo_ParameterType& b)
{
    unsigned what = 0;
    // rest starts as b and takes a's positions and a's I2t bit, so afterwards it differs from a
    // only in fields no other bit covers. A change in ParamByte's bits other than bit 0 therefore
    // counts as kOtherChanged.
    Ixo_ParameterType rest = b;
    for (Setting s : kAllSettings) {
        if (ixoSettingPosition(a, s) != ixoSettingPosition(b, s))
            what |= 1u << settingIndex(s);
        ixoSettingPosition(rest, s) = ixoSettingPosition(a, s);
    }
    if ((a.ParamByte & 0x01) != (b.ParamByte & 0x01))
        what |= IxoRecord::kI2tChanged;
    // Bit 0 comes from a, the other bits from b. E.g. a = 0x01, b = 0x03: no kI2tChanged,
    // rest.ParamByte becomes 0x03, which differs from a, so kOtherChanged is set.
    rest.ParamByte = uint8_t((b.ParamByte & ~0x01) | (a.ParamByte & 0x01));
    if (!(rest == a))
        what |= IxoRecord::kOtherChanged;
    return what;
}

} // namespace

void IxoRecord::setRecord(const Ixo_ParameterType& r)
{
    // The difference is taken before m_record is overwritten; a record equal to the held one emits
    // nothing.
    const unsigned what = recordDifferences(m_record, r);
    m_record = r;
    if (what)
        emit changed(what);
}

void IxoRecord::init(IIxoDataLayer& layer)
{
    // The layer fills a copy of the present record, so its defaults go through setRecord and are
    // announced.
    Ixo_ParameterType r = m_record;
    layer.InitIxoParameter(r);
    setRecord(r);
}

uint8_t IxoRecord::Get_IxoLsParam(ParamRow row) const
{
    return row == ParamRow::I2t ? 0 : position(settingOfRow(row));
}

void IxoRecord::Set_IxoLsParam(ParamRow row, uint8_t value)
{
    if (row == ParamRow::I2t)
        return;
    // Going through setRecord announces the write as that setting's bit; writing the value already
    // held emits nothing.
    Ixo_ParameterType r = m_record;
    ixoSettingPosition(r, settingOfRow(row)) = value;
    setRecord(r);
}

void IxoRecord::setI2t(bool on)
{
    Ixo_ParameterType r = m_record;
    r.ParamByte = on ? uint8_t(r.ParamByte | 0x01) : uint8_t(r.ParamByte & ~0x01);
    setRecord(r);
}

void IxoRecord::clearSettings()
{
    Ixo_ParameterType r = m_record;
    // One setRecord for all positions and ParamByte, so listeners get a single changed carrying
    // every bit that actually differed.
    for (Setting s : kAllSettings)
        ixoSettingPosition(r, s) = 0;
    r.ParamByte = 0;
    setRecord(r);
}

void IxoRecord::putSettings(Ixo_ParameterType& into) const
{
    for (Setting s : kAllSettings)
        ixoSettingPosition(into, s) = position(s);
    into.ParamByte = m_record.ParamByte;
}

void IxoRecord::setType(const IxoTypeChoice& t)
{
    // The defaulted == compares all four fields, so a change of the module box alone also
    // announces typeChanged.
    if (t == m_type)
        return;
    m_type = t;
    emit typeChanged(m_type);
}

uint8_t IxoRecord::ruledPosition(IDeviceLookup& db, Setting s) const
{
    // The checks run in order and the first that applies decides: a setting the type lacks, then
    // the earth-fault rule, then a fixed value, then the maximum. E.g. Tr fixed at "3" gives 3;
    // fixed at "9" or "fix" it reaches its top 9 and so is not defined; Ir fixed at "13" gives 15.
    const uint8_t notDefined = ixoNotDefined(s);
    uint8_t v = position(s);
    if (m_type.selected) {
        const QString name = settingName(s);
        if (db.GetType(m_type.name, name).isEmpty())
            return notDefined;
        if (isEarthFaultSetting(s) && !m_type.earthFaultModule)
            return 9;
        const QString fixed = db.GetFixValue(m_type.name, name);
        if (fixed != QLatin1String("free")) {
            // The sliders' top position (13 for Ir, 9 for the others) is "not defined"; a negative
            // fixed position fixes nothing (the slider stays free).
            const int top = s == Setting::Ir ? 13 : notDefined;
            // A negative value passes neither test below, so the setting falls through to the
            // maximum rule as a free one would.
            const int at = fixed == QLatin1String("fix") ? top : vb::CInt(vb::Val(fixed));
            if (at >= top)
                return notDefined;
            if (at >= 0)
                return uint8_t(at);
        }
        // The "not defined" marker is no position: it leaves the setting to the breaker's own
        // switches and stays as it is.
        if (m_record.SWVersion >= 80 && v != notDefined) {
            // E.g. firmware 80, v = 7, maximum "4": v becomes 4. A fractional maximum is cut
            // toward zero by the conversion, and one below 0 gives 0. A fixed position returned
            // above is not checked against the maximum.
            const QString maxText = db.GetMax(m_type.name, name);
            if (!maxText.trimmed().isEmpty()) {
                const double max = vb::CDbl(maxText);
                if (max < v)
                    v = uint8_t(std::max(0.0, max));
            }
        }
    }
    // Catches positions held above the marker, also without a chosen type: e.g. a stored 12 for a
    // setting whose marker is 9 comes out as 9.
    return std::min(v, notDefined);
}

void IxoRecord::putRuledSettings(IDeviceLookup& db, Ixo_ParameterType& into) const
{
    for (Setting s : kRecordSettingOrder)
        ixoSettingPosition(into, s) = ruledPosition(db, s);
}

std::optional<double> IxoRecord::knownIr(IDeviceLookup& db, const QString& type) const
{
    // The Ir list has 13 positions; the record keeps 15 for an Ir not defined.
    constexpr int kIrPositions = 13;
    // The lookup uses the ruled position as text. Position 15 (Ir not defined) is past the list
    // and gives none whatever the lookup returns.
    const uint8_t irPosition = ruledPosition(db, Setting::Ir);
    const QString value = db.GetValue(type, settingName(Setting::Ir), QString::number(irPosition));
    if (irPosition >= kIrPositions || value == QLatin1String("undef"))
        return std::nullopt;
    return vb::Val(value);
}

std::optional<IxoRecord::Current> IxoRecord::current(IDeviceLookup& db, const QString& type, double multiple,
                                                     const QString& reference, double ratedCurrent,
                                                     const QString& unit) const
{
    const std::optional<SettingReference> ref = SettingReference::named(reference);
    // A reference that names no setting, or names Ir, is accepted; one naming another setting, or
    // one not recognised, gives none.
    if (!ref || (ref->setting && *ref->setting != Setting::Ir))
        return std::nullopt;
    Current c;
    c.amperes = currentAmperes(multiple, *ref, ratedCurrent, knownIr(db, type));
    // When currentAmperes gives no value, the text keeps the factor, e.g. multiple 0.8 with
    // reference Ir reads "0.8 × Ir".
    c.text = c.amperes ? vb::CStr(*c.amperes) + QStringLiteral(" ") + unit
                       : vb::CStr(multiple) + QStringLiteral(" × ") + ref->name();
    return c;
}

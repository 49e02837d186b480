// Setting values and texts of an index, and the conversions between the raw breaker records and
// their display forms.

#include "breaker_data/cdatalayer.h"
#include "breaker_data/cdatalayer_common.h"

#include "breaker_data/breaker_datalog.h"
#include "platform/messageservice.h"
#include "platform/vb.h"

namespace {

// A Tr answer with this text is read as 0 by TrSet and shown as GetText(12) by TrSetText.
const QString kObi = QStringLiteral("o.Bi.");
// Line break between the parts of the message sent by checkReportedSettings.
const QString kSettingsBoxBreak = QStringLiteral("\r\n");

} // namespace

// ---------------------------------------------------------------------------------------------
// Value tables. An index outside the range never reaches the database.

// Each value is asked of the device database once and kept for the breaker's type, the database
// and the revision of its answers: the settings records are turned into values on every poll.
template <class Derive>
double CDataLayer::keptSettingValue(Setting s, uint8_t index, Derive&& derive)
{
    IDeviceLookup& db = datalayer::database(m_obKyrInfo);
    const quint64 revision = db.answersRevision();
    SettingValueCache& kept = m_settingValues;
    // A change of database object, answer revision or device type drops every kept value at once.
    if (kept.db != &db || kept.revision != revision || kept.type != m_DeviceData.strBaugruppe)
        kept = SettingValueCache{m_DeviceData.strBaugruppe, &db, revision, {}};
    // The callers keep the index within their own ranges (at most 12 for Ir, at most 8 for the
    // others) before they get here.
    std::optional<double>& value = kept.values[size_t(settingIndex(s))][index];
    // The database is asked only on the first use of a slot. A derived 0 is kept like any other
    // value, because the optional then holds a value.
    if (!value)
        value = derive(db, settingName(s));
    return *value;
}

namespace {
// A current setting's value: a multiple of its reference.
double currentValue(IDeviceLookup& db, const QString& type, const QString& name, uint8_t index)
{
    // The database's text for the position is read as a number and narrowed to single precision
    // before it is widened again.
    return double(vb::CSng(vb::Val(db.GetValue(type, name, QString::number(index)))));
}
} // namespace

float CDataLayer::IrSet(uint8_t iIndex)
{
    // Positions past 12 get 0.5 without a database lookup, and that fallback is not kept.
    if (iIndex > 12)
        return 0.5f;
    return float(keptSettingValue(Setting::Ir, iIndex, [&](IDeviceLookup& db, const QString& name) {
        return currentValue(db, m_DeviceData.strBaugruppe, name, iIndex);
    }));
}

float CDataLayer::IiSet(uint8_t iIndex)
{
    // Positions past 8 get the fallback 2.0, and the lookup is skipped.
    if (iIndex > 8)
        return 2.0f;
    return float(keptSettingValue(Setting::Ii, iIndex, [&](IDeviceLookup& db, const QString& name) {
        return currentValue(db, m_DeviceData.strBaugruppe, name, iIndex);
    }));
}

float CDataLayer::IsdSet(uint8_t iIndex)
{
    if (iIndex > 8)
        return 2.0f;
    return float(keptSettingValue(Setting::Isd, iIndex, [&](IDeviceLookup& db, const QString& name) {
        return currentValue(db, m_DeviceData.strBaugruppe, name, iIndex);
    }));
}

float CDataLayer::IdnSet(uint8_t iIndex)
{
    if (iIndex > 8)
        return 0.2f;
    return float(keptSettingValue(Setting::Idn, iIndex, [&](IDeviceLookup& db, const QString& name) {
        return currentValue(db, m_DeviceData.strBaugruppe, name, iIndex);
    }));
}

int16_t CDataLayer::TrSet(uint8_t iIndex)
{
    if (iIndex > 8)
        return 2;
    // An "o.Bi." answer becomes 0 and an empty answer 2, the same value as the fallback for
    // positions past 8; any other answer is read as an integer, so "4" gives 4.
    return int16_t(keptSettingValue(Setting::Tr, iIndex, [&](IDeviceLookup& db, const QString& name) {
        const QString t = db.GetValue(m_DeviceData.strBaugruppe, name, QString::number(iIndex));
        if (t == kObi)
            return 0.0;
        if (t.isEmpty())
            return 2.0;
        return double(vb::CInt(vb::Val(t)));
    }));
}

int16_t CDataLayer::TsdSet(uint8_t iIndex)
{
    // Positions past 8 give 0, which matches the "0 s" that TsdSetText shows for position 9.
    if (iIndex > 8)
        return 0;
    return int16_t(keptSettingValue(Setting::Tsd, iIndex, [&](IDeviceLookup& db, const QString& name) {
        return double(vb::CInt(vb::Val(db.GetValue(m_DeviceData.strBaugruppe, name, QString::number(iIndex)))));
    }));
}

int16_t CDataLayer::TvdnSet(uint8_t iIndex)
{
    if (iIndex > 8)
        return 0;
    return int16_t(keptSettingValue(Setting::Tvdn, iIndex, [&](IDeviceLookup& db, const QString& name) {
        return double(vb::CInt(vb::Val(db.GetValue(m_DeviceData.strBaugruppe, name, QString::number(iIndex)))));
    }));
}

namespace {
QString valueWithDepends(IDeviceLookup* info, const QString& type, const QString& name, uint8_t index)
{
    // The value text as ShownValue gives it, a space, then the database's depends text for the
    // setting.
    IDeviceLookup& db = datalayer::database(info);
    const QString value = db.GetValue(type, name, QString::number(index));
    return ShownValue(value) + QLatin1Char(' ') + db.GetDepends(type, name);
}
} // namespace

// None of the text functions check the position range: any index is passed on to the database.
QString CDataLayer::IrSetText(uint8_t iIndex)
{
    return valueWithDepends(m_obKyrInfo, m_DeviceData.strBaugruppe, settingName(Setting::Ir), iIndex);
}

QString CDataLayer::IiSetText(uint8_t iIndex)
{
    return valueWithDepends(m_obKyrInfo, m_DeviceData.strBaugruppe, settingName(Setting::Ii), iIndex);
}

QString CDataLayer::IsdSetText(uint8_t iIndex)
{
    return valueWithDepends(m_obKyrInfo, m_DeviceData.strBaugruppe, settingName(Setting::Isd), iIndex);
}

QString CDataLayer::IdnSetText(uint8_t iIndex)
{
    return valueWithDepends(m_obKyrInfo, m_DeviceData.strBaugruppe, settingName(Setting::Idn), iIndex);
}

QString CDataLayer::TrSetText(uint8_t iIndex)
{
    const QString t = datalayer::database(m_obKyrInfo).GetValue(m_DeviceData.strBaugruppe, settingName(Setting::Tr), QString::number(iIndex));
    // An "o.Bi." answer shows as GetText(12), an empty answer as an empty string, and anything
    // else gets " s" appended.
    if (t == kObi)
        return GetText(12);
    if (t.isEmpty())
        return QString();
    return ShownValue(t) + QStringLiteral(" s");
}

QString CDataLayer::TsdSetText(uint8_t iIndex)
{
    // Position 9 is shown as "0 s" without asking the database.
    if (iIndex == 9)
        return QStringLiteral("0 s");
    return ShownValue(datalayer::database(m_obKyrInfo).GetValue(m_DeviceData.strBaugruppe, settingName(Setting::Tsd), QString::number(iIndex))) + QStringLiteral(" ms");
}

QString CDataLayer::TvdnSetText(uint8_t iIndex)
{
    if (iIndex == 9)
        return QStringLiteral("0 s");
    return ShownValue(datalayer::database(m_obKyrInfo).GetValue(m_DeviceData.strBaugruppe, settingName(Setting::Tvdn), QString::number(iIndex))) + QStringLiteral(" ms");
}

// ---------------------------------------------------------------------------------------------
// Raw to display form

void CDataLayer::SetParamVals(const ParameterType& params, ParameterValType& vals)
{
    guarded("SetParamVals", [&] {
        // Each raw position goes through its table function, so a position outside a table's range
        // gives that table's fallback value.
        vals.Ir = IrSet(params.Ir);
        vals.Ii = IiSet(params.Ii);
        vals.Isd = IsdSet(params.Isd);
        vals.Idn = IdnSet(params.Idn);
        vals.Tr = TrSet(params.Tr);
        vals.Tsd = TsdSet(params.Tsd);
        vals.Tvdn = TvdnSet(params.Tvdn);
        vals.I2T = Get_I2T(params.ParamByte);
        vals.Asym = Get_Asym(params.ParamByte);
    });
}

void CDataLayer::SetStatusVals(const StatusType& status, StatusValType& vals, bool bI2T)
{
    guarded("SetStatusVals", [&] {
        // Every flag is cleared first, so a bit that is clear in the status bytes leaves its flag
        // false.
        vals.bIi = vals.bIsd = vals.bIr = vals.bIdn = vals.bI2T = vals.HSel = vals.Com = vals.Temp = false;
        vals.HWErr = vals.Ueberl1 = vals.Ueberl2 = vals.Lastwng = vals.Unsymm = false;

        const uint8_t trip = status.TripStatus;
        vals.bIi = trip & 0x01;
        // Bit 1 stands for I2T when bI2T is set and for Isd otherwise. A trip byte of 0x03 without
        // I2T sets bIi and bIsd.
        if (trip & 0x02) {
            if (bI2T)
                vals.bI2T = true;
            else
                vals.bIsd = true;
        }
        vals.bIr = trip & 0x04;
        vals.bIdn = trip & 0x08;
        vals.HSel = trip & 0x10;
        vals.Com = trip & 0x20;
        vals.Temp = trip & 0x40;

        const uint8_t alarm = status.AlarmStatus;
        vals.Lastwng = alarm & 0x01;
        vals.Ueberl1 = alarm & 0x02;
        vals.Ueberl2 = alarm & 0x04;
        vals.HWErr = alarm & 0x08;
        vals.Unsymm = alarm & 0x10;

        QString* phases[4] = {&vals.Phase1, &vals.Phase2, &vals.Phase3, &vals.Phase4};
        for (int n = 0; n < 4; ++n) {
            // A set bit n in StatusBytes[3] shows phase n as m_phaseTexts[4]. Otherwise two bits
            // of StatusBytes[2] pick texts 0 to 3: 0x24 gives phases 1 to 4 the texts 0, 1, 2 and
            // 0.
            if (status.StatusBytes[3] & (1 << n))
                *phases[n] = m_phaseTexts[4];
            else
                *phases[n] = m_phaseTexts[(status.StatusBytes[2] >> (2 * n)) & 0x03];
        }
    });
}

namespace {
// Transformer factor: the raw readings are in percent of the transformer current, the display in
// percent of the rated current times the Ir setting.
float transformerFactor(const DeviceDataType& dev)
{
    // Only a rated current in 1 to 1600 gives a factor. With RelativStrom 630 and Iu 400 the
    // factor is 1.575; any other rated current gives 1.
    if (dev.Iu > 0 && dev.Iu <= 1600)
        return dev.RelativStrom / static_cast<float>(dev.Iu);
    return 1.0f;
}
} // namespace

void CDataLayer::SetAktDatenVals()
{
    // The step number goes into the log and the error box, to tell where the conversion failed.
    int step = 0;
    try {
        step = 1;
        const float f = transformerFactor(m_DeviceData);
        step = 2;
        float r = 1.0f;
        // r stays 1 when the type has no Ir list. It becomes 0 when the reported Ir position lies
        // outside that list, and then every relative current below is 0.
        if (!datalayer::database(m_obKyrInfo).GetType(m_DeviceData.strBaugruppe, settingName(Setting::Ir)).isEmpty())
            r = m_reported.settingInList(Setting::Ir) ? IrSet(m_AktParam.Ir) : 0.0f;
        step = 3;
        {
            // With a reading of 80, RelativStrom 400, f 1 and r 0.8, the relative value is 1 * 80
            // / 0.8 = 100 and the absolute value is 400 * 80 / 100 = 320.
            const double rs = m_DeviceData.RelativStrom;
            struct Pair { int32_t reading; float* rel; float* abs; };
            const Pair pairs[5] = {
                {m_AktDaten.IEff1, &m_AktDatenVal.IEff1rel, &m_AktDatenVal.IEff1abs},
                {m_AktDaten.IEff2, &m_AktDatenVal.IEff2rel, &m_AktDatenVal.IEff2abs},
                {m_AktDaten.IEff3, &m_AktDatenVal.IEff3rel, &m_AktDatenVal.IEff3abs},
                {m_AktDaten.IEff4, &m_AktDatenVal.IEff4rel, &m_AktDatenVal.IEff4abs},
                {m_AktDaten.iMax, &m_AktDatenVal.Imaxrel, &m_AktDatenVal.Imaxabs},
            };
            // Without an Ir value the currents in percent of it are not worked out.
            for (const Pair& p : pairs) {
                *p.rel = r != 0.0f ? static_cast<float>(static_cast<double>(f) * p.reading / r) : 0.0f;
                *p.abs = static_cast<float>(rs * p.reading / 100.0);
            }
        }
        step = 4;
        const float d = m_reported.settingInList(Setting::Idn) ? IdnSet(m_AktParam.Idn) : 0.0f;
        // With no Idn value, the previous relative and absolute earth-fault currents are kept
        // unchanged.
        if (d != 0.0f) {
            m_AktDatenVal.IdnEffrel = static_cast<float>(static_cast<double>(f) * m_AktDaten.IdnEff / d);
            m_AktDatenVal.IdnEffabs = static_cast<float>(static_cast<double>(m_DeviceData.RelativStrom) * m_AktDaten.IdnEff / 100.0);
        }
        step = 5;
        SetParamVals(m_AktDaten.HW, m_AktDatenVal.HW_Val);
        // The status bits are read with the I2T flag of the current settings values, not with the
        // settings held in the live record.
        SetStatusVals(m_AktDaten.Status, m_AktDatenVal.Status_Val, m_AktParamVal.I2T);
    } catch (const std::exception& e) {
        const vb::ErrorReport report = vb::errorReport(e);
        qCWarning(lcBreakerData) << "SetAktDatenVals step" << step << "error" << report.number << report.description;
        MessageService::instance().showError(QStringLiteral("SetAktDatenVals"), report.number, report.description, step);
    }
}

void CDataLayer::SetDiagnoseVals(int16_t i)
{
    guarded("SetDiagnoseVals", [&] {
        // Only records 0 to 9 exist; any other index is logged and nothing is converted.
        if (i < 0 || i > 9) {
            qCWarning(lcBreakerData) << "no diagnosis record" << i;
            debug(QStringLiteral("ungültiger Index für Diagnose:") + (i >= 0 ? QStringLiteral(" ") : QString()) + QString::number(i));
            return;
        }
        SetParamVals(m_Diagnose.Nr[i].Params, m_DiagnoseVal.Nr[i].Params_Val);
        SetStatusVals(m_Diagnose.Nr[i].Status, m_DiagnoseVal.Nr[i].Status_Val, m_AktParamVal.I2T);
    });
}

// ---------------------------------------------------------------------------------------------
// Display form to raw

void CDataLayer::SetParams(ParameterType& params, const ParameterValType& vals)
{
    guarded("SetParams", [&] {
        // The test is exact equality with each table value. If several positions match, the
        // highest wins; if none matches, the position keeps its old value.
        for (int i = 0; i <= 12; ++i)
            if (IrSet(static_cast<uint8_t>(i)) == vals.Ir)
                params.Ir = static_cast<uint8_t>(i);
        for (int i = 0; i <= 8; ++i) {
            const auto idx = static_cast<uint8_t>(i);
            if (IiSet(idx) == vals.Ii)
                params.Ii = idx;
            if (IsdSet(idx) == vals.Isd)
                params.Isd = idx;
            if (IdnSet(idx) == vals.Idn)
                params.Idn = idx;
            if (TrSet(idx) == vals.Tr)
                params.Tr = idx;
            if (TsdSet(idx) == vals.Tsd)
                params.Tsd = idx;
            if (TvdnSet(idx) == vals.Tvdn)
                params.Tvdn = idx;
        }
        params.ParamByte = Get_ParamByte(vals.I2T, vals.Asym);
    });
}

void CDataLayer::SetStatus(StatusType& status, const StatusValType& vals)
{
    guarded("SetStatus", [&] {
        // Bits 0 to 6 are built back in the layout SetStatusVals reads, with bit 1 taken from bIsd
        // alone.
        status.TripStatus = static_cast<uint8_t>((vals.bIi ? 0x01 : 0) | (vals.bIsd ? 0x02 : 0) | (vals.bIr ? 0x04 : 0)
                                                 | (vals.bIdn ? 0x08 : 0) | (vals.HSel ? 0x10 : 0) | (vals.Com ? 0x20 : 0)
                                                 | (vals.Temp ? 0x40 : 0));
        status.AlarmStatus = static_cast<uint8_t>((vals.Lastwng ? 0x01 : 0) | (vals.Ueberl1 ? 0x02 : 0)
                                                  | (vals.Ueberl2 ? 0x04 : 0) | (vals.HWErr ? 0x08 : 0)
                                                  | (vals.Unsymm ? 0x10 : 0));
        int levels = 0;
        int tripped = 0;
        const QString* phases[4] = {&vals.Phase1, &vals.Phase2, &vals.Phase3, &vals.Phase4};
        // A text "4" sets the phase's tripped bit, and "1" to "3" set its two level bits, so
        // Phase2 "3" adds 3 << 2 = 0x0C. Any other text leaves 0.
        for (int n = 0; n < 4; ++n) {
            const QString& t = *phases[n];
            if (t == QLatin1String("4"))
                tripped |= 1 << n;
            else if (t == QLatin1String("1") || t == QLatin1String("2") || t == QLatin1String("3"))
                levels |= (t.toInt() & 0x03) << (2 * n);
        }
        // Only status bytes 2 and 3 are rewritten; the other status bytes keep their contents.
        status.StatusBytes[2] = static_cast<uint8_t>(levels);
        status.StatusBytes[3] = static_cast<uint8_t>(tripped);
    });
}

void CDataLayer::SetAktDaten()
{
    guarded("SetAktDaten", [&] {
        SetParams(m_AktDaten.HW, m_AktDatenVal.HW_Val);
        SetStatus(m_AktDaten.Status, m_AktDatenVal.Status_Val);
        // The exact inverse of SetAktDatenVals: the same Ir value and transformer factor.
        float f = transformerFactor(m_DeviceData);
        // A zero factor (RelativStrom 0) would divide by zero in the conversion below, so 1 is
        // used instead.
        if (f == 0.0f)
            f = 1.0f;
        float r = 1.0f;
        if (!datalayer::database(m_obKyrInfo).GetType(m_DeviceData.strBaugruppe, settingName(Setting::Ir)).isEmpty())
            r = IrSet(m_AktParam.Ir);
        const float d = m_reported.settingInList(Setting::Idn) ? IdnSet(m_AktParam.Idn) : 0.0f;
        // Raw = rel * setting / f, rounded by CLng: a relative value of 100 with r 0.8 and f 1
        // gives 80 back. With a zero Idn value the earth-fault reading becomes 0.
        auto raw = [f](float rel, float setting) { return vb::CLng(static_cast<double>(rel) * setting / f); };
        m_AktDaten.IEff1 = raw(m_AktDatenVal.IEff1rel, r);
        m_AktDaten.IEff2 = raw(m_AktDatenVal.IEff2rel, r);
        m_AktDaten.IEff3 = raw(m_AktDatenVal.IEff3rel, r);
        m_AktDaten.IEff4 = raw(m_AktDatenVal.IEff4rel, r);
        m_AktDaten.iMax = raw(m_AktDatenVal.Imaxrel, r);
        m_AktDaten.IdnEff = raw(m_AktDatenVal.IdnEffrel, d);
    });
}

void CDataLayer::SetDiagnose(int16_t i)
{
    guarded("SetDiagnose", [&] {
        if (i < 0 || i > 9) {
            qCWarning(lcBreakerData) << "no diagnosis record" << i;
            debug(QStringLiteral("ungültiger Index für Diagnose:") + (i >= 0 ? QStringLiteral(" ") : QString()) + QString::number(i));
            return;
        }
        SetParams(m_Diagnose.Nr[i].Params, m_DiagnoseVal.Nr[i].Params_Val);
        SetStatus(m_Diagnose.Nr[i].Status, m_DiagnoseVal.Nr[i].Status_Val);
    });
}

// ---------------------------------------------------------------------------------------------
// Settings positions against their type's lists

void CDataLayer::checkReportedSettings(bool tell)
{
    guarded("checkReportedSettings", [&] {
        IDeviceLookup& db = datalayer::database(m_obKyrInfo);
        const QString type = m_DeviceData.strBaugruppe;
        std::array<bool, ReportedValues::SettingCount> inList{};
        std::array<uint8_t, ReportedValues::SettingCount> positions{};
        for (int n = 0; n < ReportedValues::SettingCount; ++n) {
            const QString name = settingName(kAllSettings[size_t(n)]);
            // Positions are read from the current raw settings, whether or not the device is
            // identified.
            positions[n] = settingPosition(m_AktParam, kAllSettings[size_t(n)]);
            // A setting the type does not offer is not shown at all; an unidentified device has
            // no lists.
            if (!m_identificationData || db.GetType(type, name).isEmpty()) {
                // When the device is unidentified or the type offers no list for the setting, the
                // setting counts as in its list.
                inList[n] = true;
                continue;
            }
            const QString value = db.GetValue(type, name, QString::number(positions[n]));
            // A position counts as in the list only when the database has a value for it that is
            // neither empty nor "undef".
            inList[n] = !value.isEmpty() && value != QLatin1String("undef");
        }
        // A position outside its list is no value: nothing is worked out from it.
        for (int n = 0; n < ReportedValues::SettingCount; ++n) {
            if (!inList[n])
                setSettingValue(m_AktParamVal, kAllSettings[size_t(n)], 0);
        }
        const bool news = m_reported.settingsReported(inList, positions);
        // The message is sent only when the caller asks for it and the reported set of settings
        // outside their lists is new.
        if (tell && news) {
            qCWarning(lcBreakerData) << "settings outside their lists:" << m_reported.settingsOutsideList();
            emit Message(GetText(10650) + kSettingsBoxBreak + m_reported.settingsOutsideList().join(QStringLiteral(", "))
                         + kSettingsBoxBreak + GetText(37) + QLatin1Char(' ') + type + kSettingsBoxBreak + GetText(10651));
        }
    });
}

// ---------------------------------------------------------------------------------------------
// The settings' home

void CDataLayer::publishSettings()
{
    // Called from every event of the layer: a failing lookup is logged, never a box per cycle.
    try {
        // Without a device database (a data layer not yet given one) no type is known: nothing is
        // available, and nothing to tell.
        IDeviceLookup* const db = m_obKyrInfo;
        const QString& type = m_DeviceData.strBaugruppe;
        const bool module = m_DeviceData.bMitIdnModul;
        // The cached types and lists are rebuilt only when the type, firmware version, device
        // type, module flag, database object or answer revision changes.
        SettingTypes::Identity identity{type, m_DeviceData.VersionLS_SW, m_DeviceData.iGeraetetyp, module, db,
                                        db ? db->answersRevision() : 0};
        if (!m_settingTypes.identity || !(*m_settingTypes.identity == identity)) {
            SettingTypes t;
            t.identity = std::move(identity);
            // A setting the database lists for the type (an unidentified device's placeholder has
            // none); the type is known when it lists one or the device type is identified. The
            // earth-fault settings need the module besides.
            const bool asked = db && !type.isEmpty();
            t.i2tOffered = asked && !db->GetType(type, QStringLiteral("I2T")).isEmpty();
            t.typed = asked && m_DeviceData.iGeraetetyp != Geraetetype_undef;
            auto lists = std::make_shared<SettingValueLists>();
            for (Setting s : kAllSettings) {
                const size_t n = size_t(settingIndex(s));
                const QString name = settingName(s);
                const bool listed = asked && !db->GetType(type, name).isEmpty();
                t.typed = t.typed || listed;
                // Earth-fault settings are offered only when the Idn module is fitted, even when
                // the database lists them.
                t.offered[n] = listed && (!isEarthFaultSetting(s) || module);
                if (!t.offered[n])
                    continue;
                t.unit[n] = db->GetUnit(type, name);
                // Ir refers to the rated current; every other current setting refers to the
                // setting named by the database's depends text.
                if (isCurrentSetting(s))
                    t.reference[n] = s == Setting::Ir ? SettingReference::ratedCurrent()
                                                      : SettingReference::named(db->GetDepends(type, name));
                // A text is fetched for every position slot of the list, including positions the
                // database has no value for.
                for (size_t p = 0; p < lists->texts[n].size(); ++p)
                    lists->texts[n][p] = db->GetValue(type, name, QString::number(p));
            }
            // Answers asked again that came out the same keep the lists the settings hold: nothing
            // that shows them changed.
            const std::shared_ptr<const SettingValueLists>& kept = m_settingTypes.lists;
            // Reusing the kept pointer when every text is equal means holders of the lists see the
            // same object after a revision change.
            if (kept && kept->texts == lists->texts)
                t.lists = kept;
            else
                t.lists = std::move(lists);
            m_settingTypes = t;
        }
        const SettingTypes& t = m_settingTypes;
        BreakerSettings::Values v;
        v.typed = t.typed;
        v.earthFaultModule = module;
        // Without reported settings every state is NotReported, and I2T counts as off whatever its
        // value.
        v.held = m_reported.has(ReportedValues::Settings);
        v.lastKnown = m_reported.lastKnown(ReportedValues::Settings);
        v.liveData = m_AktDaten.DatenVorhanden;
        v.ratedCurrent = double(m_DeviceData.Iu);
        v.i2t = v.held && m_AktParamVal.I2T;
        v.i2tOffered = t.i2tOffered;
        v.lists = t.lists;
        for (Setting s : kAllSettings) {
            const size_t n = size_t(settingIndex(s));
            SettingFact& f = v.facts[n];
            f.offered = t.offered[n];
            f.unit = t.unit[n];
            f.reference = t.reference[n];
            f.position = settingPosition(m_AktParam, s);
            f.value = settingValue(m_AktParamVal, s);
            if (!v.held)
                f.state = SettingState::NotReported;
            else if (!m_reported.settingInList(settingIndex(s)))
                f.state = SettingState::OutsideList;
            else
                f.state = v.lastKnown ? SettingState::LastKnown : SettingState::Current;
        }
        const SettingFact& ir = v.facts[size_t(settingIndex(Setting::Ir))];
        for (Setting s : kAllSettings) {
            SettingFact& f = v.facts[size_t(settingIndex(s))];
            // Amperes are worked out only for available current settings with a reference; the Ir
            // value takes part only when Ir itself is available.
            if (!f.available() || !isCurrentSetting(s) || !f.reference)
                continue;
            f.amperes = ir.available() ? currentAmperes(double(f.value), *f.reference, v.ratedCurrent, double(ir.value))
                                       : currentAmperes(double(f.value), *f.reference, v.ratedCurrent, std::nullopt);
        }
        m_settings.update(v);
    } catch (const std::exception& e) {
        // Failures are logged only: this runs on every layer event, and the settings keep their
        // last published values.
        qCWarning(lcBreakerData) << "settings not published:" << e.what();
    }
}

#include "app/project/breakerproject.h"

#include "app/frame/basglobalsandinits.h"
#include "app/project/breakerfilereader.h"
#include "app/project/projectreading.h"
#include "app/project/projecttext.h"
#include "app/project/tripflags.h"
#include "breaker_data/cdatalayer.h"
#include "breaker_data/isdtrip.h"
#include "interfaces/devicelookup.h"
#include "main_control/marvent.h"
#include "platform/clock.h"
#include "platform/messageservice.h"
#include "platform/vb.h"
#include "platform/xmldocument.h"

#include <libxml/tree.h>

namespace project {

namespace {

QString current(float v)
{
    QString s = vb::SingleToText(v);
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    return s;
}
QString wert(const QString& element, const QString& value)
{
    return QLatin1Char('<') + element + attr("Wert", value) + QStringLiteral("/>");
}
QString wert(const char* element, const QString& value)
{
    return wert(QString::fromLatin1(element), value);
}

// A valid calendar date in the file's form; nothing for "0000-00-00" and other non-dates.
std::optional<QString> fileDate(const QString& text)
{
    const QDate iso = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (iso.isValid())
        return iso.toString(QStringLiteral("yyyy-MM-dd"));
    if (vb::IsDate(text)) {
        const QDate d = vb::CDate(text).date();
        if (d.isValid())
            return d.toString(QStringLiteral("yyyy-MM-dd"));
    }
    return std::nullopt;
}

// The setting index that means no value.
constexpr uint8_t kNoValue = 255;


// A position as the file writes it, for a box: an empty one quoted, a long one cut.
QString shownPosition(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("\"\"");
    constexpr int kShown = 12;
    return text.size() <= kShown ? text : text.left(kShown) + QChar(0x2026);
}

// The date of a stored text in the file's form: the ISO form as it stands, another date form the
// program reads (older records kept the regional short date) turned into it; any other text
// unchanged.
QString isoDate(const QString& text)
{
    if (text.isEmpty())
        return text;
    if (const std::optional<QString> d = fileDate(text))
        return *d;
    return text;
}

// A stored time of day as "HH:mm:ss"; a text that does not read as a time unchanged.
QString isoTime(const QString& text)
{
    if (text.isEmpty())
        return text;
    for (const char* form : {"HH:mm:ss", "H:mm:ss", "H:mm"}) {
        const QTime t = QTime::fromString(text, QLatin1String(form));
        if (t.isValid())
            return t.toString(QStringLiteral("HH:mm:ss"));
    }
    if (vb::IsDate(text))
        return vb::CDate(text).time().toString(QStringLiteral("HH:mm:ss"));
    return text;
}

class Writer {
public:
    Writer(QString& text, const BreakerProjectObjects& o, const CommentType* demoComments = nullptr)
        : m_text(text), m_dl(*o.dataLayer), m_db(*o.devInfo), m_control(*o.control), m_demoComments(demoComments),
          m_savedOn(o.savedOn)
    {
    }

    void run()
    {
        m_dev = m_dl.DeviceData();
        const QString key = m_dev.strBaugruppe;
        IDeviceLookup* info = m_dl.obKyrInfo() ? m_dl.obKyrInfo() : &m_db;
        m_motor = info->GetDevParam(key, QStringLiteral("IxoFunction")) == QLatin1String("Motor");
        const QDateTime now = m_savedOn.isValid() ? m_savedOn : Clock::instance().now();

        line(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>"));
        line(QStringLiteral("<?xml:stylesheet type=\"text/xsl\" href=\"Kyr.xsl\"?>"));
        line(QStringLiteral("<Kyr") + attr("vers", QStringLiteral("100")) + attr("Datum", now.date().toString(QStringLiteral("yyyy-MM-dd")))
             + attr("Uhrzeit", FormatTime(now.time(), QStringLiteral("HH:MM:SS"))) + QStringLiteral(" devicelistversion = \"")
             + XmlAttr(m_db.GetFileVersion()) + QStringLiteral("\" > "));

        line(QStringLiteral("<Identifikation>"));
        line(comment(231));
        line(QStringLiteral("<LS") + attr("Baugroesse", key) + attr("Funktion", m_dev.strGeraetetyp) + attr("Typ", m_dev.strGeraet)
             + attr("Seriennr", num(m_dev.Seriennummer)) + attr("SW-Version", m_dev.VersionLS_SW) + attr("Modul", flag(m_dev.bMitModul))
             + attr("Idn-Modul", flag(m_dev.bMitIdnModul)) + attr("Polzahl", num(m_dev.Polzahl))
             + attr("Nullstrom", m_dev.strNullstrom) + attr("Nennstrom", num(m_dev.Iu)) + QStringLiteral(" />"));
        line(QStringLiteral("<Modul") + attr("Typ", m_dev.ModulTyp) + attr("HW-Version", m_dev.VersionModul_HW)
             + attr("SW-Version", m_dev.VersionModul_SW) + QStringLiteral(" />"));
        // The demo data file keeps the comment texts of the simulation window.
        const CommentType c = m_demoComments ? *m_demoComments : m_dl.Comments();
        line(QStringLiteral("<Kommentar") + attr("Anlagenkennzeichen", c.Anlagenkennzeichen) + attr("Autor", c.Autor)
             + attr("Benutzerinformation", c.Benutzerinformation) + attr("Datum", c.Datum) + attr("Uhrzeit", c.Uhrzeit)
             + attr("Bezeichnung", c.Bezeichnung) + QStringLiteral(" />"));
        line(QStringLiteral("</Identifikation>"));

        const LS_DataType akt = m_dl.AktDaten();
        const LS_DataValType aktVal = m_dl.AktDatenVal();
        const ParameterValType aktParamVal = m_dl.AktParamVal();
        const CDataLayer::SettingLists filled = m_dl.FilledSettingLists();

        if (!demo()) {
            line(QStringLiteral("<Schaltereinstellungen>"));
            line(comment(232));
            settings(akt.HW, aktParamVal.I2T, filled.switches);
            line(QStringLiteral("</Schaltereinstellungen>"));

            line(QStringLiteral("<Sollwerte>"));
            line(comment(233));
            settings(m_dl.SollParam(), m_dl.SollParamVal().I2T, filled.targets);
            line(QStringLiteral("</Sollwerte>"));
        }

        line(QStringLiteral("<AktuelleWerte") + recordDate(akt.Datum, akt.Uhrzeit) + QStringLiteral(" >"));
        line(comment(234));
        tripsAndAlarms(aktVal.Status_Val, aktVal.HW_Val.I2T || aktParamVal.I2T);
        phases(aktVal.Status_Val);
        line(QStringLiteral("<Stromwerte>"));
        line(comment(238));
        const bool four = m_dev.Polzahl == 4;
        const bool idn = m_dl.settings().earthFaultModule();
        line(wert("IEff1abs", current(aktVal.IEff1abs)));
        line(wert("IEff2abs", current(aktVal.IEff2abs)));
        line(wert("IEff3abs", current(aktVal.IEff3abs)));
        if (four)
            line(wert("IEff4abs", current(aktVal.IEff4abs)));
        if (idn)
            line(wert("IdnEffabs", current(aktVal.IdnEffabs)));
        line(wert("Imaxabs", current(aktVal.Imaxabs)));
        // Live values in percent of a reference not available are no values: they are written
        // empty, never as 0.
        const BreakerSettings& st = m_dl.settings();
        const bool live = m_dl.Reported().has(ReportedValues::Live);
        const bool irRel = !live || st.relativeKnown(Setting::Ir);
        const bool idnRel = !live || st.relativeKnown(Setting::Idn);
        const auto relative = [&](float v, bool known) { return known ? current(v) : QString(); };
        line(wert("IEff1rel", relative(aktVal.IEff1rel, irRel)));
        line(wert("IEff2rel", relative(aktVal.IEff2rel, irRel)));
        line(wert("IEff3rel", relative(aktVal.IEff3rel, irRel)));
        if (four)
            line(wert("IEff4rel", relative(aktVal.IEff4rel, irRel)));
        if (idn)
            line(wert("IdnEffrel", relative(aktVal.IdnEffrel, idnRel)));
        line(wert("Imaxrel", relative(aktVal.Imaxrel, irRel)));
        line(QStringLiteral("</Stromwerte>"));
        line(QStringLiteral("<Parameter>"));
        line(comment(239));
        // The reported settings as the breaker reported them: a position outside its type's list is
        // written as it came, with no value.
        settings(m_dl.AktParam(), aktParamVal.I2T, filled.reported);
        line(QStringLiteral("</Parameter>"));
        line(QStringLiteral("</AktuelleWerte>"));

        line(QStringLiteral("<Diagnose>"));
        // The demo data file keeps the simulated diagnosis memory.
        const DiagnoseType diag = demo() ? m_dl.demo().DemoDiagnose() : m_dl.Diagnose();
        const DiagnoseValType diagVal = demo() ? m_dl.demo().DemoDiagnoseVal() : m_dl.DiagnoseVal();
        for (int k = 0; k <= 9; ++k) {
            if (!diag.Nr[k].DatenVorhanden)
                continue;
            const LS_DiagValType& v = diagVal.Nr[k];
            line(QStringLiteral("<DiagnoseSatz") + attr("Nr", num(k)) + recordDate(diag.Nr[k].Datum, diag.Nr[k].Uhrzeit)
                 + QStringLiteral(" >"));
            tripsAndAlarms(v.Status_Val, v.Params_Val.I2T);
            line(QStringLiteral("<Parameter>"));
            line(comment(240));
            settings(diag.Nr[k].Params, v.Params_Val.I2T, true);
            line(QStringLiteral("</Parameter>"));
            phases(v.Status_Val);
            line(QStringLiteral("</DiagnoseSatz>"));
        }
        line(QStringLiteral("</Diagnose>"));

        line(QStringLiteral("<Trendsettings>"));
        line(wert("TrendValues", m_control.bRelativeTrendValues() ? QStringLiteral("REL") : QStringLiteral("ABS")));
        line(wert("SamplingRate", num(m_control.iSamplingRate())));
        line(QStringLiteral("</Trendsettings>"));
        line(QStringLiteral("</Kyr>"));
    }

private:
    void line(const QString& l) { AppendLine(m_text, l); }
    bool demo() const { return m_demoComments != nullptr; }

    QString recordDate(const QString& datum, const QString& uhrzeit)
    {
        // The demo data file writes every stored stamp, valid or not: an empty text stays empty.
        if (demo())
            return attr("Datum", isoDate(datum)) + attr("Uhrzeit", isoTime(uhrzeit));
        const std::optional<QString> d = fileDate(datum);
        if (!d)
            return attr("Datum", QString()) + attr("Uhrzeit", QString());
        return attr("Datum", *d) + attr("Uhrzeit", FormatTime(uhrzeit, QStringLiteral("HH:MM:SS")));
    }

    // The settings the breaker offers, each with its position in the record, the type's text for
    // it, its unit and reference, as the settings home tells them; a position outside its type's
    // list is written as it is, with the list's text for it. A list nothing filled holds only
    // start positions, no breaker's settings: its elements say so with the index that means no
    // value (and the list's text for it), the I2t flag off.
    void settings(const ParameterType& p, bool i2t, bool filled)
    {
        const BreakerSettings& home = m_dl.settings();
        for (Setting s : kRecordSettingOrder) {
            const SettingFact& fact = home[s];
            if (!fact.offered)
                continue;
            const uint8_t position = filled ? settingPosition(p, s) : kNoValue;
            line(QLatin1Char('<') + settingName(s) + attr("Idx", num(position)) + attr("Wert", home.positionText(s, position))
                 + attr("Unit", fact.unit) + attr("Depends", fact.reference ? fact.reference->name() : QString())
                 + QStringLiteral("/>"));
        }
        if (home.i2tOffered())
            line(wert("I2T", flag(filled && i2t)));
    }

    void tripsAndAlarms(const StatusValType& s, bool i2tActive)
    {
        line(QLatin1Char('<') + tripFlagsElement() + QLatin1Char('>'));
        line(comment(235));
        // The trips of the protection functions; a trip by Isd as the pages show it, whichever
        // flag the data layer reported it in.
        const IsdTripShown isd = isdTripShown(s, i2tActive);
        line(wert(tripFlagName(TripFlag::Ii), flag(s.bIi)));
        line(wert(tripFlagName(TripFlag::Isd), flag(isd.isd)));
        line(wert(tripFlagName(TripFlag::Ir), flag(s.bIr)));
        line(wert(tripFlagName(TripFlag::Idn), flag(s.bIdn)));
        line(wert(tripFlagName(TripFlag::I2T), flag(isd.i2t)));
        line(wert(tripFlagName(TripFlag::Com), flag(s.Com)));
        line(wert(tripFlagName(TripFlag::Temp), flag(s.Temp)));
        if (m_motor)
            line(wert(tripFlagName(TripFlag::Mot), flag(s.HWErr)));
        line(QStringLiteral("</") + tripFlagsElement() + QLatin1Char('>'));
        line(QStringLiteral("<Alarme>"));
        line(comment(236));
        line(wert("Lastwarnung", flag(s.Lastwng)));
        line(wert("Ueberlast1", flag(s.Ueberl1)));
        line(wert("Ueberlast2", flag(s.Ueberl2)));
        if (m_motor)
            line(wert("Unsymmetrie", flag(s.Unsymm)));
        line(QStringLiteral("</Alarme>"));
    }

    void phases(const StatusValType& s)
    {
        line(QStringLiteral("<Phasen>"));
        line(comment(241));
        line(wert("Phase1", s.Phase1));
        line(wert("Phase2", s.Phase2));
        line(wert("Phase3", s.Phase3));
        if (m_dev.Polzahl == 4)
            line(wert("Phase4", s.Phase4));
        line(QStringLiteral("</Phasen>"));
    }

    QString& m_text;
    CDataLayer& m_dl;
    IDeviceLookup& m_db;
    Marvent& m_control;
    const CommentType* m_demoComments;
    QDateTime m_savedOn;
    DeviceDataType m_dev;
    bool m_motor = false;
};

// --- Reader ---

class Reader : public BreakerFileReader {
public:
    Reader(const XmlDocument& doc, const BreakerProjectObjects& o)
        : BreakerFileReader(doc, *o.devInfo), m_dl(*o.dataLayer), m_control(*o.control)
    {
    }

    bool run() override
    {
        // 1. Time stamp of the live data.
        LS_DataType akt;
        akt.Datum = must(QStringLiteral("Kyr/AktuelleWerte/@Datum"));
        akt.Uhrzeit = LongTime(mustValue(QStringLiteral("Kyr/AktuelleWerte/@Uhrzeit")));

        // 2. Identification with its two checks.
        DeviceDataType dev;
        CommentType c;
        const auto serial = [this] { return ToLong(mustValue(QStringLiteral("Kyr/Identifikation/LS/@Seriennr"))); };
        if (!readIdentification(dev, c, serial))
            return false;

        // 3. Switch positions and target settings.
        LS_DataValType aktVal;
        ParameterValType soll, aktParam;
        CDataLayer::SettingLists filled;
        CDataLayer::LoadedPositions outsidePositions;
        filled.switches = settingBlock(QStringLiteral("Kyr/Schaltereinstellungen"), aktVal.HW_Val, nullptr,
                                       outsidePositions.switches);
        filled.targets = settingBlock(QStringLiteral("Kyr/Sollwerte"), soll, nullptr, outsidePositions.targets);

        // 4. Live trip causes, alarms, phases and currents, then the reported settings.
        const QString a = QStringLiteral("Kyr/AktuelleWerte/");
        ReadLiveValues(m_doc, [this](const QString& path) { return mustValue(path); }, dev.Polzahl == 4, dev.bMitIdnModul, aktVal);
        const bool asym = aktVal.IEff1rel != aktVal.IEff2rel || aktVal.IEff1rel != aktVal.IEff3rel;
        m_outside.emplace();
        filled.reported = settingBlock(a + QStringLiteral("Parameter"), aktParam, &asym, outsidePositions.reported);
        const std::array<QString, kSettingCount> outside = *m_outside;
        m_outside.reset();

        // 5. Hand-over.
        m_dl.setDeviceData(dev);
        m_dl.setComments(c);
        m_dl.setSollParamVal(soll);
        m_dl.setAktParamVal(aktParam);
        m_dl.setAktDatenVal(aktVal);
        akt.DatenVorhanden = true;
        m_dl.setAktDaten(akt);
        m_dl.setFilledSettingLists(filled);
        m_dl.setLoadedOutsideList(outside);
        m_handedOver = true;

        // 6. Diagnosis records; each one the file holds starts empty.
        DiagnoseType diag;
        DiagnoseValType diagVal;
        for (int k = 0; k <= 9; ++k)
            diag.Nr[k].DatenVorhanden = false;
        for (xmlNodePtr n : DiagnosisRecords(m_doc)) {
            const std::optional<int> nr = recordNumber(n);
            if (!nr)
                continue;
            const int k = *nr;
            LS_DiagType& d = diag.Nr[k];
            LS_DiagValType& v = diagVal.Nr[k];
            d = LS_DiagType{};
            v = LS_DiagValType{};
            readDiagnosisRecord(n, d, v, RecordForm::Project, &outsidePositions.diagnosis[size_t(k)]);
        }
        m_dl.setDiagnoseVal(diagVal);
        m_dl.setDiagnose(diag);
        m_dl.setLoadedPositions(outsidePositions);

        // 8. Trend settings.
        if (const auto rel = ReadOptionalNodeValue(m_doc, QStringLiteral("Kyr/Trendsettings/TrendValues/@Wert")))
            m_control.setbRelativeTrendValues(*rel == QLatin1String("REL"));
        if (const auto rate = ReadOptionalNodeValue(m_doc, QStringLiteral("Kyr/Trendsettings/SamplingRate/@Wert")))
            m_control.setiSamplingRate(*rate);

        // 9. The data layer takes the loaded records.
        m_dl.LoadData();
        return true;
    }

private:
    // The value the device database gives setting `s` at the position `index`, refused by the
    // index when it does not fit the setting's field.
    float valueAt(Setting s, const FileValue& index)
    {
        const double value = vb::Val(m_db.GetValue(m_dev.strBaugruppe, settingName(s), index.text));
        return isCurrentSetting(s) ? ToSingle(index, value) : float(ToInt16(index, value));
    }

    // A block of settings (switch positions, target or reported settings): the defaults, then the
    // value of every setting the device has through the device database; `outside` takes the
    // position of each one whose value is none of its type's list. False when the block holds
    // settings and every one of them has the index that means no value: nothing filled it.
    bool settingBlock(const QString& block, ParameterValType& p, const bool* asym,
                      CDataLayer::LoadedPositions::Positions& outside)
    {
        int settings = 0;
        int noValue = 0;
        const auto get = [&](const QString& path) {
            const FileValue v = mustValue(block + QLatin1Char('/') + path);
            if (path.endsWith(QLatin1String("/@Idx"))) {
                ++settings;
                if (vb::Val(v.text) == kNoValue)
                    ++noValue;
                // A position that is no whole number or not one of its type's list is no value.
                else if (m_outside) {
                    const QString name = path.section(QLatin1Char('/'), 0, 0);
                    bool number = false;
                    const uint idx = v.text.trimmed().toUInt(&number);
                    const QString listed = number && idx < kNoValue ? m_db.GetValue(m_dev.strBaugruppe, name, QString::number(idx))
                                                                     : QString();
                    if (const std::optional<Setting> s = settingNamed(name);
                        s && (listed.isEmpty() || listed == QLatin1String("undef")))
                        (*m_outside)[size_t(settingIndex(*s))] = shownPosition(v.text);
                }
            }
            return v;
        };
        startSettingValues(p);
        for (Setting s : kRecordSettingOrder) {
            if (!has(s))
                continue;
            const FileValue index = get(settingName(s) + QStringLiteral("/@Idx"));
            setSettingValue(p, s, valueAt(s, index));
            outside[size_t(settingIndex(s))] = positionOutsideList(s, index);
        }
        if (asym)
            p.Asym = *asym;
        p.I2T = false;
        if (has(QStringLiteral("I2T"), false))
            p.I2T = isFlag(get(QStringLiteral("I2T/@Wert")).text);
        return settings == 0 || noValue < settings;
    }

    CDataLayer& m_dl;
    Marvent& m_control;
    // While the reported settings are read: the position, as the file writes it, of each one at
    // no position of its type's list (empty for the others).
    std::optional<std::array<QString, kSettingCount>> m_outside;
};

} // namespace

void ReadLiveValues(const XmlDocument& doc, const std::function<FileValue(const QString&)>& mustValue, bool fourPole,
                    bool idnModule, LS_DataValType& aktVal)
{
    const auto must = [&](const QString& path) { return mustValue(path).text; };
    const QString a = QStringLiteral("Kyr/AktuelleWerte/");
    StatusValType& s = aktVal.Status_Val;
    const auto flag = [&](TripFlag f) { return isFlag(must(a + tripFlagPath(f))); };
    const auto optionalFlag = [&](TripFlag f) {
        return isFlag(ReadOptionalNodeValue(doc, a + tripFlagPath(f)).value_or(QString()));
    };
    s.bIr = flag(TripFlag::Ir);
    s.bIi = flag(TripFlag::Ii);
    s.bIsd = flag(TripFlag::Isd);
    // The I2t trip: a trip by Isd with I2t on, which the data layer reports in bI2T.
    s.bI2T = optionalFlag(TripFlag::I2T);
    s.bIdn = flag(TripFlag::Idn);
    s.Com = flag(TripFlag::Com);
    s.Temp = flag(TripFlag::Temp);
    s.HWErr = optionalFlag(TripFlag::Mot);
    s.Lastwng = isFlag(must(a + QStringLiteral("Alarme/Lastwarnung/@Wert")));
    s.Ueberl1 = isFlag(must(a + QStringLiteral("Alarme/Ueberlast1/@Wert")));
    s.Ueberl2 = isFlag(must(a + QStringLiteral("Alarme/Ueberlast2/@Wert")));
    s.Unsymm = isFlag(ReadOptionalNodeValue(doc, a + QStringLiteral("Alarme/Unsymmetrie/@Wert")).value_or(QString()));
    s.Phase1 = LoadedText(must(a + QStringLiteral("Phasen/Phase1/@Wert")));
    s.Phase2 = LoadedText(must(a + QStringLiteral("Phasen/Phase2/@Wert")));
    s.Phase3 = LoadedText(must(a + QStringLiteral("Phasen/Phase3/@Wert")));
    if (fourPole)
        s.Phase4 = LoadedText(must(a + QStringLiteral("Phasen/Phase4/@Wert")));

    const QString st = a + QStringLiteral("Stromwerte/");
    const auto cur = [&](const char* name) { return ToSingle(mustValue(st + QLatin1String(name) + QStringLiteral("/@Wert"))); };
    // A relative current written empty had no reference: it reads as 0, what the data layer
    // holds for it.
    const auto rel = [&](const char* name) {
        const FileValue v = mustValue(st + QLatin1String(name) + QStringLiteral("/@Wert"));
        return v.text.isEmpty() ? 0.0f : ToSingle(v);
    };
    aktVal.IEff1abs = cur("IEff1abs");
    aktVal.IEff2abs = cur("IEff2abs");
    aktVal.IEff3abs = cur("IEff3abs");
    if (fourPole)
        aktVal.IEff4abs = cur("IEff4abs");
    if (idnModule)
        aktVal.IdnEffabs = cur("IdnEffabs");
    aktVal.Imaxabs = cur("Imaxabs");
    aktVal.IEff1rel = rel("IEff1rel");
    aktVal.IEff2rel = rel("IEff2rel");
    aktVal.IEff3rel = rel("IEff3rel");
    if (fourPole)
        aktVal.IEff4rel = rel("IEff4rel");
    if (idnModule)
        aktVal.IdnEffrel = rel("IdnEffrel");
    aktVal.Imaxrel = rel("Imaxrel");
}

void DatenAusgeben(QString& text, const BreakerProjectObjects& objects)
{
    if (!objects.dataLayer || !objects.devInfo || !objects.control)
        throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
    Writer(text, objects).run();
}

void DemoDatenAusgeben(QString& text, const BreakerProjectObjects& objects, const CommentType& comments)
{
    if (!objects.dataLayer || !objects.devInfo || !objects.control)
        throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
    Writer(text, objects, &comments).run();
}

bool LadeDatenAusXmlDoc(const XmlDocument& doc, const BreakerProjectObjects& objects)
{
    if (!objects.dataLayer || !objects.devInfo || !objects.control) {
        MessageService::instance().showError(QStringLiteral("LadeDatenAusXmlDoc"), vb::ErrObjectVariableNotSet,
                                             vb::VbError::standardDescription(vb::ErrObjectVariableNotSet), 0);
        return false;
    }
    Reader reader(doc, objects);
    return RunBreakerFileReader(reader, *objects.devInfo, QStringLiteral("LadeDatenAusXmlDoc"));
}

} // namespace project

/*
 * Writes the Ixo device's data as a UTF-16 XML project text and reads such a document back into
 * the Ixo data interface. IxoDatenAusgeben builds the text line by line from the parameters,
 * device data and comments, with the device database supplying value texts and index translations.
 * LadeDatenAusXmlDocIxo checks its objects and runs an IxoReader. The reader reads required values
 * through mustValue and converts them with range checks that throw. It then sets comments, device
 * data and parameters on the data interface and calls LoadData last. The firmware byte helpers
 * pack a version "a.b.c" into 2+3+3 bits, used both for the file attribute and for the padded key
 * of the database's translation calls.
 */
#include "app/project/ixoproject.h"

#include "app/frame/basglobalsandinits.h"
#include "app/frame/basregistry.h"
#include "app/project/filevalue.h"
#include "app/project/projectlog.h"
#include "app/project/projecttext.h"
#include "interfaces/breakersetting.h"
#include "interfaces/devicelookup.h"
#include "interfaces/ixoprojectdata.h"
#include "platform/clock.h"
#include "platform/messageservice.h"
#include "platform/vb.h"
#include "platform/xmldocument.h"

#include <array>
#include <cmath>
#include <libxml/tree.h>
#include <limits>
#include <optional>

namespace project {

namespace {

// The names of the device's display languages 1..6 in each language the program runs in, as the
// writer puts them into "Sprache": a file keeps the name in the language of the program that
// wrote it, so a file is read back whichever language the program runs in now.
constexpr std::array<std::array<const char16_t*, 6>, 2> kIxoLanguageNames{{
    {u"English", u"German", u"French", u"Spanish", u"Italian", u"Portuguese"},
    {u"Englisch", u"Deutsch", u"Französisch", u"Spanisch", u"Italienisch", u"Portugiesisch"},
}};

// The position of the file's display language among those the firmware offers, or nothing when
// the name is not known. The names of the present language come first, the last entry that
// matches winning: an empty name matches the entries a firmware with fewer than six languages
// leaves empty, so it gives 5.
std::optional<uint8_t> ixoLanguageFromName(const QString& name, quint8 firmware)
{
    // The first pass checks the present language's names. It has no break, so a later equal entry
    // overrides an earlier one.
    std::optional<uint8_t> present;
    for (int i = 0; i <= 5; ++i)
        if (IxoLanguageNames()[i] == name)
            present = uint8_t(i);
    if (present)
        return present;
    // The second pass tries both built-in tables. Position counts only the languages the firmware
    // offers. For a firmware where IsIxoLanguage refuses j = 2, "French" (j = 3) gives 1.
    for (const auto& names : kIxoLanguageNames) {
        int position = 0;
        for (int j = 1; j <= 6; ++j) {
            if (!IsIxoLanguage(j, firmware))
                continue;
            if (QStringView(names[size_t(j - 1)]) == name)
                return uint8_t(position);
            ++position;
        }
    }
    // The caller turns this into language 0.
    return std::nullopt;
}

// Firmware bytes 0x48..0x4F are versions 1.1.0 to 1.1.7. They decide whether the writer adds
// Profibus-Profil and whether the daylight flag is named Sommerzeit or Quittierung.
bool olderGeneration(uint8_t f)
{
    return f >= 0x48 && f <= 0x4F;
}

// The highest position the file writes as a number: a higher one is written as "-".
constexpr int highestFilePosition(Setting s)
{
    // Used only by the writer, to choose between the number and "-".
    return s == Setting::Ir ? 12 : 8;
}

} // namespace

QString FWByteToString(uint8_t b)
{
    // Two top bits, three middle bits, three low bits. For example, 0x48 = 72 gives 72>>6 = 1,
    // (72>>3)&7 = 1 and 72&7 = 0, so "1.1.0".
    return num(b >> 6) + QLatin1Char('.') + num((b >> 3) & 7) + QLatin1Char('.') + num(b & 7);
}

QString FWByteToFormatedString(uint8_t b)
{
    // The same split, with each part padded to three digits ("001.001.000" for 0x48). It serves as
    // the version key of the database's Ixo translation calls.
    const auto three = [](int n) { return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')); };
    return three(b >> 6) + QLatin1Char('.') + three((b >> 3) & 7) + QLatin1Char('.') + three(b & 7);
}

// The inverse of FWByteToString. Empty text, a part count other than three, a non-number or a part
// out of range gives 0, which is the same result as a real "0.0.0".
uint8_t FWStringToByte(const QString& text)
{
    if (text.isEmpty())
        return 0;
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return 0;
    int value = 0;
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const int n = parts[i].trimmed().toInt(&ok);
        if (!ok || n < 0 || n > (i == 0 ? 3 : 7))
            return 0;
        // "1.1.0" gives ((0·8+1)·8+1)·8+0 = 72 = 0x48.
        value = value * 8 + n;
    }
    return static_cast<uint8_t>(value);
}

// Compares the first three dot parts with 1.2.5, and the first part that differs decides. A
// missing part counts as 0. So "1.2.4" and "1.2" need translation, while "1.3", "1.2.5" and "2" do
// not.
bool NeedsIxoTranslation(const QString& deviceListVersion)
{
    const QStringList parts = deviceListVersion.split(QLatin1Char('.'));
    const int reference[3] = {1, 2, 5};
    for (int i = 0; i < 3; ++i) {
        double n = 0;
        if (i < parts.size() && !vb::tryVal(parts[i], &n))
            return false;  // a number beyond any range is no older version
        if (n != reference[i])
            return n < reference[i];
    }
    return false;
}

// A missing data or lookup object throws instead of writing. Any prepareDownload callback runs
// before the values are read, so the text shows what it leaves in the parameters.
void IxoDatenAusgeben(QString& text, const IxoProjectObjects& o)
{
    if (!o.ixo || !o.devInfo)
        throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
    IIxoProjectData& ixo = *o.ixo;
    IDeviceLookup& db = *o.devInfo;
    if (o.prepareDownload)
        o.prepareDownload();
    const Ixo_ParameterType p = ixo.NewIxoParam();
    const IxoDeviceDataType d = ixo.DeviceData();
    const CommentTypeIxo c = ixo.Comments();
    const uint8_t f = p.SWVersion;
    const QString fx = FWByteToFormatedString(f);
    const QString t = d.strBaugruppe;
    // A valid savedOn is written as the save time; otherwise the clock's present time is used.
    const QDateTime now = o.savedOn.isValid() ? o.savedOn : Clock::instance().now();
    const auto line = [&](const QString& l) { AppendLine(text, l); };

    line(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>"));
    line(QStringLiteral("<?xml:stylesheet type=\"text/xsl\" href=\"Kyr.xsl\"?>"));
    // The reader later splits Datum at '-' and Uhrzeit at ':' to set the device clock.
    line(QStringLiteral("<Ixo") + attr("vers", QStringLiteral("100")) + attr("Datum", now.date().toString(QStringLiteral("yyyy-MM-dd")))
         + attr("Uhrzeit", FormatTime(now.time(), QStringLiteral("HH:MM:SS"))) + attr("devicelistversion", db.GetFileVersion())
         + QStringLiteral(" > "));
    // Hardware version 255 is written as a single space, and the reader maps a single space back
    // to 255.
    line(QStringLiteral("<Identifikation") + attr("Firmware-Version", FWByteToString(f))
         + attr("Ixo-Version", p.HWVersion == 255 ? QStringLiteral(" ") : num(p.HWVersion)) + attr("Seriennummer", num(p.Seriennr_Start))
         + QStringLiteral(" >"));
    line(comment(251));
    // The Kommentar element spans several lines. Each attr text loses its first character through
    // mid(1) because the previous line already ends in a space. The user information is the
    // escaped element text, which the reader takes from textNode().
    line(QStringLiteral("<Kommentar") + attr("Bezeichnung", c.Bezeichnung) + QLatin1Char(' '));
    line(attr("Anlagenkennzeichen", c.Anlagenkennzeichen).mid(1) + QLatin1Char(' '));
    line(attr("Autor", c.Autor).mid(1) + QLatin1Char(' '));
    line(attr("Datum", c.Datum).mid(1) + QLatin1Char(' '));
    line(attr("Uhrzeit", c.Uhrzeit).mid(1) + QLatin1Char('>') + XmlEscape(c.Benutzerinformation) + QStringLiteral("</Kommentar>"));
    line(QStringLiteral("<Tripunit") + attr("Baugroesse", t) + attr("Funktion", d.strGeraetetyp) + attr("Typ", d.strGeraet)
         + attr("Seriennr", num(d.Seriennummer)) + attr("SW-Version", d.VersionLS_SW) + attr("Modul", flag(d.bMitModul))
         + attr("Idn-Modul", flag(d.bMitIdnModul)) + attr("Polzahl", num(d.Polzahl)) + attr("Nullstrom", d.strNullstrom)
         + attr("Nennstrom", num(d.Iu)) + QLatin1Char('>'));
    line(QStringLiteral("<Modul") + attr("Typ", d.ModulTyp) + attr("HW-Version", d.VersionModul_HW) + attr("SW-Version", d.VersionModul_SW)
         + QStringLiteral(" />"));
    line(QStringLiteral("</Tripunit>"));
    line(QStringLiteral("</Identifikation>"));

    // languageNeutral writes the language number; otherwise it writes the name from Sprache, which
    // the reader looks up by name.
    QString settings = QStringLiteral("<Einstellungen")
                       + attr("Sprache", o.languageNeutral ? num(p.LanguageID) : ixo.Sprache(p.LanguageID));
    if (olderGeneration(f))
        settings += attr("Profibus-Profil", num(p.ProfibusProfil));
    settings += attr("Absolutwertdarstellung", flag(p.DarstellungAbsolut)) + attr("Anlaufstop", flag(p.AnlaufHalt));
    // The same field p.Sommerzeit goes under a different attribute name per generation. The reader
    // takes Sommerzeit first and falls back to Quittierung.
    settings += olderGeneration(f) ? attr("Sommerzeit", flag(p.Sommerzeit)) : attr("Quittierung", flag(p.Sommerzeit));
    // The password is padded to four digits, so 42 is written as "0042".
    settings += attr("Passwort", QStringLiteral("%1").arg(p.Passwort, 4, 10, QLatin1Char('0'))) + QStringLiteral(" >");
    line(settings);
    line(comment(252));
    line(QStringLiteral("</Einstellungen>"));

    // The motor function is stored as its global index minus 100, and the reader adds the 100 back
    // before translating.
    const int32_t motor = db.TransIxoGlobalIdx(QStringLiteral("Out"), fx, p.Motorfunktion) - 100;
    // The changeover time is widened before the multiplication by 100, which gives milliseconds.
    line(QStringLiteral("<Motor") + attr("function", num(motor)) + attr("SchaltelementTyp", num(p.SchaltelementTyp))
         + attr("Umschaltzeit", num(qint64(p.Umschaltzeit) * 100)) + QStringLiteral(" />"));
    // Fernantrieb is written only for firmware above 0x48. The reader treats it as optional.
    if (f > 0x48)
        line(QStringLiteral("<Fernantrieb") + attr("value", num(p.SelektEingaenge)) + QStringLiteral(" />"));
    QString outputs = QStringLiteral("<Ausgangsbedingungen");
    for (int i = 0; i <= 5; ++i) {
        // Conditions 0..3 are enabled as the data interface reports for the motor function.
        // Conditions 4 and 5 are enabled only when SelektEingaenge is 0.
        const bool enabled = i <= 3 ? ixo.IsAusgangsbedingungEnabled(p.Motorfunktion, i) : p.SelektEingaenge == 0;
        outputs += QStringLiteral(" Q%1=\"%2\" Q%1enable=\"%3\"").arg(i).arg(p.Ausgangbedingung[i]).arg(flag(enabled));
    }
    line(outputs + QStringLiteral(" >"));
    line(comment(254));
    line(QStringLiteral("</Ausgangsbedingungen>"));
    QString lines = QStringLiteral("<Defaultanzeige");
    for (int i = 0; i <= 5; ++i)
        lines += QStringLiteral(" Z%1=\"%2\"").arg(i).arg(p.Zeile[i]);
    line(lines + QStringLiteral(" >"));
    line(comment(255));
    line(QStringLiteral("</Defaultanzeige>"));

    line(QStringLiteral("<Parameter>"));
    line(comment(239));
    for (Setting s : kRecordSettingOrder) {
        const QString name = settingName(s);
        // With a known size, the loop skips settings the database has no type for, and earth-fault
        // settings when there is no identification module. With an empty size, every setting is
        // written with its position only.
        if (!t.isEmpty() && (db.GetType(t, name).isEmpty() || (isEarthFaultSetting(s) && !d.bMitIdnModul)))
            continue;
        const uint8_t v = ixoSettingPosition(p, s);
        // A position above the limit is written as "-", and the reader then leaves that setting at
        // its not-defined value.
        line(QLatin1Char('<') + name + attr("Idx", v <= highestFilePosition(s) ? num(v) : QStringLiteral("-")));
        if (!t.isEmpty()) {
            line(attr("Wert", db.GetValue(t, name, num(v))));
            line(attr("FixValue", db.GetFixValue(t, name)));
            line(attr("Unit", db.GetUnit(t, name)) + attr("Depends", db.GetDepends(t, name)));
        }
        line(QStringLiteral("/>"));
    }
    // Only bit 0 of ParamByte is written, matching what the reader restores.
    if (t.isEmpty() || !db.GetType(t, QStringLiteral("I2T")).isEmpty()) {
        line(QStringLiteral("<I2T") + attr("Wert", flag(p.ParamByte & 1)));
        if (!t.isEmpty())
            line(attr("FixValue", db.GetFixValue(t, QStringLiteral("I2T"))));
        line(QStringLiteral("/>"));
    }
    line(QStringLiteral("</Parameter>"));
    line(QStringLiteral("<Labels>"));
    line(QStringLiteral("<!--Hier werden Eingangs- und Ausgangsbelegungen gespeichert-->"));
    // In a language-neutral text, labels that labelFixed reports as fixed are written empty.
    const auto label = [&](bool output, int i) {
        if (o.languageNeutral && o.labelFixed && o.labelFixed(output, i))
            return QString();
        return output ? ixo.IxoOutputs(i) : ixo.IxoInputs(i);
    };
    for (int i = 0; i <= 5; ++i) {
        line(QStringLiteral("<Input") + attr("name", num(i)) + attr("text", label(false, i)) + QStringLiteral("/>"));
        line(QStringLiteral("<Output") + attr("name", num(i)) + attr("text", label(true, i)) + QStringLiteral("/>"));
    }
    line(QStringLiteral("</Labels>"));
    line(QStringLiteral("</Ixo>"));
}

namespace {

class IxoReader {
public:
    // Keeps references only, so the document and the objects must outlive the reader. The entry
    // point has already checked that ixo and devInfo are set.
    IxoReader(const XmlDocument& doc, bool upload, const IxoProjectObjects& o)
        : m_doc(doc), m_upload(upload), m_o(o), m_ixo(*o.ixo), m_db(*o.devInfo)
    {
    }

    bool run()
    {
        // Read first, so a file without a device-list version stops before anything is set.
        const bool translate = NeedsIxoTranslation(must("Ixo/@devicelistversion"));
        const FileValue dateValue = mustValue("Ixo/@Datum");
        const FileValue timeValue = mustValue("Ixo/@Uhrzeit");
        const QString& fileDate = dateValue.text;
        const QString& fileTime = timeValue.text;
        // A demo-mode upload leaves the comments and device data alone and takes over only the
        // settings and labels.
        const bool demoUpload = m_upload && m_o.demoMode;

        Ixo_ParameterType p;
        IxoDeviceDataType d;
        if (!demoUpload) {
            CommentTypeIxo c;
            const auto commentAttr = [&](const char* name) {
                return LoadedText(ReadNodeValue(m_doc, QStringLiteral("Ixo/Identifikation/Kommentar/@") + QLatin1String(name))
                                      .value_or(QString()));
            };
            c.Bezeichnung = commentAttr("Bezeichnung");
            c.Anlagenkennzeichen = commentAttr("Anlagenkennzeichen");
            c.Autor = commentAttr("Autor");
            c.Datum = commentAttr("Datum");
            c.Uhrzeit = commentAttr("Uhrzeit");
            c.Benutzerinformation =
                LoadedText(ReadOptionalNodeValue(m_doc, QStringLiteral("Ixo/Identifikation/Kommentar/textNode()")).value_or(QString()));
            // The comments are set before the size check below, so a refused size still leaves
            // them changed.
            m_ixo.setComments(c);

            m_db.SetTUVersion(QString());
            d.strBaugruppe = must("Ixo/Identifikation/Tripunit/@Baugroesse");
            // An unknown size shows box 217 and returns false before any parameters are set.
            if (!d.strBaugruppe.isEmpty() && !m_db.DevExists(d.strBaugruppe)) {
                MsgBox(GetResText(217) + QLatin1Char(' ') + d.strBaugruppe, vb::vbCritical, ProgramTitle());
                return false;
            }
            d.strGeraetetyp = must("Ixo/Identifikation/Tripunit/@Funktion");
            d.strGeraet = must("Ixo/Identifikation/Tripunit/@Typ");
            d.Seriennummer = ToLong(mustValue("Ixo/Identifikation/Tripunit/@Seriennr"));
            d.VersionLS_SW = must("Ixo/Identifikation/Tripunit/@SW-Version");
            d.bMitModul = must("Ixo/Identifikation/Tripunit/@Modul") == QLatin1String("1");
            d.bMitIdnModul = must("Ixo/Identifikation/Tripunit/@Idn-Modul") == QLatin1String("1");
            d.Polzahl = ToInt16(mustValue("Ixo/Identifikation/Tripunit/@Polzahl"));
            d.strNullstrom = must("Ixo/Identifikation/Tripunit/@Nullstrom");
            d.Iu = ToInt16(mustValue("Ixo/Identifikation/Tripunit/@Nennstrom"));
            d.ModulTyp = must("Ixo/Identifikation/Tripunit/Modul/@Typ");
            d.VersionModul_HW = must("Ixo/Identifikation/Tripunit/Modul/@HW-Version");
            d.VersionModul_SW = must("Ixo/Identifikation/Tripunit/Modul/@SW-Version");
        }

        // The device clock from the time the file was saved.
        const int colon = fileTime.indexOf(QLatin1Char(':'));
        const int dash = fileDate.indexOf(QLatin1Char('-'));
        if (dash < 0)
            RefuseDate(dateValue);
        if (colon < 0)
            RefuseTime(timeValue);
        // Each part is a byte of the device's clock; a part beyond it is no date or time.
        const auto part = [](const FileValue& whole, const QString& text, long offset) {
            double number = 0;
            if (!vb::tryVal(text, &number))
                number = std::numeric_limits<double>::infinity();
            return uint8_t(ToWhole(whole, number, offset, offset + 255) - offset);
        };
        // "14:07:09" gives hour 14, minute 7 and second 9. "2024-03-05" gives year 24, month 3 and
        // day 5.
        const QString restTime = fileTime.mid(colon + 1);
        const int colon2 = restTime.indexOf(QLatin1Char(':'));
        p.Stunden = part(timeValue, fileTime.left(colon), 0);
        p.Minuten = part(timeValue, colon2 < 0 ? restTime : restTime.left(colon2), 0);
        p.Sekunden = part(timeValue, colon2 < 0 ? QString() : restTime.mid(colon2 + 1), 0);
        const QString restDate = fileDate.mid(dash + 1);
        const int dash2 = restDate.indexOf(QLatin1Char('-'));
        p.Jahr = part(dateValue, fileDate.left(dash), 2000);
        p.Monat = part(dateValue, dash2 < 0 ? restDate : restDate.left(dash2), 0);
        p.Tag = part(dateValue, dash2 < 0 ? QString() : restDate.mid(dash2 + 1), 0);

        p.SWVersion = FWStringToByte(must("Ixo/Identifikation/@Firmware-Version"));
        // A version FWStringToByte could not read (0) is taken as 0x48, that is 1.1.0.
        if (p.SWVersion == 0)
            p.SWVersion = 0x48;
        const QString fx = FWByteToFormatedString(p.SWVersion);
        const FileValue hw = mustValue("Ixo/Identifikation/@Ixo-Version");
        p.HWVersion = hw.text == QLatin1String(" ") ? 255 : ToByte(hw, WholeNumber(hw));
        const FileValue serial = mustValue("Ixo/Identifikation/@Seriennummer");
        // The serial number must fit a 32-bit signed value, or ToWhole refuses it.
        p.Seriennr_Start = int32_t(ToWhole(serial, WholeNumber(serial), std::numeric_limits<int32_t>::min(),
                                           std::numeric_limits<int32_t>::max()));

        // Runs with the file's firmware before the name lookup, which reads IxoLanguageNames() for
        // the present language.
        Fill_IxoLanguages(p.SWVersion);
        const QString language = must("Ixo/Einstellungen/@Sprache");
        // A name not found gives language 0.
        p.LanguageID = ixoLanguageFromName(language, p.SWVersion).value_or(0);

        const auto optionalByte = [&](const char* path) -> std::optional<uint8_t> {
            if (const auto v = SelectFileValue(m_doc, QLatin1String(path)))
                return ToByte(*v, WholeNumber(*v));
            return std::nullopt;
        };
        p.ProfibusProfil = optionalByte("Ixo/Einstellungen/@Profibus-Profil").value_or(0);
        const FileValue absolute = mustValue("Ixo/Einstellungen/@Absolutwertdarstellung");
        p.DarstellungAbsolut = ToByte(absolute, WholeNumber(absolute));
        const FileValue startStop = mustValue("Ixo/Einstellungen/@Anlaufstop");
        p.AnlaufHalt = ToByte(startStop, WholeNumber(startStop));
        // Sommerzeit wins when present, then Quittierung; when both are missing the value is 0.
        p.Sommerzeit = optionalByte("Ixo/Einstellungen/@Sommerzeit").value_or(optionalByte("Ixo/Einstellungen/@Quittierung").value_or(0));
        // Without a Passwort attribute the password stays at its default.
        if (const auto pw = SelectFileValue(m_doc, QStringLiteral("Ixo/Einstellungen/@Passwort")))
            p.Passwort = ToLong(*pw);

        // The motor function is stored 100 below its global index.
        const FileValue function = mustValue("Ixo/Motor/@function");
        // The upper bound is 100 below the int32 maximum so that adding 100 cannot overflow. For
        // example, "5" becomes 105 before the database translates it.
        int32_t g = int32_t(ToWhole(function, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max() - 100)) + 100;
        g = m_db.TransIxoIdxGlobal(QStringLiteral("Out"), fx, g);
        // ToInt16 checks the translated index against the file value that produced it.
        p.Motorfunktion = ToInt16(function, g);
        p.SchaltelementTyp = ToInt16(mustValue("Ixo/Motor/@SchaltelementTyp"));
        // The changeover time is stored in units of 100 ms.
        const FileValue changeover = mustValue("Ixo/Motor/@Umschaltzeit");
        // Flooring to whole units of 100 ms: 1250 ms gives 12. The checked range keeps the
        // quotient within -32768..32767, which CInt takes.
        const double milliseconds = ToNumber(changeover);
        CheckRange(changeover, std::floor(milliseconds / 100.0) * 100.0, -3276800, 3276799);
        p.Umschaltzeit = vb::CInt(std::floor(milliseconds / 100.0));
        if (const auto fa = SelectFileValue(m_doc, QStringLiteral("Ixo/Fernantrieb/@value")))
            p.SelektEingaenge = ToByte(*fa);

        // All six conditions are read and checked first, then all six display lines. A missing or
        // bad value therefore aborts before either is translated.
        std::array<FileValue, 6> outputs{}, displayLines{};
        for (int i = 0; i <= 5; ++i) {
            outputs[i] = mustValue(QStringLiteral("Ixo/Ausgangsbedingungen/@Q%1").arg(i));
            ToByte(outputs[i]);
        }
        for (int i = 0; i <= 5; ++i) {
            displayLines[i] = mustValue(QStringLiteral("Ixo/Defaultanzeige/@Z%1").arg(i));
            ToByte(displayLines[i]);
        }
        for (int i = 0; i <= 5; ++i) {
            const uint8_t v = ToByte(outputs[i]);
            // Without translation the byte is kept. With translation, 255 becomes the motor's
            // global index g and any other value is mapped by TransIxoSpecGlobal, each checked
            // again as a byte.
            p.Ausgangbedingung[i] = !translate ? v
                                    : v == 255 ? ToByte(outputs[i], g)
                                               : ToByte(outputs[i], m_db.TransIxoSpecGlobal(QStringLiteral("Out"), fx, v));
        }
        for (int i = 0; i <= 5; ++i) {
            const uint8_t v = ToByte(displayLines[i]);
            if (!translate) {
                p.Zeile[i] = v;
            } else {
                // Display lines are translated one-based. A value whose successor lies beyond the
                // database's last display becomes 0.
                const int n = v + 1;
                p.Zeile[i] = n > m_db.TransIxoGetEndDisplay(QStringLiteral("Display"), fx)
                                 ? 0
                                 : ToByte(displayLines[i], m_db.TransIxoSpecGlobal(QStringLiteral("Display"), fx, n));
            }
        }

        // A setting the file names no position of is not defined.
        for (Setting s : kRecordSettingOrder) {
            // Reset to not defined first, so a missing element or a "-" leaves that value.
            uint8_t& position = ixoSettingPosition(p, s);
            position = ixoNotDefined(s);
            const auto v = SelectFileValue(m_doc, QStringLiteral("Ixo/Parameter/%1/@Idx").arg(settingName(s)));
            if (v && v->text != QLatin1String("-"))
                position = ToByte(*v);
        }
        // Only the I2t bit: the other bits (asymmetry among them) are not the file's to set.
        p.ParamByte = ReadOptionalNodeValue(m_doc, QStringLiteral("Ixo/Parameter/I2T/@Wert")).value_or(QString()) == QLatin1String("1")
                          ? 1
                          : 0;

        labels("Input", &IIxoProjectData::setIxoInputs);
        labels("Output", &IIxoProjectData::setIxoOutputs);

        // The order is device data (except on a demo upload), then parameters, then LoadData. The
        // password is kept for the entry point's notice.
        if (!demoUpload)
            m_ixo.setDeviceData(d);
        m_ixo.setAktIxoParam(p);
        m_ixo.LoadData();
        m_password = p.Passwort;
        return true;
    }

    int32_t password() const { return m_password; }

private:
    QString must(const char* path) { return mustValue(QLatin1String(path)).text; }
    QString must(const QString& path) { return mustValue(path).text; }
    FileValue mustValue(const char* path) { return mustValue(QLatin1String(path)); }
    // A missing node lets ReadNodeValue show its box, then throws MissingNode. The entry point
    // catches that without a second box.
    FileValue mustValue(const QString& path)
    {
        if (std::optional<FileValue> v = SelectFileValue(m_doc, path))
            return *v;
        ReadNodeValue(m_doc, path);  // its box
        throw MissingNode{};
    }

    // Walks the direct children by hand, taking the first Ixo and then the first Labels. Without
    // them no label changes. Elements without a name are skipped, a name outside 0..5 is refused,
    // and a repeated name lets the later text win.
    void labels(const char* element, void (IIxoProjectData::*set)(int, const QString&))
    {
        xmlNodePtr node = reinterpret_cast<xmlNodePtr>(m_doc.doc());
        for (const char* step : {"Ixo", "Labels"}) {
            xmlNodePtr next = nullptr;
            for (xmlNodePtr c = node ? node->children : nullptr; c; c = c->next)
                if (c->type == XML_ELEMENT_NODE && xml::name(c) == QLatin1String(step)) {
                    next = c;
                    break;
                }
            node = next;
        }
        if (!node)
            return;
        for (xmlNodePtr c = node->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE || xml::name(c) != QLatin1String(element))
                continue;
            const std::optional<FileValue> name = SelectFileValue(c, QStringLiteral("@name"));
            if (!name)
                continue;
            const int k = int(ToWhole(*name, 0, 5));
            (m_ixo.*set)(k, LoadedText(SelectValue(c, QStringLiteral("@text")).value_or(QString())));
        }
    }

    const XmlDocument& m_doc;
    bool m_upload;
    const IxoProjectObjects& m_o;
    IIxoProjectData& m_ixo;
    IDeviceLookup& m_db;
    int32_t m_password = 0;
};

} // namespace

// Missing objects give an error box and false instead of an exception.
bool LadeDatenAusXmlDocIxo(const XmlDocument& doc, bool upload, const IxoProjectObjects& objects)
{
    if (!objects.ixo || !objects.devInfo) {
        MessageService::instance().showError(QStringLiteral("LadeDatenAusXmlDocIxo"), vb::ErrObjectVariableNotSet,
                                             vb::VbError::standardDescription(vb::ErrObjectVariableNotSet), 0);
        return false;
    }
    try {
        IxoReader reader(doc, upload, objects);
        if (!reader.run())
            return false;
        // The file's device password is taken over for the next download: never silently.
        if (reader.password() != 0 && !(upload && objects.demoMode))
            MsgBox(GetResText(256), vb::vbInformation, ProgramTitle());
        return true;
    } catch (const MissingNode&) {
        return false;
    } catch (const ValueRefused& r) {
        ShowValueRefused(r, doc.source());
        return false;
    } catch (const vb::VbError& e) {
        MessageService::instance().showError(QStringLiteral("LadeDatenAusXmlDocIxo"), e.number(), e.description(), 0);
        return false;
    }
}

} // namespace project

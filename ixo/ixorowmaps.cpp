/*
 * Converts between the parameter record the program edits and the device's sixteen five-byte rows,
 * and checks what a download reads back. writeRows lays NewIxoParam out in the layout of its
 * software version's band and keeps it as m_sent, with a time stamp, for verification. decodeRows
 * turns a receive table into a ReadRecord, translating output and display codes through the device
 * database and collecting the codes it cannot translate. KopiereAktuelleIxoParameter checks the
 * version and the value ranges, then either takes a record over into AktIxoParam or, after a
 * take-over, compares it against m_sent through compareRecord. compareIncompleteReadBack does the
 * same for a read-back whose rows came only in part, naming the fields it could not check.
 */
#include "ixo/ixorowmaps.h"

#include "interfaces/breakersetting.h"
#include "interfaces/devicelookup.h"
#include "interfaces/textlookup.h"
#include "ixo/ixolog.h"
#include "ixo/ixotexts.h"
#include "platform/clock.h"
#include "platform/messageservice.h"
#include "platform/vb.h"

#include <QDateTime>

#include <exception>

namespace ixo {

namespace {
} // namespace

namespace {

const QString kOut = QStringLiteral("Out");
const QString kDisplay = QStringLiteral("Display");
const QString kControl = QStringLiteral("KyrIxoControl");
const QString kPrint = QStringLiteral("Druckvorlage");
constexpr int kTextWrongVersion1 = 1;
constexpr int kTextWrongVersion2 = 2;
constexpr int kTextDisplayLine = 41;
constexpr int kTextUnknownCodes = 50;
constexpr int kTextOutOfRange = 10600;
constexpr int kTextOutOfRangeLine = 10601;
constexpr int kTextMinute = 10602;
constexpr int kTextSecond = 10603;
const QString kMasked = QStringLiteral("****");

// Bit r marks row r in an arrived mask; for example, row 7 gives 0x0080.
constexpr uint16_t rowBit(int r)
{
    return uint16_t(1u << r);
}

// Raises the standard overflow error, which the try block of the calling entry point catches and
// shows.
[[noreturn]] void overflow()
{
    throw vb::VbError::standard(vb::ErrOverflow);
}

uint8_t toByte(long long v)
{
    // A value outside one byte raises the overflow instead of wrapping; 256 fails rather than
    // becoming 0.
    if (v < 0 || v > 255)
        overflow();
    return uint8_t(v);
}

void showError(const char* procedure, const std::exception& e)
{
    qCWarning(lcIxo) << procedure << "ended:" << vb::errorText(e);
    MessageService::instance().showError(QString::fromLatin1(procedure), e);
}

// Display code bases of a version-73 device; every other version lies 303 higher.
struct DisplayBand {
    int first;
    int last;
    uint32_t base;
};
constexpr DisplayBand kDisplayBands[] = {
    {0, 7, 0xFF1FD7}, {8, 12, 0xFF209F}, {13, 14, 0xFF221B}, {15, 16, 0xFF212B}, {17, 19, 0xFF21B7},
};
constexpr uint32_t kOtherVersionOffset = 303;

// The date is built as 2000 + Jahr. A day or month of 0, as a clock that was never set reports,
// gives an invalid date and so a null result. UTC keeps the comparison free of daylight-saving
// shifts.
QDateTime clockOf(const Ixo_ParameterType& p)
{
    const QDate date(2000 + p.Jahr, p.Monat, p.Tag);
    const QTime time(p.Stunden, p.Minuten, p.Sekunden);
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

} // namespace

SendTable initialSendTable()
{
    SendTable t{};
    for (int r = 0; r < 16; ++r)
        t[r][0] = uint8_t(0x10 + r);
    return t;
}

ReceiveTable initialReceiveTable()
{
    ReceiveTable t{};
    for (int r = 0; r < 16; ++r)
        t[r][0] = uint8_t(0x10 + r);
    return t;
}

// f is the motor function. Values 100 to 103 limit which outputs are in use, and any other value,
// 99 included, allows outputs 0 to 5; for example, 102 allows only outputs 1, 4 and 5.
bool IsAusgangsbedingungEnabled(int f, int i)
{
    switch (f) {
    case 100: return i >= 1 && i <= 5;
    case 101: return i >= 2 && i <= 5;
    case 102: return i == 1 || i == 4 || i == 5;
    case 103: return i == 4 || i == 5;
    default: return i >= 0 && i <= 5;
    }
}

uint32_t displayAddress(uint8_t version, int displayCode)
{
    // Codes in a band step by 20. For example, code 10 lies two steps into the band starting at 8,
    // giving that band's base plus 40, and 303 more for a version other than 73. A code outside 0
    // to 19 gives 0.
    for (const DisplayBand& b : kDisplayBands) {
        if (displayCode >= b.first && displayCode <= b.last) {
            const uint32_t a = b.base + 20u * uint32_t(displayCode - b.first);
            return version == 73 ? a : a + kOtherVersionOffset;
        }
    }
    return 0;
}

// Inverse search over codes 0 to 19. An address no code has, 0 among them, gives 20, which
// writeRows and decodeRows both treat as display code 0.
int displayCodeOfAddress(uint8_t version, uint32_t address)
{
    for (int k = 0; k < 20; ++k) {
        if (displayAddress(version, k) == address)
            return k;
    }
    return 20;
}

// The number of leading rows recordArrived requires before a read counts as a record.
int recordRows(uint8_t version)
{
    switch (band(version)) {
    case Band::Before11: return 9;
    case Band::Band11: return 15;
    case Band::Band12: return 12;
    }
    return 16;
}

int TransToSpec(IDeviceLookup& db, const QString& table, const QString& fw, int global, int fallback)
{
    // A result outside one byte counts as untranslated. The fallback code is tried next, and 0 is
    // used when that fails too.
    int code = db.TransIxoGlobalSpec(table, fw, global);
    if (code >= 0 && code <= 255)
        return code;
    code = db.TransIxoGlobalSpec(table, fw, fallback);
    if (code >= 0 && code <= 255)
        return code;
    return 0;
}

// ---------------------------------------------------------------------------------------------

IxoRowMaps::IxoRowMaps(QObject* parent) : QObject(parent) {}

IDeviceLookup& IxoRowMaps::db() const
{
    // Throwing here makes the entry points' catch blocks report a missing device database instead
    // of dereferencing null.
    if (!m_db)
        throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
    return *m_db;
}

QString IxoRowMaps::text(const QString& section, int number) const
{
    return lookupText(m_texts, section, number);
}

bool IxoRowMaps::Check_Firmware(uint8_t version)
{
    try {
        // A bound the database gives as no version becomes 0. An unreadable maximum therefore
        // refuses every version.
        auto bound = [&](const QString& t) {
            const std::optional<uint8_t> b = FWStringToByte(t);
            if (!b)
                qCWarning(lcIxo) << "the device database's Ixo version" << t << "is no version";
            return int(b.value_or(0));
        };
        const int lo = bound(db().GetMinVersion(QStringLiteral("Ixo")));
        const int hi = bound(db().GetMaxVersion(QStringLiteral("Ixo")));
        return lo <= version && version <= hi;
    } catch (const std::exception& e) {
        showError("Check_Firmware", e);
        return false;
    }
}

void IxoRowMaps::fillLanguages(uint8_t v)
{
    // Every slot is cleared first. Versions 87 and below 72 leave all slots empty; for example,
    // version 86 fills four slots with languages 1, 2, 4 and 5.
    Sprache.fill(QString());
    QList<int> supported;
    if (v >= 72 && v <= 79)
        supported = {1, 2, 3, 4, 5, 6};
    else if ((v >= 80 && v <= 85) || v == 88)
        supported = {1, 2, 3, 4, 5};
    else if (v == 86 || v >= 89)
        supported = {1, 2, 4, 5};
    for (int i = 0; i < supported.size(); ++i)
        Sprache[i] = text(QStringLiteral("SprachenIxo"), supported[i]);
}

// ---------------------------------------------------------------------------------------------
// Send

bool IxoRowMaps::LadeNeueIxoParameter(SendTable& rows)
{
    try {
        // The verification state of the previous download is cleared, so a new read-back is judged
        // only against these rows.
        SWVersion = NewIxoParam.SWVersion;
        m_readBack = ReadBack::None;
        m_notReadBack.clear();
        strFehlerListe.clear();
        if (DebugMessage)
            emit DebugPrint(QStringLiteral("LadeNeueIxoParameter SW-Version=%1 HW-Version=%2")
                                .arg(NewIxoParam.SWVersion).arg(NewIxoParam.HWVersion));
        writeRows(rows);
        return true;
    } catch (const std::exception& e) {
        showError("LadeNeueIxoParameter", e);
        return false;
    }
}

void IxoRowMaps::writeRows(SendTable& rows)
{
    Ixo_ParameterType& p = NewIxoParam;
    const uint8_t v = p.SWVersion;
    const Band b = band(v);
    const QString fw = FWByteToFormatedString(v);
    auto put = [&](int r, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4) {
        rows[r] = {uint8_t(0x10 + r), b1, b2, b3, b4};
    };

    // The change is made before m_sent is copied, so the read-back is expected to hold the
    // language that actually went out.
    if (b == Band::Band12 && p.LanguageID > 4)
        p.LanguageID = 1;
    // What goes on the line is what the read-back is verified against.
    m_sent = p;
    m_sentTick = Clock::instance().tickCount();

    put(0, p.HWVersion, p.SWVersion, p.LanguageID, p.DarstellungAbsolut);
    put(1, p.ProfibusProfil, p.AnlaufHalt, 0, 0);
    // For example, the password 1234 goes out as 4 and 210.
    if (p.Passwort < 0 || p.Passwort > 65535)
        overflow();
    put(2, uint8_t(p.Passwort / 256), uint8_t(p.Passwort % 256), p.Sommerzeit, 0);
    put(3, p.IR, p.II, p.TR, p.ISD);
    put(4, p.TSD, p.IDN, p.TVDN, p.ParamByte);
    if (b == Band::Before11) {
        put(5, 0, 0, 0, 0);
    } else {
        if (p.Umschaltzeit < 0)
            overflow();
        uint8_t b3 = 0;
        if (b == Band::Band11) {
            int motor = 0;
            // Motor function 99 goes out as code 0. Otherwise the translated code travels in the
            // low bits and 128 marks SchaltelementTyp; for example, motor 3 with a type gives 131.
            // A sum above 255 raises the overflow.
            if (p.Motorfunktion != 99) {
                motor = TransToSpec(db(), kOut, fw, p.Motorfunktion, 0);
                if (motor == 99)
                    MessageService::instance().MsgBox(QStringLiteral("Motorfunktion = Aus"), vb::vbOKOnly);
            }
            b3 = toByte(motor + (p.SchaltelementTyp != 0 ? 128 : 0));
        } else {
            b3 = toByte(p.SchaltelementTyp);
        }
        // The changeover time goes out high byte first; for example, 300 gives 1 and 44.
        put(5, uint8_t(p.Umschaltzeit >> 8), uint8_t(p.Umschaltzeit & 0xFF), b3, 0);
    }
    put(6, 0, 0, p.Sekunden, p.Minuten);
    put(7, p.Stunden, p.Tag, p.Monat, p.Jahr);
    // 24 bits, high byte first after a zero; for example, 0x012345 gives 0, 0x01, 0x23, 0x45.
    if (p.Seriennr_Start < 0 || p.Seriennr_Start > 0xFFFFFF)
        overflow();
    put(8, 0, uint8_t(p.Seriennr_Start >> 16), uint8_t(p.Seriennr_Start >> 8), uint8_t(p.Seriennr_Start));
    // Rows 9 to 15 start as zeros and only the band's own rows are filled below, so unused rows
    // always go out empty.
    for (int r = 9; r < 16; ++r)
        put(r, 0, 0, 0, 0);
    if (b == Band::Before11)
        return;

    std::array<uint8_t, 6> outputs{};
    std::array<int, 6> lines{};
    for (int i = 0; i < 6; ++i) {
        outputs[i] = uint8_t(TransToSpec(db(), kOut, fw, p.Ausgangbedingung[i], DefaultOutput));
        lines[i] = TransToSpec(db(), kDisplay, fw, p.Zeile[i], DefaultDisplay);
    }
    if (b == Band::Band11) {
        for (int i = 0; i < 6; ++i) {
            // Display code 0 maps to 20, which has no address and so sends 0. Any other code k
            // uses address slot k - 1.
            const int displayCode = lines[i] == 0 ? 20 : lines[i] - 1;
            const uint32_t a = displayAddress(v, displayCode);
            // An output the motor function does not use goes out with 224 added. decodeRows keeps
            // only the low five bits, so the code itself comes back unchanged.
            const int q = outputs[i] + (IsAusgangsbedingungEnabled(p.Motorfunktion, i) ? 0 : 224);
            put(9 + i, uint8_t(a >> 16), uint8_t(a >> 8), uint8_t(a), toByte(q));
        }
        return;
    }
    put(9, outputs[0], outputs[1], outputs[2], outputs[3]);
    put(10, outputs[4], outputs[5], uint8_t(lines[0]), uint8_t(lines[1]));
    put(11, uint8_t(lines[2]), uint8_t(lines[3]), uint8_t(lines[4]), uint8_t(lines[5]));
}

// ---------------------------------------------------------------------------------------------
// Receive

bool IxoRowMaps::KopiereFirmwareVersion(const ReceiveTable& rows)
{
    try {
        // Row 0, column 2 carries the software version, as writeRows puts it.
        const uint8_t v = rows[0][2];
        if (DebugMessage)
            emit DebugPrint(QStringLiteral("KopiereFirmware SW-Version=%1").arg(v));
        SWVersion = v;
        NewIxoParam.SWVersion = v;
        bFWVersionKnown = true;
        return true;
    } catch (const std::exception& e) {
        showError("KopiereFirmware", e);
        return false;
    }
}

bool IxoRowMaps::KopiereAktuelleIxoParameter(const ReceiveTable& rows, bool& NachUebernahme)
{
    try {
        const uint8_t v = rows[0][2];
        if (DebugMessage)
            emit DebugPrint(QStringLiteral("KopiereAktuelleIxoParameter SW-Version=%1 HW-Version=%2").arg(v).arg(rows[0][1]));
        // After a take-over the version must be the one sent. Either failure returns false, which
        // makes the exchange close without comparing.
        if ((NachUebernahme && SWVersion != v) || !Check_Firmware(v)) {
            MessageService::instance().MsgBox(text(kTextSection, kTextWrongVersion1) + QStringLiteral("\r\n")
                                                  + text(kTextSection, kTextWrongVersion2) + QLatin1Char(' ') + FWByteToString(v),
                                              vb::vbOKOnly, kBoxTitle);
            return false;
        }
        const ReadRecord r = decodeRows(rows, v);
        const QStringList bad = outOfRange(r);
        // After a take-over, out-of-range values are only reported through the comparison.
        // AktIxoParam and the pages are left untouched.
        if (!bad.isEmpty() && NachUebernahme) {
            // The device took the rows over but reads back values no record may hold: the
            // verification says what differs; the record and the pages keep what they held.
            m_readBack = ReadBack::Complete;
            m_downloadOk = false;
            compareRecord(r);
            if (strFehlerListe.isEmpty())
                strFehlerListe = bad.join(QStringLiteral("\r\n"));
            return true;
        }
        if (!bad.isEmpty()) {
            qCWarning(lcIxo) << "record refused, out of range:" << bad;
            MessageService::instance().MsgBox(text(kTextSection, kTextOutOfRange) + QStringLiteral("\r\n") + bad.join(QStringLiteral("\r\n")),
                                              vb::vbOKOnly | vb::vbCritical, kBoxTitle);
            return false;
        }
        // Taken over only when every value lies in range. Untranslated codes are still taken over
        // with their fallbacks and then listed.
        takeOver(r);
        if (!m_unknownCodes.isEmpty()) {
            MessageService::instance().MsgBox(text(kTextSection, kTextUnknownCodes) + QStringLiteral("\r\n")
                                                  + m_unknownCodes.join(QStringLiteral("\r\n")),
                                              vb::vbOKOnly | vb::vbExclamation, kBoxTitle);
        }
        if (NachUebernahme) {
            m_readBack = ReadBack::Complete;
            // The read-back is now in AktIxoParam, so the comparison runs against it.
            m_downloadOk = DatenUebertragen();
        }
        emit OnDataReceived();
        return true;
    } catch (const std::exception& e) {
        showError("KopiereAktuelleIxoParameter", e);
        return false;
    }
}

void IxoRowMaps::compareIncompleteReadBack(const ReceiveTable& rows, uint16_t arrived)
{
    // An incomplete read-back never counts as a good download, whatever the comparison finds.
    m_downloadOk = false;
    m_readBack = ReadBack::Incomplete;
    try {
        // Without row 0 the rows are read in the layout of the version sent.
        const uint8_t v = (arrived & rowBit(0)) ? rows[0][2] : uint8_t(m_sent.SWVersion);
        ReadRecord r = decodeRows(rows, v);
        r.arrived = arrived;
        compareRecord(r);
    } catch (const std::exception& e) {
        showError("DatenUebertragen", e);
    }
}

void IxoRowMaps::takeOver(const ReadRecord& r)
{
    const uint8_t v = uint8_t(r.p.SWVersion);
    const Band b = band(v);
    SWVersion = v;
    fillLanguages(v);
    if (b == Band::Band12)
        NewIxoParam.ProfibusProfil = 0;
    // The SelektEingaenge of the first record taken over is kept once. compareRecord uses it to
    // decide whether outputs 4 and 5 are compared.
    if (!bFirstCopyDone) {
        iSelektAtFirstCopy = NewIxoParam.SelektEingaenge;
        bFirstCopyDone = true;
    }
    if (b == Band::Band11)
        NewIxoParam.SelektEingaenge = 0;
    AktIxoParam = r.p;
    // The unknown-code flags are kept for DatenUebertragen, which rebuilds a record from
    // AktIxoParam later.
    m_unknownCodes = r.unknownCodes;
    m_unknownOutput = r.unknownOutput;
    m_unknownLine = r.unknownLine;
    m_unknownMotor = r.unknownMotor;
}

ReadRecord IxoRowMaps::decodeRows(const ReceiveTable& rows, uint8_t v) const
{
    ReadRecord r;
    // Starting from AktIxoParam means fields a band does not carry, such as the outputs before
    // Band11, keep their current values.
    r.p = AktIxoParam;
    Ixo_ParameterType& a = r.p;
    const Band b = band(v);
    const QString fw = FWByteToFormatedString(v);
    auto row = [&](int n, int c) { return int(rows[n][c]); };
    // A code the device database does not translate takes the fallback and is reported.
    auto global = [&](const QString& table, int code, int fallback, const QString& name, bool& unknown) {
        const int g = db().TransIxoSpecGlobal(table, fw, code);
        if (g >= 0 && g <= 255)
            return uint8_t(g);
        r.unknownCodes << QStringLiteral("%1: %2").arg(name).arg(code);
        unknown = true;
        return uint8_t(fallback);
    };
    auto lineName = [&](int i) {
        return text(kTextSection, kTextDisplayLine).replace(QStringLiteral(";n"), QString::number(i));
    };

    a.Uebernahme = -1;
    a.HWVersion = rows[0][1];
    a.SWVersion = v;
    a.LanguageID = rows[0][3];
    a.DarstellungAbsolut = rows[0][4];
    a.ProfibusProfil = rows[1][1];
    a.AnlaufHalt = rows[1][2];
    a.SelektEingaenge = 0;
    if (b == Band::Band12)
        a.SelektEingaenge = (row(10, 1) == 21 && row(10, 2) == 21) ? 1 : 0;

    // Reverses writeRows; for example, 4 and 210 give 1234.
    a.Passwort = row(2, 1) * 256 + row(2, 2);
    a.Sommerzeit = row(2, 3) != 0 ? 1 : 0;
    a.IR = rows[3][1];
    a.II = rows[3][2];
    a.TR = rows[3][3];
    a.ISD = rows[3][4];
    a.TSD = rows[4][1];
    a.IDN = rows[4][2];
    a.TVDN = rows[4][3];
    a.ParamByte = rows[4][4];
    r.changeover = a.Umschaltzeit;
    if (b != Band::Before11) {
        // The full 16-bit value stays in r.changeover for the range check, while the field is
        // clipped to 32767; for example, 0xFF 0xFF gives 65535 and 32767.
        r.changeover = row(5, 1) * 256 + row(5, 2);
        a.Umschaltzeit = int16_t(qMin(r.changeover, 32767));
        if (b == Band::Band11) {
            // The low seven bits are the motor code and bit 7 the switch type; for example, 131
            // gives motor 3 and type 1.
            const int motor = row(5, 3) & 0x7F;
            int g = db().TransIxoSpecGlobal(kOut, fw, motor);
            // An untranslated code becomes 99 and is reported unless it is 0. A translation to 0
            // also becomes 99.
            if (g < 0 || g > 32767) {
                // Code 0 is "no motor function" whether or not the table lists it.
                if (motor != 0) {
                    r.unknownCodes << QStringLiteral("%1: %2").arg(text(kControl, 193)).arg(motor);
                    r.unknownMotor = true;
                }
                g = 99;
            }
            a.Motorfunktion = int16_t(g == 0 ? 99 : g);
            a.SchaltelementTyp = int16_t(row(5, 3) >> 7);
            for (int i = 0; i < 6; ++i)
                a.Ausgangbedingung[i] = global(kOut, row(9 + i, 4) & 0x1F, DefaultOutput, QStringLiteral("Q%1").arg(i),
                                                 r.unknownOutput[i]);
        } else {
            a.SchaltelementTyp = int16_t(row(5, 3));
            const int g = db().TransIxoSpecGlobal(kOut, fw, row(9, 1));
            // Here the motor function is read from the first output code. Only translations from
            // 100 to 103 count, and anything else means 99.
            a.Motorfunktion = int16_t(g >= 100 && g <= 103 ? g : 99);
            const int codes[6] = {row(9, 1), row(9, 2), row(9, 3), row(9, 4), row(10, 1), row(10, 2)};
            for (int i = 0; i < 6; ++i)
                a.Ausgangbedingung[i] = global(kOut, codes[i], DefaultOutput, QStringLiteral("Q%1").arg(i), r.unknownOutput[i]);
        }
    }
    a.Sekunden = rows[6][3];
    a.Minuten = rows[6][4];
    a.Stunden = rows[7][1];
    a.Tag = rows[7][2];
    a.Monat = rows[7][3];
    a.Jahr = rows[7][4];
    // All four bytes are read, including the one writeRows sends as 0. The full value is kept for
    // the range check, while the field is clipped to the int32 maximum.
    r.serial = (qint64(row(8, 1)) << 24) | (row(8, 2) << 16) | (row(8, 3) << 8) | row(8, 4);
    a.Seriennr_Start = int32_t(qMin<qint64>(r.serial, 0x7FFFFFFF));
    if (b == Band::Band11) {
        for (int i = 0; i < 6; ++i) {
            const uint32_t address = (uint32_t(row(9 + i, 1)) << 16) | (uint32_t(row(9 + i, 2)) << 8) | uint32_t(row(9 + i, 3));
            const int displayCode = displayCodeOfAddress(v, address);
            // An address no display code has gives 20 and so line code 0.
            const int code = displayCode == 20 ? 0 : displayCode + 1;
            a.Zeile[i] = global(kDisplay, code, DefaultDisplay, lineName(i), r.unknownLine[i]);
        }
    } else if (b == Band::Band12) {
        const int codes[6] = {row(10, 3), row(10, 4), row(11, 1), row(11, 2), row(11, 3), row(11, 4)};
        for (int i = 0; i < 6; ++i)
            a.Zeile[i] = global(kDisplay, codes[i], DefaultDisplay, lineName(i), r.unknownLine[i]);
    }
    return r;
}

QStringList IxoRowMaps::outOfRange(const ReadRecord& r) const
{
    QStringList lines;
    const Ixo_ParameterType& a = r.p;
    const Band b = band(uint8_t(a.SWVersion));
    // The text's placeholders ;v ;a ;b ;f take the value, the limits and the field name. A masked
    // value is shown as stars.
    auto check = [&](const QString& name, qint64 value, qint64 lo, qint64 hi, bool masked = false) {
        if (value >= lo && value <= hi)
            return;
        QString line = text(kTextSection, kTextOutOfRangeLine);
        line.replace(QStringLiteral(";v"), masked ? kMasked : QString::number(value))
            .replace(QStringLiteral(";a"), QString::number(lo))
            .replace(QStringLiteral(";b"), QString::number(hi))
            .replace(QStringLiteral(";f"), name);
        lines << line;
    };
    check(text(kControl, 280), a.Passwort, 0, 9999, true);
    check(text(kPrint, 12), r.serial, 0, 16777215);
    check(text(kControl, 70), a.LanguageID, 0, 5);
    check(text(kPrint, 9), a.ProfibusProfil, 0, 7);
    check(text(kControl, 82), a.AnlaufHalt, 0, 1);
    check(text(kControl, 605), a.DarstellungAbsolut, 0, 1);
    // The setting positions: within the device database's list, or the mark of a setting left to
    // the breaker's own switches (15 for Ir, 9 for the others). A list without limits checks nothing.
    const uint8_t values[7] = {a.IR, a.II, a.ISD, a.IDN, a.TR, a.TSD, a.TVDN};
    for (int k = 0; k < 7; ++k) {
        const QString p = settingName(kRecordSettingOrder[size_t(k)]);
        double lo = 0;
        double hi = 0;
        const QString min = db().GetMin(QStringLiteral("unknown"), p);
        const QString max = db().GetMax(QStringLiteral("unknown"), p);
        // A limit that is blank or no number skips that setting, whereas compareRecord fails on
        // one through limit().
        if (min.trimmed().isEmpty() || max.trimmed().isEmpty() || !vb::tryVal(min, &lo) || !vb::tryVal(max, &hi))
            continue;
        const int notDefined = k == 0 ? 15 : 9;
        if (values[k] != notDefined)
            check(text(kControl, 180 + k), values[k], qint64(lo), qint64(hi));
    }
    if (b != Band::Before11) {
        check(text(kControl, 236), a.SchaltelementTyp, 0, 1);
        check(text(kControl, 239), r.changeover, 1, 999);
    }
    // The clock: a device whose clock was never set reports 0 for the day and the month.
    if (a.Tag != 0)
        check(text(kTextSection, 42), a.Tag, 1, 31);
    if (a.Monat != 0)
        check(text(kTextSection, 43), a.Monat, 1, 12);
    check(text(kTextSection, 44), a.Jahr, 0, 99);
    check(text(kTextSection, 45), a.Stunden, 0, 23);
    check(text(kTextSection, kTextMinute), a.Minuten, 0, 59);
    check(text(kTextSection, kTextSecond), a.Sekunden, 0, 59);
    return lines;
}

// ---------------------------------------------------------------------------------------------
// Verification

qint64 IxoRowMaps::limit(const QString& t) const
{
    // A blank or non-numeric limit throws a type mismatch, which ends compareRecord as failed.
    double v = 0;
    if (t.trimmed().isEmpty() || !vb::tryVal(t, &v))
        throw vb::VbError::standard(vb::ErrTypeMismatch);
    return vb::CLng(v);
}

bool IxoRowMaps::VergleichData(const QString& name, qint64 Soll, qint64 Ist, qint64 min, qint64 max, bool ok, bool masked)
{
    try {
        // A sent value out of range on the same side as the read-back counts as a match, as does
        // one above max read back clamped to max; for example, with max 9999, a sent 12000 read
        // back as 9999 passes. A match returns ok unchanged, so an earlier mismatch stays.
        if ((Soll < min && Ist < min) || (Soll > max && Ist > max) || (Soll > max && Ist == max))
            return ok;
        if (Soll == Ist)
            return ok;
        if (!strFehlerListe.isEmpty())
            strFehlerListe += QStringLiteral("\r\n");
        const QString s = masked ? QStringLiteral("****") : QString::number(Soll);
        const QString i = masked ? QStringLiteral("****") : QString::number(Ist);
        strFehlerListe += name + QStringLiteral(": Soll: ") + s + QStringLiteral("<> Ist: ") + i;
        return false;
    } catch (const std::exception& e) {
        showError("VergleichData", e);
        return false;
    }
}

bool IxoRowMaps::clockWithinWindow(const Ixo_ParameterType& read) const
{
    const QDateTime sent = clockOf(m_sent);
    const QDateTime back = clockOf(read);
    // An unset clock on either side (day 0, for example) fails the window, so the date and hour
    // are compared field by field.
    if (!sent.isValid() || !back.isValid())
        return false;
    const qint64 elapsed = Clock::instance().tickCount() - m_sentTick;
    const qint64 diff = sent.msecsTo(back);
    // For example, with the clock sent at 10:00:00 and 3 s since sending, a read-back of 10:00:02
    // gives a diff of 2000 ms, which lies within 3000 ms plus the slack.
    return diff >= -ClockSlackMs && diff <= elapsed + ClockSlackMs;
}

// Rebuilds the read record from the values already taken over into AktIxoParam, together with
// their unknown-code flags.
bool IxoRowMaps::DatenUebertragen()
{
    ReadRecord r;
    r.p = AktIxoParam;
    r.serial = AktIxoParam.Seriennr_Start;
    r.changeover = AktIxoParam.Umschaltzeit;
    r.unknownOutput = m_unknownOutput;
    r.unknownLine = m_unknownLine;
    r.unknownMotor = m_unknownMotor;
    return compareRecord(r);
}

bool IxoRowMaps::compareRecord(const ReadRecord& r)
{
    try {
        strFehlerListe.clear();
        m_notReadBack.clear();
        const Ixo_ParameterType& s = m_sent;
        const Ixo_ParameterType& a = r.p;
        const Band b = band(uint8_t(a.SWVersion));
        const QString fw = FWByteToFormatedString(uint8_t(a.SWVersion));
        bool ok = true;
        // A field whose rows did not all arrive is named instead of being compared.
        auto cmp = [&](const QString& name, uint16_t rows, qint64 soll, qint64 ist, qint64 min, qint64 max, bool masked = false) {
            // A field with a row missing is listed in m_notReadBack and fails the whole
            // comparison, even though no values differ.
            if ((r.arrived & rows) != rows) {
                m_notReadBack << name;
                ok = false;
                return;
            }
            ok = VergleichData(name, soll, ist, min, max, ok, masked);
        };
        // Only what travels on the line in this band is compared.
        const bool motorRows = b != Band::Before11;

        cmp(text(kControl, 280), rowBit(2), s.Passwort, a.Passwort, 0, 9999, true);
        cmp(text(kPrint, 12), rowBit(8), s.Seriennr_Start, r.serial, 0, 16777215);
        cmp(text(kControl, 70), rowBit(0), s.LanguageID, a.LanguageID, 0, 5);
        cmp(text(kPrint, 9), rowBit(1), s.ProfibusProfil, a.ProfibusProfil, 0, 7);
        cmp(text(kControl, 82), rowBit(1), s.AnlaufHalt, a.AnlaufHalt, 0, 1);
        cmp(text(kControl, 605), rowBit(0), s.DarstellungAbsolut, a.DarstellungAbsolut, 0, 1);
        cmp(text(kControl, 83), rowBit(2), s.Sommerzeit, a.Sommerzeit, 0, 1);
        if (b == Band::Band12)
            cmp(text(kControl, 84), rowBit(10), s.SelektEingaenge, a.SelektEingaenge, 0, 255);
        if (motorRows) {
            auto outputRow = [&](int i) { return b == Band::Band11 ? rowBit(9 + i) : rowBit(i < 4 ? 9 : 10); };
            auto lineRow = [&](int i) { return b == Band::Band11 ? rowBit(9 + i) : rowBit(i < 2 ? 10 : 11); };
            const qint64 outEnd = db().TransIxoGetEnd(kOut, fw);
            for (int i = 0; i < 6; ++i) {
                // Outputs 0 to 3 are compared only when the sent motor function uses them, and
                // outputs 4 and 5 only when SelektEingaenge was 0 at the first copy.
                const bool compared = i < 4 ? IsAusgangsbedingungEnabled(s.Motorfunktion, i) : iSelektAtFirstCopy == 0;
                if (compared)
                    cmp(QStringLiteral("Q%1").arg(i), outputRow(i), s.Ausgangbedingung[i], r.unknownOutput[i] ? -1 : a.Ausgangbedingung[i],
                        0, outEnd);
            }
            const qint64 displayEnd = db().TransIxoGetEnd(kDisplay, fw);
            for (int i = 0; i < 6; ++i)
                cmp(text(kTextSection, kTextDisplayLine).replace(QStringLiteral(";n"), QString::number(i)), lineRow(i), s.Zeile[i],
                    r.unknownLine[i] ? -1 : a.Zeile[i], 0, displayEnd);
        }
        const uint8_t sollSettings[7] = {s.IR, s.II, s.ISD, s.IDN, s.TR, s.TSD, s.TVDN};
        const uint8_t istSettings[7] = {a.IR, a.II, a.ISD, a.IDN, a.TR, a.TSD, a.TVDN};
        // These rows match writeRows' layout: Ir, Ii, Isd and Tr are in row 3, and Idn, Tsd and
        // Tvdn in row 4.
        const int settingRows[7] = {3, 3, 3, 4, 3, 4, 4};
        for (int k = 0; k < 7; ++k) {
            const QString p = settingName(kRecordSettingOrder[size_t(k)]);
            const qint64 lo = limit(db().GetMin(QStringLiteral("unknown"), p));
            const qint64 hi = limit(db().GetMax(QStringLiteral("unknown"), p));
            cmp(text(kControl, 180 + k), rowBit(settingRows[k]), sollSettings[k], istSettings[k], lo, hi);
        }
        // Only bit 0 of ParamByte is verified.
        cmp(text(kControl, 187), rowBit(4), s.ParamByte & 1, a.ParamByte & 1, 0, 1);
        // The device clock runs on after it was set: a read-back between the clock sent and that
        // clock plus the time since sending is the clock sent.
        const uint16_t clockRows = rowBit(6) | rowBit(7);
        // Minutes and seconds are never compared one by one. Date and hour are compared only when
        // the window test cannot vouch for the clock.
        if ((r.arrived & clockRows) != clockRows || !clockWithinWindow(a)) {
            cmp(text(kTextSection, 42), rowBit(7), s.Tag, a.Tag, 1, 31);
            cmp(text(kTextSection, 43), rowBit(7), s.Monat, a.Monat, 1, 12);
            cmp(text(kTextSection, 44), rowBit(7), s.Jahr, a.Jahr, 0, 99);
            cmp(text(kTextSection, 45), rowBit(7), s.Stunden, a.Stunden, 0, 23);
        }
        if (motorRows) {
            // Motor functions are compared in the range 99 to 103, where 99 means none.
            cmp(text(kControl, 193), b == Band::Band11 ? rowBit(5) : rowBit(9), s.Motorfunktion, r.unknownMotor ? -1 : a.Motorfunktion,
                99, 103);
            cmp(text(kControl, 236), rowBit(5), s.SchaltelementTyp, a.SchaltelementTyp, 0, 1);
            cmp(text(kControl, 239), rowBit(5), s.Umschaltzeit, r.changeover, 1, 999);
        }
        if (!ok && DebugMessage) {
            MessageService::instance().MsgBox(QStringLiteral("Ir=%1\r\n Ii=%2\r\n Isd=%3\r\n Idn=%4\r\n Tr=%5\r\n Tsd=%6\r\n Tvdn=%7")
                                                  .arg(a.IR).arg(a.II).arg(a.ISD).arg(a.IDN).arg(a.TR).arg(a.TSD).arg(a.TVDN));
            emit DebugPrint(QStringLiteral("DatenUebertragen Fehler=") + strFehlerListe);
        }
        return ok;
    } catch (const std::exception& e) {
        showError("DatenUebertragen", e);
        return false;
    }
}

} // namespace ixo

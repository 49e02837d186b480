#pragma once

// What the 16 rows of the Ixo link carry: the parameter record written into the send rows before
// a download, the received rows copied into the device's record after an upload or a read-back,
// and the verification of a download's read-back against what was sent. The layout depends on
// the firmware band (ixo/ixoversion.h).
//
// IxoRowMaps holds the records and the state these steps share; the Ixo data layer owns one and
// hands it to its serial link as the link's owner (IxoLinkOwner). Boxes go through the message
// service (queued while a link step runs).

#include "interfaces/ixorecords.h"
#include "ixo/ixoversion.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>

class IDeviceLookup;
class ITextLookup;

namespace ixo {

// Send rows: header (0x10 + row) and four data bytes; the check byte is added on the line.
using SendRow = std::array<uint8_t, 5>;
using SendTable = std::array<SendRow, 16>;
// Received rows: header, four data bytes and the device's check byte, as they arrived.
using ReceiveRow = std::array<uint8_t, 6>;
using ReceiveTable = std::array<ReceiveRow, 16>;

SendTable initialSendTable();
ReceiveTable initialReceiveTable();

// Whether output i (0..5) carries a free output condition under motor function f.
bool IsAusgangsbedingungEnabled(int f, int i);

// Band 1.1 display lines: display code 0..19 names a display content, 20 none. The device takes
// a line as a 24-bit address; 0 for code 20 and any other.
uint32_t displayAddress(uint8_t version, int displayCode);
// The display code of an address of that version; 20 for any other address (0 included).
int displayCodeOfAddress(uint8_t version, uint32_t address);

// How many rows, from row 0, the record of a device of that firmware version fills: 9 before
// 1.1, 15 on 1.1 (six rows of display lines and outputs), 12 from 1.2 on.
int recordRows(uint8_t version);

// The device code of a global index of table "Out" or "Display": that of `global` when it lies in
// 0..255, else that of `fallback`, else 0.
int TransToSpec(IDeviceLookup& db, const QString& table, const QString& fw, int global, int fallback);

// What the serial link asks of its owner at the end of a cycle.
class IxoLinkOwner {
public:
    virtual ~IxoLinkOwner() = default;
    // Takes the firmware version from the received rows.
    virtual bool KopiereFirmwareVersion(const ReceiveTable& rows) = 0;
    // Copies the received rows into the device's record; NachUebernahme: the rows are a
    // download's read-back, to be verified. False: the rows were refused.
    virtual bool KopiereAktuelleIxoParameter(const ReceiveTable& rows, bool& NachUebernahme) = 0;
    // Result of the last verification.
    virtual bool Download_ok() const = 0;
    // A download's read-back ended before its record arrived whole (bit r of `arrived` for each
    // row r that came with a good check): it is compared as far as it came, never taken over.
    virtual void compareIncompleteReadBack(const ReceiveTable& rows, uint16_t arrived)
    {
        (void)rows;
        (void)arrived;
    }
};

// A record decoded from the received rows, before it is taken over.
struct ReadRecord {
    // Fields the rows of the band do not carry keep the values of the record it started from.
    Ixo_ParameterType p;
    // Row 8 and the changeover time as they came, before any range check.
    qint64 serial = 0;
    int changeover = 0;
    // Fields whose code the device database could not translate (they hold the fallback).
    std::array<bool, 6> unknownOutput{};
    std::array<bool, 6> unknownLine{};
    bool unknownMotor = false;
    QStringList unknownCodes;
    // The rows that arrived, bit r for row r.
    uint16_t arrived = 0xFFFF;
};

class IxoRowMaps : public QObject, public IxoLinkOwner {
    Q_OBJECT
public:
    // Fallback global indices where a code has no translation.
    static constexpr int DefaultOutput = 15;
    static constexpr int DefaultDisplay = 0;
    // Read-back clock: accepted when it lies between the clock sent and the clock sent plus the
    // time since sending plus this much.
    static constexpr int ClockSlackMs = 2000;

    explicit IxoRowMaps(QObject* parent = nullptr);

    // Records and state shared with the data layer.
    Ixo_ParameterType AktIxoParam;
    Ixo_ParameterType NewIxoParam;
    int SWVersion = 0;
    bool bFWVersionKnown = false;
    bool DebugMessage = false;
    int iSelektAtFirstCopy = 0;
    bool bFirstCopyDone = false;
    // Mismatch lines of the last verification (password values masked).
    QString strFehlerListe;
    std::array<QString, 6> Sprache;

    void setDevices(IDeviceLookup* db) { m_db = db; }
    IDeviceLookup* devices() const { return m_db; }
    void setTexts(ITextLookup* texts) { m_texts = texts; }

    // The firmware range check (true when the version lies in the device database's range for
    // the device group "Ixo").
    bool Check_Firmware(uint8_t version);

    // Writes NewIxoParam into the send rows (SWVersion follows NewIxoParam.SWVersion) and keeps
    // the record as sent for the verification. Errors end it with a box; false then, and the
    // rows written so far stay.
    bool LadeNeueIxoParameter(SendTable& rows);
    // The record as last written into the send rows.
    const Ixo_ParameterType& sentRecord() const { return m_sent; }

    // IxoLinkOwner
    bool KopiereFirmwareVersion(const ReceiveTable& rows) override;
    // An upload's record with a value outside its field's range is refused whole with one box
    // naming each such field and its value (false; nothing changes). A read-back is compared
    // first; one out of range then fails the verification and is not taken over either.
    bool KopiereAktuelleIxoParameter(const ReceiveTable& rows, bool& NachUebernahme) override;
    bool Download_ok() const override { return m_downloadOk; }
    void setDownload_ok(bool ok) { m_downloadOk = ok; }
    void compareIncompleteReadBack(const ReceiveTable& rows, uint16_t arrived) override;

    // How far the read-back of the running download came: None before the first read-back ended,
    // Incomplete when the last one ended early (or the download ended during one), Complete when
    // the last one arrived whole.
    enum class ReadBack { None, Incomplete, Complete };
    ReadBack readBack() const { return m_readBack; }
    // The fields the last incomplete read-back did not bring, by their verification names.
    const QStringList& notReadBack() const { return m_notReadBack; }

    // The record of those rows (firmware version v), taken from the device's present record
    // where the band carries no such field. Changes nothing.
    ReadRecord decodeRows(const ReceiveTable& rows, uint8_t v) const;
    // One line for each field of the record outside its range: "name: value (allowed ...)".
    QStringList outOfRange(const ReadRecord& r) const;

    // Codes of the last copy-in that the device database could not translate, as "name: code"
    // (the field took the fallback instead).
    const QStringList& unknownCodes() const { return m_unknownCodes; }

    // Compares the read-back AktIxoParam with the record as sent; fills strFehlerListe.
    bool DatenUebertragen();
    // One line of the verification: leaves ok as it is when the values agree within the limits,
    // else appends a line to strFehlerListe and returns false. `masked` hides both values.
    bool VergleichData(const QString& name, qint64 Soll, qint64 Ist, qint64 min, qint64 max, bool ok,
                       bool masked = false);

    // The display-language names the device version supports, from index 0 without gaps.
    void fillLanguages(uint8_t version);

signals:
    // A record has been copied into AktIxoParam.
    void OnDataReceived();
    void DebugPrint(const QString& strDebugMsg);

private:
    // Takes a decoded record over as the device's record, with what a copy-in sets besides.
    void takeOver(const ReadRecord& r);
    // The verification of a read-back against the record as sent; fields of rows that did not
    // arrive are listed in m_notReadBack instead of being compared.
    bool compareRecord(const ReadRecord& r);
    void writeRows(SendTable& rows);
    bool clockWithinWindow(const Ixo_ParameterType& read) const;
    qint64 limit(const QString& text) const;
    QString text(const QString& section, int number) const;
    IDeviceLookup& db() const;

    IDeviceLookup* m_db = nullptr;
    ITextLookup* m_texts = nullptr;
    Ixo_ParameterType m_sent;
    qint64 m_sentTick = 0;
    bool m_downloadOk = false;
    ReadBack m_readBack = ReadBack::None;
    QStringList m_notReadBack;
    QStringList m_unknownCodes;
    // Fields of the last copy-in whose code had no translation: they verify as -1 (no entry),
    // never as the fallback they show.
    std::array<bool, 6> m_unknownOutput{};
    std::array<bool, 6> m_unknownLine{};
    bool m_unknownMotor = false;
};

} // namespace ixo

#pragma once

// The Ixo device's bootloader, simulated on the master end of a pseudo-terminal. The link under
// test opens devicePath() at 19200 8N1.
//
// What it does: echoes "U"; then takes records in Intel HEX syntax without line ends (a record
// ends after its count's data and check byte) and answers each with a line ending in CR LF:
// "58." to the hello, "D7." and "FC." (or "EC." as the variant) to the two erase commands, "."
// to the mode, start, data, checksum, end and close records, and ":020000050701F100." to the
// check. Data records are written into a 64 KB memory (0xFF where nothing was written).
//
// After the check it judges the memory the way the device does: the word at 0xFBFA holds the
// image's length in words, and the 16-bit sum, started at 0xFFFF, of all words up to and
// including that one must equal the check word at 0xFBFC, its complement at 0xFBFE.

#include "testsupport/pty.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <memory>

namespace testsupport {

class SimIxoBootloader : public QObject {
    Q_OBJECT
public:
    explicit SimIxoBootloader(QObject* parent = nullptr);
    ~SimIxoBootloader() override;

    QString devicePath() const { return m_pty->slavePath(); }

    // --- what the PC did ---
    QList<QByteArray> records() const { return m_records; }
    const QByteArray& memory() const { return m_memory; }
    bool echoed() const { return m_echoed; }
    // The memory checks out against the checksum record (see above).
    bool imageChecks() const;

    // --- scripts ---
    // Answers the second erase command as a variant device ("EC.").
    void setVariant(bool on) { m_variant = on; }
    // The next check answers lack the expected text.
    void missChecks(int times) { m_checkMisses = times; }
    // Answers the record with this index (0 = the hello) with this text instead.
    void answerRecordWith(int index, const QByteArray& answer) { m_oddIndex = index; m_oddAnswer = answer; }
    // Stays silent from the record with this index on.
    void silentFrom(int index) { m_silentFrom = index; }
    // The device still runs its firmware: its bootloader never starts, so "U" is not echoed and
    // nothing is answered.
    void setRunningFirmware(bool on) { m_runningFirmware = on; }
    // Sends each answer in two pieces, the line end a moment later.
    void setSplitAnswers(bool on) { m_split = on; }

private:
    void onReadyRead();
    void handleRecord(const QByteArray& record);
    void answer(const QByteArray& text);

    std::unique_ptr<PtyPair> m_pty;
    QByteArray m_pending;
    QList<QByteArray> m_records;
    QByteArray m_memory;
    bool m_echoed = false;
    bool m_variant = false;
    int m_checkMisses = 0;
    int m_oddIndex = -1;
    QByteArray m_oddAnswer;
    int m_silentFrom = -1;
    bool m_split = false;
    bool m_runningFirmware = false;
};

} // namespace testsupport

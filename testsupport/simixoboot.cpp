/*
 * Simulates the bootloader. Bytes from the PC gather in m_pending. onReadyRead first waits for 'U'
 * and echoes it, then cuts out each complete record starting at ':', with its length taken from
 * the record's count field. handleRecord logs each record, chooses its reply and writes data
 * records into the 64 KB image. answer applies the silence and split scripts to every reply, and
 * imageChecks judges the image afterwards.
 */
#include "testsupport/simixoboot.h"

#include <QTimer>

namespace testsupport {

// Memory starts as 64 KB of 0xFF, so bytes that no record wrote read as 0xFF.
SimIxoBootloader::SimIxoBootloader(QObject* parent)
    : QObject(parent), m_pty(std::make_unique<PtyPair>()), m_memory(0x10000, char(0xFF))
{
    connect(m_pty.get(), &PtyPair::readyRead, this, &SimIxoBootloader::onReadyRead);
}

SimIxoBootloader::~SimIxoBootloader() = default;

void SimIxoBootloader::answer(const QByteArray& text)
{
    // m_records.size() - 1 is the index of the record being answered, so silentFrom(3) suppresses
    // the replies from the fourth record on while records are still logged.
    if (m_silentFrom >= 0 && m_records.size() - 1 >= m_silentFrom)
        return;
    if (!m_split || text.size() < 2) {
        m_pty->writeMaster(text);
        return;
    }
    m_pty->writeMaster(text.left(text.size() - 2));
    // The last two bytes, the CR LF, follow 30 ms later from the event loop, so a reader sees the
    // line arrive in two pieces.
    QTimer::singleShot(30, this, [this, tail = text.right(2)] { m_pty->writeMaster(tail); });
}

void SimIxoBootloader::onReadyRead()
{
    m_pending += m_pty->readMaster();
    // While the firmware runs, everything received is dropped, so 'U' is never echoed.
    if (m_runningFirmware) {
        m_pending.clear();
        return;
    }
    for (;;) {
        if (!m_echoed) {
            const qsizetype u = m_pending.indexOf('U');
            if (u < 0)
                return;
            m_pending.remove(0, u + 1);
            m_echoed = true;
            m_pty->writeMaster("U");
            continue;
        }
        // Bytes before the next ':' are discarded; with no ':' at all the buffer is emptied.
        const qsizetype colon = m_pending.indexOf(':');
        if (colon < 0) {
            m_pending.clear();
            return;
        }
        m_pending.remove(0, colon);
        if (m_pending.size() < 3)
            return;
        // A record is ':' plus count, address, type and check fields (ten digits) plus two digits
        // per data byte, so 11 + 2*count characters; count 0x02 gives 15. A partial record stays
        // buffered until more arrives.
        const int count = m_pending.mid(1, 2).toInt(nullptr, 16);
        const int length = 11 + 2 * count;
        if (m_pending.size() < length)
            return;
        const QByteArray record = m_pending.left(length);
        m_pending.remove(0, length);
        handleRecord(record);
    }
}

void SimIxoBootloader::handleRecord(const QByteArray& record)
{
    m_records << record;
    const int index = m_records.size() - 1;
    QByteArray reply = QByteArrayLiteral(".\r\n");
    const QByteArray upper = record.toUpper();
    if (upper == ":020000050000F9")
        reply = "58.\r\n";
    else if (upper == ":020000050001F8")
        reply = "D7.\r\n";
    else if (upper == ":020000050002F7")
        reply = m_variant ? "EC.\r\n" : "FC.\r\n";
    else if (upper == ":020000050701F1") {
        // Each scripted miss uses up one check record's answer.
        if (m_checkMisses > 0) {
            --m_checkMisses;
            reply = "0.\r\n";
        } else {
            reply = ":020000050701F100.\r\n";
        }
    } else if (upper.mid(7, 2) == "00") {
        const int count = upper.mid(1, 2).toInt(nullptr, 16);
        const int address = upper.mid(3, 4).toInt(nullptr, 16);
        for (int i = 0; i < count && address + i < 0x10000; ++i)
            m_memory[address + i] = char(upper.mid(9 + 2 * i, 2).toInt(nullptr, 16));
    }
    // This script overrides whatever reply was chosen above, including the check's.
    if (index == m_oddIndex)
        reply = m_oddAnswer;
    answer(reply);
}

bool SimIxoBootloader::imageChecks() const
{
    // Words are read big-endian.
    auto word = [this](int a) { return (quint8(m_memory[a]) << 8) | quint8(m_memory[a + 1]); };
    // The sum starts at 0xFFFF and adds every word from 0 through 0xFBFA, and only its low 16 bits
    // count; for example 0xFFFF + 0x0002 = 0x10001 leaves 0x0001.
    quint32 sum = 0xFFFF;
    for (int a = 0; a <= 0xFBFA; a += 2)
        sum += quint32(word(a));
    const quint32 x = quint32(word(0xFBFC));
    // The word at 0xFBFC must equal the sum, and the word at 0xFBFE must be its complement.
    return (sum & 0xFFFF) == x && (x ^ 0xFFFF) == quint32(word(0xFBFE));
}

} // namespace testsupport

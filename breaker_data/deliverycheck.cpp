#include "breaker_data/deliverycheck.h"

namespace {

constexpr quint8 kAllDataBytes = 0x1E;  // bytes 1 to 4
constexpr int kModeBlock = 13;
constexpr int kSerialBlock = 14;
constexpr int kTypeBlock = 15;
constexpr int kModeByte = 4;
constexpr quint8 kModeAndPage = 0xF0;   // bit 4 diagnosis mode, bits 5-7 the page
constexpr quint8 kDiagnosisMode = 0x10;

bool sameBytes(const LSBlockRow& a, const LSBlockRow& b, quint8 bytes)
{
    for (int i = 1; i <= 4; ++i)
        if ((bytes & (1u << i)) && a[i] != b[i])
            return false;
    return true;
}

} // namespace

quint8 DeliveryCheck::rareBytes(int block, bool diagnosis)
{
    // Diagnosis mode: blocks 0 to 10 hold stored trip records (11 is not used).
    if (diagnosis && block <= 11)
        return kAllDataBytes;
    switch (block) {
    case 2: return 0x06;  // the variant number; the earth-fault current in bytes 3 and 4 is live
    case 3:               // the switch positions
    case 4:
    case 9:               // the clock's date and hour
    case 12:              // the settings, with mode and page in block 13
    case 13:
    case 14:              // the identification
    case 15:
        return kAllDataBytes;
    default:
        return 0;
    }
}

LSBlockMatrix DeliveryCheck::take(const LSBlockMatrix& delivered)
{
    const auto came = [&](int n) { return delivered[n][0] != 0; };
    const auto agrees = [&](int n, quint8 bytes) { return m_last[n] && sameBytes(*m_last[n], delivered[n], bytes); };

    // Mode and page, and the unit's identification, first: they say what every other block means.
    for (int n : {kModeBlock, kSerialBlock, kTypeBlock})
        if (came(n) && agrees(n, kAllDataBytes))
            m_taken[n] = delivered[n];
    // A unit that has not reported its mode yet is taken to be in data mode, as the data layer
    // does.
    const auto differs = [&](int n, quint8 mask, int byte) {
        return came(n) && (!m_taken[n] || (delivered[n][byte] & mask) != ((*m_taken[n])[byte] & mask));
    };
    const auto identityDiffers = [&](int n) { return came(n) && (!m_taken[n] || *m_taken[n] != delivered[n]); };
    const bool doubt = differs(kModeBlock, kModeAndPage, kModeByte) || identityDiffers(kSerialBlock) || identityDiffers(kTypeBlock);
    const bool diagnosis = m_taken[kModeBlock] && ((*m_taken[kModeBlock])[kModeByte] & kDiagnosisMode) != 0;

    LSBlockMatrix out{};
    for (int n = 0; n < 16; ++n) {
        if (!came(n))
            continue;
        const quint8 rare = rareBytes(n, diagnosis);
        if (rare == 0) {
            if (!doubt)
                out[n] = delivered[n];
        } else if (agrees(n, rare)) {
            m_taken[n] = delivered[n];
            if (!doubt)
                out[n] = delivered[n];
        } else if (rare != kAllDataBytes && m_taken[n] && !doubt) {
            // The fast bytes as they came, the rare ones as last taken.
            out[n] = delivered[n];
            for (int i = 1; i <= 4; ++i)
                if (rare & (1u << i))
                    out[n][i] = (*m_taken[n])[i];
        }
        m_last[n] = delivered[n];
    }
    return out;
}

void DeliveryCheck::forget()
{
    m_last = {};
    m_taken = {};
}

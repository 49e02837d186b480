#pragma once

// The Ixo firmware version byte: bits 7-6 major a, bits 5-3 minor b, bits 2-0 build c
// (a·64 + b·8 + c). It reads "1.3.0" (88) or, as the key of the device database's Ixo tables,
// "001.003.000". Three bands of versions lay out the parameter rows differently.

#include <QString>
#include <cstdint>
#include <optional>

namespace ixo {

enum class Band {
    Before11,  // 0..71: no motor function, changeover time, outputs or display lines on the link
    Band11,    // 72..79 (1.1.x): display lines as device addresses, outputs with flag bits
    Band12,    // 80..255 (1.2.0 and later): display lines and outputs as device codes
};

constexpr Band band(uint8_t version)
{
    return version < 72 ? Band::Before11 : version < 80 ? Band::Band11 : Band::Band12;
}

constexpr uint8_t versionByte(int a, int b, int c)
{
    return uint8_t(a * 64 + b * 8 + c);
}

// "1.3.0"
QString FWByteToString(uint8_t version);
// "001.003.000"
QString FWByteToFormatedString(uint8_t version);
// "1.3.0" → 88; the empty text → 0. Each part counts by its leading number. Nothing for a text
// with fewer than two dots or a result outside 0..255.
std::optional<uint8_t> FWStringToByte(const QString& text);

} // namespace ixo

// Fuzzes the HEX file reader with arbitrary file text. An accepted file must end with its end
// record (no line after it), and every byte its data records name must stand in the image as the
// file spells it (no record wrote over another); a record without bytes does not stretch the image. Then every record of the image is handed out and checked: a colon, hex
// digits only, its bytes summing to 0, the data records covering the image in order, and the end
// record last.

#include "ixo/firmwareimage.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

int hexValue(QChar c)
{
    const char l = c.toLatin1();
    if (l >= '0' && l <= '9')
        return l - '0';
    if (l >= 'A' && l <= 'F')
        return l - 'A' + 10;
    if (l >= 'a' && l <= 'f')
        return l - 'a' + 10;
    return -1;
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One image for all inputs, as in the program: each file is read into what the last one left.
    static ixo::FirmwareImage image;
    const ixo::HexReadResult result = image.read(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    if (result.rejected())
        return 0;
    const int end = image.Get_ImageEnd();
    check(end % 2 == 0 && end <= 0x10000);

    // The file read again line by line, independently of the reader.
    const QByteArray text(reinterpret_cast<const char*>(data), int(size));
    bool endRecord = false;
    int lastWritten = 0;
    for (QByteArray line : text.split('\n')) {
        while (!line.isEmpty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.chop(1);
        if (line.isEmpty())
            continue; // only the piece after a final line end
        check(!endRecord); // nothing follows the end record
        check(line.size() >= 11 && line[0] == ':');
        const int count = line.mid(1, 2).toInt(nullptr, 16);
        const int address = line.mid(3, 4).toInt(nullptr, 16);
        const int type = line.mid(7, 2).toInt(nullptr, 16);
        if (type == 1) {
            check(count == 0);
            endRecord = true;
            continue;
        }
        check(type == 0 && (count == 0 || address + count <= end));
        if (count > 0)
            lastWritten = std::max(lastWritten, address + count);
        for (int k = 0; k < count; ++k)
            check(image.byteText(address + k) == line.mid(9 + 2 * k, 2));
    }
    check(endRecord);
    // The image ends one past the last byte a record wrote, rounded up to even; not further.
    check(end == lastWritten + lastWritten % 2);

    bool first = true;
    int address = 0;
    int records = 0;
    QString last;
    for (QString r = image.GetNextRecord(first); !r.isEmpty(); r = image.GetNextRecord(first)) {
        first = false;
        ++records;
        check(records <= 0x10000 / 16 + 2);
        check(r.startsWith(QLatin1Char(':')) && r.size() % 2 == 1 && r.size() >= 11);
        int sum = 0;
        for (int i = 1; i < r.size(); i += 2) {
            const int hi = hexValue(r[i]);
            const int lo = hexValue(r[i + 1]);
            check(hi >= 0 && lo >= 0);
            sum += hi * 16 + lo;
        }
        check((sum & 0xFF) == 0);
        const int count = r.mid(1, 2).toInt(nullptr, 16);
        check(r.size() == 11 + 2 * count);
        if (records <= (end + 15) / 16) {
            check(r.mid(3, 4).toInt(nullptr, 16) == address && count > 0 && count <= 16);
            address += count;
        }
        last = r;
    }
    check(address == end);
    check(last == ixo::FirmwareImage::EndRecord);
    check(image.GetNextRecord(first).isEmpty());
    return 0;
}

/*
 * Reads an Intel HEX text into a character image of program memory and hands that image back out
 * as records. read() judges each line in turn (completeness, length, hex digits, checksum, record
 * type), notes which line wrote every address so that overlaps are refused, copies the data
 * characters unchanged into m_image and tracks the image end. readFile and ReadHexFile wrap read()
 * with the file checks and the error boxes. GetNextRecord then walks the image from address 0 in
 * records of up to 16 bytes, followed by GetChecksumRecord's record and EndRecord, and reports
 * each step to the attached FirmwareProgress.
 */
#include "ixo/firmwareimage.h"

#include "interfaces/textlookup.h"
#include "ixo/ixolog.h"
#include "ixo/ixotexts.h"
#include "platform/messageservice.h"
#include "platform/readablefile.h"
#include "platform/vb.h"

#include <QBuffer>
#include <QFile>

#include <vector>

namespace ixo {

namespace {


// Value of one hex digit in either case, or -1 for any other character; read() treats -1 as a bad
// line.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The byte spelled by two hex digits at text[pos], or -1.
int hexByte(const char* text, int pos)
{
    // Example: "3F" gives 3 * 16 + 15 = 63; one bad digit makes the whole byte -1.
    const int hi = hexDigit(text[pos]);
    const int lo = hexDigit(text[pos + 1]);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

QString hex2(int value)
{
    // Two uppercase digits of the low byte: 10 gives "0A", and 0x1F3 gives "F3".
    return QString::number(value & 0xFF, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

} // namespace

const QString FirmwareImage::EndRecord = QStringLiteral(":00000001FF");

FirmwareImage::FirmwareImage() = default;

void FirmwareImage::Set_ImageEnd(int value)
{
    // An image that was never read is filled first, so byteAt and GetNextRecord find "FF" rather
    // than an empty array.
    if (m_image.isEmpty())
        m_image.fill('F', 2 * ImageBytes);
    m_imageEnd = value;
}

HexReadResult FirmwareImage::read(const QByteArray& content)
{
    QBuffer buffer;
    buffer.setData(content);
    buffer.open(QIODevice::ReadOnly);
    return read(buffer);
}

HexReadResult FirmwareImage::read(QIODevice& in)
{
    // The image is refilled on every read, so no byte of an earlier file survives in a gap.
    m_image.fill('F', 2 * ImageBytes);
    m_imageEnd = 0;
    HexReadResult result;
    // The line that wrote each address so far, 0 where none did; a record reaches at most 0xFF past
    // 0xFFFF.
    std::vector<int> writer(MaxImageEnd + 1 + 0x100, 0);
    // Line numbers start at 1, so 0 means that no end record has been seen yet.
    int endRecordLine = 0;
    int lineNumber = 0;

    // Line by line: a line is judged before the next one is read, so a file that is no HEX file
    // is refused at its first line whatever follows.
    while (!in.atEnd()) {
        // A line longer than the limit comes back without its newline and is then refused by the
        // completeness or length check.
        QByteArray line = in.readLine(MaxLineBytes + 1);
        ++lineNumber;
        // A last line without a newline counts as complete only because the input has ended.
        const bool complete = line.endsWith('\n') || in.atEnd();
        // Trailing CR, LF, blanks and tabs are dropped, so CRLF files and padded lines are judged
        // on the record alone.
        while (!line.isEmpty()
               && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.chop(1);
        // Any line after the end record is refused, even a blank one.
        if (endRecordLine > 0) {
            // The end record ends the file: whatever follows it is not part of the image.
            qCWarning(lcIxo) << "firmware file: line" << lineNumber << "follows the end record";
            result = {HexReadResult::AfterEndRecord, lineNumber, endRecordLine};
            break;
        }
        const char* t = line.constData();
        const qsizetype len = line.size();
        // ":" LL AAAA TT data CC, every field hex, the bytes summing to 0 modulo 0x100.
        bool good = complete && len >= 11 && t[0] == ':' && (len - 1) % 2 == 0;
        int count = 0;
        int sum = 0;
        if (good) {
            // The sum takes in every byte, the check byte included.
            for (qsizetype pos = 1; pos < len && good; pos += 2) {
                const int b = hexByte(t, int(pos));
                good = b >= 0;
                sum += b;
            }
        }
        if (good) {
            count = hexByte(t, 1);
            // Example: a count of 0x10 requires 11 + 32 = 43 characters, and the low byte of the
            // sum must be 0.
            good = len == 11 + 2 * count && (sum & 0xFF) == 0;
        }
        // The type is tested only on a sound line, so a damaged line of any type is reported as
        // BadLine.
        if (good && hexByte(t, 7) > 1) {
            // A sound record of a kind the image does not take (extended addresses and the like).
            qCWarning(lcIxo) << "firmware file: line" << lineNumber << "is a record of type" << hexByte(t, 7);
            result = {HexReadResult::UnsupportedType, lineNumber};
            result.recordType = hexByte(t, 7);
            break;
        }
        if (!good) {
            qCWarning(lcIxo) << "firmware file: line" << lineNumber << "is not a valid record";
            result = {HexReadResult::BadLine, lineNumber};
            break;
        }
        if (hexByte(t, 7) == 1) {
            // The end record writes nothing; one that carries bytes does not say what they are for.
            if (count > 0) {
                qCWarning(lcIxo) << "firmware file: the end record in line" << lineNumber << "carries data";
                result = {HexReadResult::EndRecordWithData, lineNumber};
                break;
            }
            endRecordLine = lineNumber;
            continue;
        }
        // A data record without bytes writes nothing, so it does not move the image end either.
        if (count == 0)
            continue;
        // The address comes from characters 3 to 6: "0120" gives 0x01 * 256 + 0x20 = 288.
        const int address = hexByte(t, 3) * 256 + hexByte(t, 5);
        // Every byte of the image comes from exactly one record.
        for (int a = address; a < address + count; ++a) {
            // The first clash ends both loops; the earlier line is reported as otherLine.
            if (writer[size_t(a)] != 0) {
                result = {HexReadResult::Overlap, lineNumber, writer[size_t(a)]};
                qCWarning(lcIxo) << "firmware file: line" << lineNumber << "writes address" << a << "that line"
                                 << result.otherLine << "wrote";
                break;
            }
            writer[size_t(a)] = lineNumber;
        }
        if (result.rejected())
            break;
        // The data field starts at character 9; its characters are copied as the file spells them,
        // case included.
        m_image.replace(2 * address, 2 * count, t + 9, 2 * count);
        if (address + count > m_imageEnd) {
            m_imageEnd = address + count;
            // The check follows the copy, and the image text has room for it. A record at 0xFFF0
            // with 16 bytes ends at 0x10000 and is refused, so the last byte a record can write is
            // 0xFFFE.
            if (m_imageEnd > MaxImageEnd) {
                result = {HexReadResult::TooLarge, lineNumber};
                break;
            }
        }
    }
    // NoEndRecord is reported only when no other fault was found first.
    if (!result.rejected() && endRecordLine == 0) {
        // A file cut short (an interrupted copy) would otherwise load as a shorter image.
        qCWarning(lcIxo) << "firmware file: no end record after line" << lineNumber;
        result = {HexReadResult::NoEndRecord, lineNumber};
    }
    // The end is rounded to even so that GetChecksumRecord's 16-bit words cover every byte: an end
    // of 0x101 becomes 0x102, and the padding byte reads "FF" unless it was written.
    if (m_imageEnd % 2 != 0)
        ++m_imageEnd;
    return result;
}

HexReadResult FirmwareImage::readFile(const QString& path, FileReadError* refusal)
{
    QFile file;
    const FileReadError error = readablefile::open(file, path, MaxFileBytes);
    if (refusal)
        *refusal = error;
    if (error) {
        // The image is cleared on a refusal as well, so an earlier file's data is never left for
        // sending.
        m_image.fill('F', 2 * ImageBytes);
        m_imageEnd = 0;
        return {HexReadResult::FileRefused, 0};
    }
    return read(file);
}

bool FirmwareImage::ReadHexFile(const QString& path, ITextLookup* texts)
{
    FileReadError refusal;
    const HexReadResult result = readFile(path, &refusal);
    // False means the file was accepted; no box is shown then.
    if (!result.rejected())
        return false;
    // Every box names the file.
    const QString file = QStringLiteral("\r\n") + path;
    // TooLarge shows this critical box in addition to the common rejection box below.
    if (result.status == HexReadResult::TooLarge)
        MsgBox(lookupText(texts, kTextSection, TextTooLarge) + file, vb::vbCritical, kBoxTitle);
    QString prompt = lookupText(texts, kTextSection, TextRejected);
    if (result.status != HexReadResult::FileRefused)
        prompt += file;  // a refusal names it itself
    int detail = 0;
    // The detail texts may hold ;n for the line, ;m for the other line and ;t for the record type
    // as two hex digits (type 4 gives "04").
    switch (result.status) {
    case HexReadResult::BadLine:
        detail = TextBadLine;
        break;
    case HexReadResult::NoEndRecord:
        detail = TextNoEndRecord;
        break;
    case HexReadResult::EndRecordWithData:
        detail = TextEndRecordData;
        break;
    case HexReadResult::Overlap:
        detail = TextOverlap;
        break;
    case HexReadResult::AfterEndRecord:
        detail = TextAfterEndRecord;
        break;
    case HexReadResult::UnsupportedType:
        detail = TextUnsupportedType;
        break;
    case HexReadResult::FileRefused:
        prompt += QStringLiteral("\r\n") + refusal.text(texts);
        break;
    case HexReadResult::Ok:
    case HexReadResult::TooLarge:
        break;
    }
    if (detail != 0) {
        prompt += QStringLiteral("\r\n")
                  + lookupText(texts, kTextSection, detail)
                        .replace(QStringLiteral(";n"), QString::number(result.line))
                        .replace(QStringLiteral(";m"), QString::number(result.otherLine))
                        .replace(QStringLiteral(";t"), hex2(result.recordType));
    }
    MsgBox(prompt, vb::vbOKOnly, kBoxTitle);
    return true;
}

int FirmwareImage::byteAt(int address) const
{
    // Before any read, every address reads as 0xFF.
    if (m_image.isEmpty())
        return 0xFF;
    return hexByte(m_image.constData(), 2 * address);
}

QString FirmwareImage::GetNextRecord(bool& first)
{
    // First resets the walk to address 0 and to the data phase, so every update sends the whole
    // sequence again.
    if (first) {
        m_nextAddress = 0;
        m_phase = 2;
        if (m_progress)
            m_progress->startProgress(m_imageEnd);
    }
    // After the data records, the checksum record and then the end record are given once each;
    // after that the result is empty until first is set again.
    if (m_nextAddress >= m_imageEnd) {
        if (m_phase == 2) {
            m_phase = 1;
            return GetChecksumRecord();
        }
        if (m_phase == 1) {
            m_phase = 0;
            if (m_progress)
                m_progress->finishProgress();
            return EndRecord;
        }
        return QString();
    }
    // Records hold 16 bytes except the last: an image end of 0x24 gives records of 0x10, 0x10 and
    // 0x04 bytes.
    const int n = std::min(16, m_imageEnd - m_nextAddress);
    // The check byte is the two's complement of length, address bytes and data bytes (type 00 adds
    // nothing). Example: 4 bytes at 0x0020 summing to 0x50 give 0x74 and the check byte 0x8C; a
    // sum ending in 00 gives 0x100, which hex2 turns into "00".
    int sum = n + (m_nextAddress >> 8) + (m_nextAddress & 0xFF);
    for (int a = m_nextAddress; a < m_nextAddress + n; ++a)
        sum += byteAt(a);
    // The length field is "10" for 16 bytes, otherwise "0" and one digit, since n is below 16.
    QString record = QStringLiteral(":") + (n == 16 ? QStringLiteral("10") : QStringLiteral("0") + QString::number(n, 16).toUpper())
                     + Hex4(quint32(m_nextAddress)) + QStringLiteral("00")
                     + QString::fromLatin1(m_image.mid(2 * m_nextAddress, 2 * n)) + hex2(0x100 - (sum & 0xFF));
    m_nextAddress += n;
    if (m_progress)
        m_progress->advance(m_nextAddress);
    return record;
}

QString FirmwareImage::GetChecksumRecord() const
{
    // The image is summed as 16-bit words, the byte at the even address being the high byte; the
    // image end is even, so count words cover it exactly.
    const int count = m_imageEnd / 2;
    quint32 sum = 0;
    for (int i = 0; i < count; ++i)
        sum += quint32(byteAt(2 * i) * 256 + byteAt(2 * i + 1));
    // x is cut to 16 bits, and y is its bitwise complement, so x + y is always 0xFFFF.
    const quint32 x = (sum + 2u * quint32(count) + 0x8202u) & 0xFFFFu;
    const quint32 y = x ^ 0xFFFFu;
    // The record's own check byte is taken over its length, address, type and six data bytes, as
    // for a data record.
    const int check = 0x06 + 0xFB + 0xFA + 0x00 + (count >> 8) + (count & 0xFF) + int(x >> 8) + int(x & 0xFF) + int(y >> 8)
                      + int(y & 0xFF);
    return QStringLiteral(":06FBFA00") + Hex4(quint32(count)) + Hex4(x) + Hex4(y) + hex2(0x100 - (check & 0xFF));
}

QString FirmwareImage::Hex4(quint32 value)
{
    // Four uppercase digits, zero-padded: 0x2A gives "002A".
    return QString::number(value, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

} // namespace ixo

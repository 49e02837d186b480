#include "ixo/firmwareimage.h"

#include "interfaces/textlookup.h"
#include "ixo/ixolog.h"
#include "ixo/ixotexts.h"
#include "platform/messageservice.h"
#include "platform/vb.h"

#include <QFile>

#include <bitset>

namespace ixo {

namespace {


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
    const int hi = hexDigit(text[pos]);
    const int lo = hexDigit(text[pos + 1]);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

// The 1-based number of the first of lines [0, before) whose data record writes address; those
// lines were all read as valid records.
int firstWriter(const QList<QByteArray>& lines, int before, int address)
{
    for (int i = 0; i < before; ++i) {
        const char* t = lines[i].constData();
        if (hexByte(t, 7) != 0)
            continue;
        const int start = hexByte(t, 3) * 256 + hexByte(t, 5);
        if (address >= start && address < start + hexByte(t, 1))
            return i + 1;
    }
    return 0;
}

QString hex2(int value)
{
    return QString::number(value & 0xFF, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

} // namespace

const QString FirmwareImage::EndRecord = QStringLiteral(":00000001FF");

FirmwareImage::FirmwareImage() = default;

void FirmwareImage::Set_ImageEnd(int value)
{
    if (m_image.isEmpty())
        m_image.fill('F', 2 * ImageBytes);
    m_imageEnd = value;
}

HexReadResult FirmwareImage::read(const QByteArray& content)
{
    m_image.fill('F', 2 * ImageBytes);
    m_imageEnd = 0;
    HexReadResult result;
    // The addresses written so far; a record reaches at most 0xFF past 0xFFFF.
    std::bitset<MaxImageEnd + 1 + 0x100> written;
    bool endRecordSeen = false;

    const QList<QByteArray> lines = content.split('\n');
    // A final line end does not start another line.
    const qsizetype lineCount = content.endsWith('\n') ? lines.size() - 1 : lines.size();
    for (qsizetype i = 0; i < lineCount; ++i) {
        QByteArray line = lines[i];
        while (!line.isEmpty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.chop(1);
        const char* t = line.constData();
        const qsizetype len = line.size();
        // ":" LL AAAA TT data CC, every field hex, the bytes summing to 0 modulo 0x100.
        bool good = len >= 11 && t[0] == ':' && (len - 1) % 2 == 0;
        int count = 0;
        int sum = 0;
        if (good) {
            for (qsizetype pos = 1; pos < len && good; pos += 2) {
                const int b = hexByte(t, int(pos));
                good = b >= 0;
                sum += b;
            }
        }
        if (good) {
            count = hexByte(t, 1);
            const int type = hexByte(t, 7);
            good = len == 11 + 2 * count && (type == 0 || type == 1) && (sum & 0xFF) == 0;
        }
        if (!good) {
            qCWarning(lcIxo) << "firmware file: line" << i + 1 << "is not a valid record";
            result = {HexReadResult::BadLine, int(i + 1)};
            break;
        }
        const int lineNumber = int(i + 1);
        if (hexByte(t, 7) == 1) {
            // The end record writes nothing; one that carries bytes does not say what they are for.
            if (count > 0) {
                qCWarning(lcIxo) << "firmware file: the end record in line" << lineNumber << "carries data";
                result = {HexReadResult::EndRecordWithData, lineNumber};
                break;
            }
            endRecordSeen = true;
            continue;
        }
        const int address = hexByte(t, 3) * 256 + hexByte(t, 5);
        // Every byte of the image comes from exactly one record.
        for (int a = address; a < address + count; ++a) {
            if (written.test(size_t(a))) {
                result = {HexReadResult::Overlap, lineNumber, firstWriter(lines, int(i), a)};
                qCWarning(lcIxo) << "firmware file: line" << lineNumber << "writes address" << a << "that line"
                                 << result.otherLine << "wrote";
                break;
            }
            written.set(size_t(a));
        }
        if (result.rejected())
            break;
        m_image.replace(2 * address, 2 * count, t + 9, 2 * count);
        if (address + count > m_imageEnd) {
            m_imageEnd = address + count;
            if (m_imageEnd > MaxImageEnd) {
                result = {HexReadResult::TooLarge, lineNumber};
                break;
            }
        }
    }
    if (!result.rejected() && !endRecordSeen) {
        // A file cut short (an interrupted copy) would otherwise load as a shorter image.
        qCWarning(lcIxo) << "firmware file: no end record after line" << lineCount;
        result = {HexReadResult::NoEndRecord, int(lineCount)};
    }
    if (m_imageEnd % 2 != 0)
        ++m_imageEnd;
    return result;
}

bool FirmwareImage::ReadHexFile(const QString& path, ITextLookup* texts)
{
    QFile file(path);
    HexReadResult result;
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcIxo) << "firmware file cannot be opened:" << path << file.errorString();
        m_image.fill('F', 2 * ImageBytes);
        m_imageEnd = 0;
        result = {HexReadResult::BadLine, 0};
    } else {
        result = read(file.readAll());
    }
    if (!result.rejected())
        return false;
    if (result.status == HexReadResult::TooLarge)
        MsgBox(lookupText(texts, kTextSection, TextTooLarge), vb::vbCritical, kBoxTitle);
    QString prompt = lookupText(texts, kTextSection, TextRejected);
    int detail = 0;
    switch (result.status) {
    case HexReadResult::BadLine:
        detail = result.line > 0 ? TextBadLine : 0;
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
    case HexReadResult::Ok:
    case HexReadResult::TooLarge:
        break;
    }
    if (detail != 0) {
        prompt += QStringLiteral("\r\n")
                  + lookupText(texts, kTextSection, detail)
                        .replace(QStringLiteral(";n"), QString::number(result.line))
                        .replace(QStringLiteral(";m"), QString::number(result.otherLine));
    }
    MsgBox(prompt, vb::vbOKOnly, kBoxTitle);
    return true;
}

int FirmwareImage::byteAt(int address) const
{
    if (m_image.isEmpty())
        return 0xFF;
    return hexByte(m_image.constData(), 2 * address);
}

QString FirmwareImage::GetNextRecord(bool& first)
{
    if (first) {
        m_nextAddress = 0;
        m_phase = 2;
        if (m_progress)
            m_progress->startProgress(m_imageEnd);
    }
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
    const int n = std::min(16, m_imageEnd - m_nextAddress);
    int sum = n + (m_nextAddress >> 8) + (m_nextAddress & 0xFF);
    for (int a = m_nextAddress; a < m_nextAddress + n; ++a)
        sum += byteAt(a);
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
    const int count = m_imageEnd / 2;
    quint32 sum = 0;
    for (int i = 0; i < count; ++i)
        sum += quint32(byteAt(2 * i) * 256 + byteAt(2 * i + 1));
    const quint32 x = (sum + 2u * quint32(count) + 0x8202u) & 0xFFFFu;
    const quint32 y = x ^ 0xFFFFu;
    const int check = 0x06 + 0xFB + 0xFA + 0x00 + (count >> 8) + (count & 0xFF) + int(x >> 8) + int(x & 0xFF) + int(y >> 8)
                      + int(y & 0xFF);
    return QStringLiteral(":06FBFA00") + Hex4(quint32(count)) + Hex4(x) + Hex4(y) + hex2(0x100 - (check & 0xFF));
}

QString FirmwareImage::Hex4(quint32 value)
{
    return QString::number(value, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

} // namespace ixo

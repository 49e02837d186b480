#pragma once

// The Ixo device's firmware image: an Intel HEX file read into an image of the 64 KB program
// memory, handed out one record at a time for the bootloader dialogue: the data records that
// cover the image (gaps as 0xFF), a checksum record computed here, and the end record.
//
// The image keeps the hexadecimal characters as the file spells them (upper or lower case) and
// converts them to numbers only for check bytes. Every file line must be a valid record: its hex
// digits and its record checksum are checked, and a bad line rejects the whole file. The image must
// be exactly what the file says: a file without an end record (cut short), an end record carrying
// bytes, a line after the end record (the file has ended there, so nothing after it may reach the
// device) and a record writing an address another record wrote are rejected too. A data record
// without bytes writes nothing and leaves the image end where it is.
//
// The file is read line by line, and only a regular file of at most MaxFileBytes: a valid image
// holds at most 64 KB of data, some 180 KB of text.

#include "platform/readablefile.h"

#include <QByteArray>
#include <QString>

class ITextLookup;
class QIODevice;

namespace ixo {

// Shows the records going out (the progress window).
class FirmwareProgress {
public:
    virtual ~FirmwareProgress() = default;
    // The first record of an update: bar from 0 to imageEnd, window placed and shown.
    virtual void startProgress(int imageEnd) = 0;
    // A data record went out; nextAddress is the address after it.
    virtual void advance(int nextAddress) = 0;
    // The end record went out.
    virtual void finishProgress() = 0;
};

// The firmware progress window as the data layer drives it: the records of a real update
// (FirmwareProgress, handed to the link) and the self-running progress of a demo update.
class FirmwareProgressWindow : public FirmwareProgress {
public:
    virtual void setDemoMode(bool on) = 0;
    // Places and shows the window and starts its demo progress (demo mode only). When the
    // progress ends the window closes itself; whoever binds the window to a data layer connects
    // that to the data layer's MyForm_Unload.
    virtual void startDemo() = 0;
};

// Result of reading a HEX file's text.
struct HexReadResult {
    // NoEndRecord: the file ended without a type-01 record; EndRecordWithData: a type-01 record
    // carries bytes; Overlap: a record writes an address an earlier record wrote; AfterEndRecord:
    // a line follows the end record; FileRefused: the file was not read at all (see readFile);
    // UnsupportedType: a well-formed record of a type other than 00 (data) and 01 (end), such as
    // the extended address records 02 and 04.
    enum Status { Ok, BadLine, TooLarge, NoEndRecord, EndRecordWithData, Overlap, AfterEndRecord, FileRefused,
                  UnsupportedType };
    Status status = Ok;
    int line = 0; // 1-based line of the fault (for NoEndRecord the last line of the file)
    int otherLine = 0; // Overlap: the earlier line that wrote the address first; AfterEndRecord: the end record's line
    int recordType = -1; // UnsupportedType: the record's type
    bool rejected() const { return status != Ok; }
};

class FirmwareImage {
public:
    // Addresses the image text can hold; a file may fill at most MaxImageEnd of them.
    static constexpr int ImageBytes = 100000;
    static constexpr int MaxImageEnd = 0x10000 - 1;
    static constexpr int ChecksumAddress = 0xFBFA;
    // No firmware file comes near this size; a larger one is not read.
    static constexpr qint64 MaxFileBytes = 1024 * 1024;
    // A record line holds at most 521 characters; a longer line (trailing blanks included) is no record.
    static constexpr qint64 MaxLineBytes = 1024;
    static const QString EndRecord;

    FirmwareImage();

    // Reads the HEX text into the image (the image is refilled first). The image end is rounded
    // up to even afterwards, also for a rejected file.
    HexReadResult read(const QByteArray& content);
    HexReadResult read(QIODevice& in);
    // Reads the file: FileRefused, with the cause in *refusal, for a file that is not a regular
    // file, is larger than MaxFileBytes or cannot be opened.
    HexReadResult readFile(const QString& path, FileReadError* refusal = nullptr);
    // Reads the file and shows the boxes of a rejected file (the rejection text with the file's
    // name, and the line of a bad record or the reason the file was not read). True means the
    // file was rejected.
    bool ReadHexFile(const QString& path, ITextLookup* texts);

    // The next record to send; first is true only for the first call of an update (and is left
    // as it is). The empty text when all records were given.
    QString GetNextRecord(bool& first);
    QString GetChecksumRecord() const;
    static QString Hex4(quint32 value);

    int Get_ImageEnd() const { return m_imageEnd; }
    void Set_ImageEnd(int value);
    int nextAddress() const { return m_nextAddress; }
    // The two characters of the byte at an address, as the file spelled them ("FF" unwritten).
    QByteArray byteText(int address) const { return m_image.isEmpty() ? QByteArray("FF") : m_image.mid(2 * address, 2); }

    void setProgress(FirmwareProgress* progress) { m_progress = progress; }

    // Text numbers of section DataLayerIxo.
    static constexpr int TextRejected = 11;
    static constexpr int TextTooLarge = 12;
    static constexpr int TextBadLine = 51;
    static constexpr int TextNoEndRecord = 9800;
    static constexpr int TextEndRecordData = 9801;
    static constexpr int TextOverlap = 9802;
    static constexpr int TextAfterEndRecord = 10210;
    static constexpr int TextUnsupportedType = 10750;

private:
    int byteAt(int address) const;

    // Two characters per address, "FF" where nothing was written; empty until a file is read.
    QByteArray m_image;
    int m_imageEnd = 0;
    int m_nextAddress = 0;
    int m_phase = 0; // 2 data records, 1 checksum record next, 0 end record given
    FirmwareProgress* m_progress = nullptr;
};

} // namespace ixo

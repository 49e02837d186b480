// The firmware image: reading HEX files, the records handed out, the checksum record.

#include "interfaces/textlookup.h"
#include "ixo/firmwareimage.h"
#include "testsupport/boundedchild.h"
#include "testsupport/messagerecorder.h"
#include "testsupport/pipefile.h"

#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace ixo;

namespace {

// Texts handed to FirmwareImage. The six rejection texts keep their ;n, ;m and ;t markers, so the
// boxes show what the image put in their place. Any other section yields "section/number", which
// is why the expected boxes start with "DataLayerIxo/11".
struct ImageTexts : ITextLookup {
    QString GetResourceText(const QString& section, int number) override
    {
        if (number == FirmwareImage::TextBadLine)
            return QStringLiteral("bad line ;n");
        if (number == FirmwareImage::TextNoEndRecord)
            return QStringLiteral("no end record after line ;n");
        if (number == FirmwareImage::TextEndRecordData)
            return QStringLiteral("end record with data in line ;n");
        if (number == FirmwareImage::TextOverlap)
            return QStringLiteral("line ;n overlaps line ;m");
        if (number == FirmwareImage::TextAfterEndRecord)
            return QStringLiteral("line ;n after the end record in line ;m");
        if (number == FirmwareImage::TextUnsupportedType)
            return QStringLiteral("line ;n has type ;t");
        // The first arg fills %1 with the number, and the second turns %2 and %3 into %1 and %2.
        // So number 10201 becomes "10201 | %1 | %2", leaving two places for the caller to fill; a
        // %2 left in an expected box means that place stayed unfilled.
        if (section == QLatin1String("Rahmen"))
            return QStringLiteral("%1 | %2 | %3").arg(number).arg(QStringLiteral("%1"), QStringLiteral("%2"));
        return section + QLatin1Char('/') + QString::number(number);
    }
};

// Records every progress call in order. Start values are shifted a million below zero so they
// cannot be mistaken for the -1 of finish or for an address: a 20-byte image starts as -1000020.
struct RecordedProgress : FirmwareProgress {
    QList<int> calls; // -max for start, addresses for advance, -1 for finish
    void startProgress(int imageEnd) override { calls << -imageEnd - 1000000; }
    void advance(int nextAddress) override { calls << nextAddress; }
    void finishProgress() override { calls << -1; }
};

// Collects the records of one pass: the first call passes true and each later call false, and an
// empty string ends the pass.
QStringList allRecords(FirmwareImage& image)
{
    QStringList records;
    bool first = true;
    for (QString r = image.GetNextRecord(first); !r.isEmpty(); r = image.GetNextRecord(first)) {
        first = false;
        records << r;
        // Keeps a GetNextRecord that never returns empty from hanging the test; the largest image
        // here gives 0x10000 / 16 + 2 = 4098 records, well below the cap.
        if (records.size() > 10000)
            break;
    }
    return records;
}

// The sum of a record's bytes, which is 0 modulo 0x100 for a valid record.
int recordSum(const QString& record)
{
    int sum = 0;
    // Starts at 1 to skip the colon and adds each complete pair of hex digits, checksum byte
    // included; for ":00000001FF" that is 0x01 + 0xFF = 0x100, masked to 0.
    for (int i = 1; i + 1 < record.size(); i += 2)
        sum += record.mid(i, 2).toInt(nullptr, 16);
    return sum & 0xFF;
}

} // namespace

// In each image the record before the end record is the checksum record at 0xFBFA; its first two
// data bytes are half the image end, 0002 for an end of 4.
TEST(FirmwareImage, RecordsOfSmallImages)
{
    struct Case {
        const char* name;
        QByteArray file;
        int imageEnd;
        QStringList records;
    };
    // In the second case three bytes end at 3, rounded up to 4 with a filler FF. The checksum
    // stays F7 because the count gains 1 and the data gain 0xFF, together 0x100, which the low
    // byte drops.
    const Case cases[] = {
        {"four bytes", ":0400000001020304F2\r\n:00000001FF\r\n", 4,
         {":0400000001020304F2", ":06FBFA000002860C79F305", ":00000001FF"}},
        {"odd end rounds up, the last byte sent is FF", ":03000000010203F7\n:00000001FF\n", 4,
         {":04000000010203FFF7", ":06FBFA000002870778F805", ":00000001FF"}},
    };
    const QList<Case> table(std::begin(cases), std::end(cases));
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        FirmwareImage image;
        // rejected() is false on success; Get_ImageEnd is the rounded end, one past the last
        // address, not the last address itself.
        EXPECT_FALSE(image.read(c.file).rejected());
        EXPECT_EQ(image.Get_ImageEnd(), c.imageEnd);
        EXPECT_EQ(allRecords(image), c.records);
    }
}

TEST(FirmwareImage, LowerCaseDigitsGoOutAsSpelledWithTheSameCheckBytes)
{
    FirmwareImage lower;
    FirmwareImage upper;
    ASSERT_FALSE(lower.read(":04000000aabbccddee\n:00000001FF\n").rejected());
    ASSERT_FALSE(upper.read(":04000000AABBCCDDEE\n:00000001FF\n").rejected());
    const QStringList l = allRecords(lower);
    const QStringList u = allRecords(upper);
    ASSERT_EQ(l.size(), 3);
    // Data digits go out as spelled, but the checksum is written again in upper case (EE for ee);
    // everything after the first record is the same for both spellings.
    EXPECT_EQ(l[0], QStringLiteral(":04000000aabbccddEE"));
    EXPECT_EQ(l.mid(1), u.mid(1));
}

TEST(FirmwareImage, ChecksumRecordOfTwoRecords)
{
    FirmwareImage image;
    ASSERT_FALSE(image.read(":10000000000102030405060708090A0B0C0D0E0F78\n"
                            ":0400100010111213A6\n:00000001FF\n")
                     .rejected());
    // Sixteen bytes at 0 and four at 0x10 end at 20, so the checksum record starts with 000A, half
    // of 20.
    EXPECT_EQ(image.Get_ImageEnd(), 20);
    EXPECT_EQ(image.GetChecksumRecord(), QStringLiteral(":06FBFA00000ADC7A2385FD"));
}

TEST(FirmwareImage, GapsGoOutAsFFInFullRecordsAndEveryRecordChecksOut)
{
    FirmwareImage image;
    // Two bytes at 0x0000 and two at 0x0024: records at 0x00, 0x10, 0x20 (6 bytes to 0x26).
    ASSERT_FALSE(image.read(":020000001234B8\n:02002400ABCD62\n:00000001FF\n").rejected());
    // The image ends at 0x26, giving data records at 0x00, 0x10 and 0x20 plus the checksum and end
    // records, five in all.
    const QStringList records = allRecords(image);
    ASSERT_EQ(records.size(), 5);
    // In the first record ":10000000" and "1234" take 13 characters, followed by 14 filler bytes
    // as 28 F digits; the second record is filler only.
    EXPECT_EQ(records[0].left(13), QStringLiteral(":100000001234"));
    EXPECT_EQ(records[0].mid(13, 28), QString(28, 'F'));
    EXPECT_EQ(records[1].mid(9, 32), QString(32, 'F'));
    // The last data record is cut to the 6 bytes up to the image end: four filler bytes before
    // ABCD.
    EXPECT_EQ(records[2], QStringLiteral(":06002000FFFFFFFFABCD") + records[2].right(2));
    // Every record, filler-only ones and the checksum record included, must sum to 0 modulo 0x100.
    for (const QString& r : records)
        EXPECT_EQ(recordSum(r), 0) << r.toStdString();
}

TEST(FirmwareImage, ProgressPerRecordAndWindowHiddenAfterTheEndRecord)
{
    FirmwareImage image;
    RecordedProgress progress;
    image.setProgress(&progress);
    ASSERT_FALSE(image.read(":10000000000102030405060708090A0B0C0D0E0F78\n:0400100010111213A6\n:00000001FF\n").rejected());
    allRecords(image);
    // Start carries the image end 20, and advance gets the address after each data record (16,
    // then 20). Finish comes once, with no advance for the checksum or end record.
    EXPECT_EQ(progress.calls, (QList<int>{-20 - 1000000, 16, 20, -1}));
}

TEST(FirmwareImage, ASecondShorterFileEndsAtItsOwnEnd)
{
    FirmwareImage image;
    ASSERT_FALSE(image.read(":10000000000102030405060708090A0B0C0D0E0F78\n:0400100010111213A6\n:00000001FF\n").rejected());
    allRecords(image);
    // A second read replaces the first image: the end falls back to 4, and address 4, which held
    // 04 in the first file, now reads as filler FF.
    ASSERT_FALSE(image.read(":0400000001020304F2\n:00000001FF\n").rejected());
    EXPECT_EQ(allRecords(image), (QStringList{":0400000001020304F2", ":06FBFA000002860C79F305", ":00000001FF"}));
    EXPECT_EQ(image.byteText(4), QByteArray("FF"));
}

TEST(FirmwareImage, RejectedFiles)
{
    struct Case {
        const char* name;
        QByteArray file;
        HexReadResult::Status status;
        int line;
    };
    const Case cases[] = {
        {"bad record checksum", ":0400000001020304F2\n:0400040001020304F3\n", HexReadResult::BadLine, 2},
        {"non-hex data digit", ":0400000001020G04F2\n", HexReadResult::BadLine, 1},
        {"non-hex count", ":Z400000001020304F2\n", HexReadResult::BadLine, 1},
        {"no colon", "0400000001020304F2\n", HexReadResult::BadLine, 1},
        {"line shorter than its count", ":04000000010203F5\n", HexReadResult::BadLine, 1},
        {"line longer than its count", ":040000000102030405EC\n", HexReadResult::BadLine, 1},
        {"type 04 extended linear address", ":0400000001020304F2\n:020000040001F9\n", HexReadResult::UnsupportedType, 2},
        {"type 02 extended segment address", ":020000021000EC\n", HexReadResult::UnsupportedType, 1},
        {"type 05 start address with a bad checksum", ":040000050000000000\n", HexReadResult::BadLine, 1},
        {"empty line", ":0400000001020304F2\n\n:00000001FF\n", HexReadResult::BadLine, 2},
        {"record ending exactly at 0x10000", ":10FFF000000102030405060708090A0B0C0D0E0F89\n", HexReadResult::TooLarge, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FirmwareImage image;
        const HexReadResult r = image.read(c.file);
        // Lines count from 1, and the line named is the one that decided the status.
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.line, c.line);
    }
}

// The image holds exactly what the file says: a file cut short before its end record, an end
// record carrying bytes, and two records writing the same address are refused, naming the line.
TEST(FirmwareImage, RefusesFilesWhoseImageIsNotWhatTheySay)
{
    struct Case {
        const char* name;
        QByteArray file;
        HexReadResult::Status status;
        int line;
        int otherLine;
    };
    const Case cases[] = {
        {"no end record", ":0400000001020304F2\n", HexReadResult::NoEndRecord, 1, 0},
        {"cut short, no last line end", ":0400000001020304F2\r\n:0400040005060708DE", HexReadResult::NoEndRecord, 2, 0},
        {"end record carrying data", ":0400000001020304F2\n:02000001AABB98\n", HexReadResult::EndRecordWithData, 2, 0},
        {"the same record twice", ":0400000001020304F2\n:0400000001020304F2\n:00000001FF\n", HexReadResult::Overlap, 2, 1},
        {"last byte of one is the first of the next", ":0400000001020304F2\n:02000300AABB96\n:00000001FF\n",
         HexReadResult::Overlap, 2, 1},
        {"overlap with an earlier, not the previous line",
         ":0400000001020304F2\n:020010000102EB\n:02000200AABB97\n:00000001FF\n", HexReadResult::Overlap, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FirmwareImage image;
        const HexReadResult r = image.read(c.file);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.line, c.line);
        EXPECT_EQ(r.otherLine, c.otherLine);
    }
    // Records that touch without sharing a byte are accepted.
    FirmwareImage image;
    EXPECT_FALSE(image.read(":0400000001020304F2\n:02000400AABB95\n:00000001FF\n").rejected());
    EXPECT_EQ(image.byteText(3), QByteArray("04"));
    EXPECT_EQ(image.byteText(4), QByteArray("AA"));
}

TEST(FirmwareImage, AcceptedVariants)
{
    FirmwareImage image;
    // CR LF, LF, trailing blanks and a missing last line end.
    EXPECT_FALSE(image.read(":0400000001020304F2 \t\r\n:02000400AABB95\n:00000001FF").rejected());
    // Four bytes at 0 and two at 4 end at 6, already even, so no rounding applies.
    EXPECT_EQ(image.Get_ImageEnd(), 6);
    // The highest record that fits: 16 bytes ending at 0xFFFF... 0xFFEF.
    EXPECT_FALSE(image.read(":10FFE000000102030405060708090A0B0C0D0E0F99\n:00000001FF\n").rejected());
    // Sixteen bytes from 0xFFE0 end at 0xFFF0, below the refused end of 0x10000.
    EXPECT_EQ(image.Get_ImageEnd(), 0xFFF0);
}

// The end record ends the file: nothing after it reaches the image, and a file that goes on after
// it is refused, naming both lines. A data record without bytes writes nothing, so it does not
// stretch the image (which would send filler bytes the file never named).
TEST(FirmwareImage, TheEndRecordEndsTheFileAndAnEmptyRecordWritesNothing)
{
    struct Case {
        const char* name;
        QByteArray file;
        int line;
        int endRecordLine;
    };
    // Once an end record has been read, any further line gives AfterEndRecord, even one that would
    // on its own be an empty line, an overlap or an end record carrying data; otherLine names the
    // end record's line.
    const Case refused[] = {
        {"data record after the end record", ":00000001FF\r\n:0400000001020304F2\n", 2, 1},
        {"second end record", ":0400000001020304F2\n:00000001FF\n:00000001FF\n", 3, 2},
        {"end record carrying data after a plain one", ":00000001FF\n:02000001AABB98\n", 2, 1},
        {"record overlapping an earlier one after the end record",
         ":0400000001020304F2\n:00000001FF\n:02000200AABB97\n", 3, 2},
        {"empty line after the end record", ":0400000001020304F2\n:00000001FF\n\n", 3, 2},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        FirmwareImage image;
        const HexReadResult r = image.read(c.file);
        EXPECT_EQ(r.status, HexReadResult::AfterEndRecord);
        EXPECT_EQ(r.line, c.line);
        EXPECT_EQ(r.otherLine, c.endRecordLine);
    }

    // Four bytes ending at 0x400, then a record of no bytes at 0x500: the image ends at 0x400.
    FirmwareImage image;
    // ":00050000FB" has count 0 at 0x500; it is accepted as a record but leaves the end at 0x400.
    ASSERT_FALSE(image.read(":0403FC0001020304F3\n:00050000FB\n:00000001FF\n").rejected());
    EXPECT_EQ(image.Get_ImageEnd(), 0x400);
    const QStringList records = allRecords(image);
    // 0x400 / 16 gives 64 data records, plus the checksum and end records.
    ASSERT_EQ(records.size(), 0x400 / 16 + 2);
    // Record 0x3F covers 0x3F0 to 0x3FF: 12 filler bytes come before the four bytes at 0x3FC.
    EXPECT_EQ(records[0x3F], QStringLiteral(":1003F000") + QString(2 * 12, QLatin1Char('F')) + QStringLiteral("01020304") + records[0x3F].right(2));
    // Only a record of no bytes: no data records at all.
    ASSERT_FALSE(image.read(":00050000FB\n:00000001FF\n").rejected());
    // With no data byte the end is 0, and only the checksum and end records remain.
    EXPECT_EQ(image.Get_ImageEnd(), 0);
    EXPECT_EQ(allRecords(image).size(), 2);
}

// The image may end at 0xFFFF at most: one byte at 0xFFFE is taken (the image rounded up to the
// even end 0x10000, the byte at 0xFFFF sent as filler), one byte at 0xFFFF is too large.
TEST(FirmwareImage, TheLastAddressAFileMayWriteIs0xFFFE)
{
    FirmwareImage image;
    // One byte at 0xFFFE ends at 0xFFFF, which rounds up to 0x10000; the record third from last
    // holds 14 filler bytes, AB and a filler FF.
    ASSERT_FALSE(image.read(":01FFFE00AB57\n:00000001FF\n").rejected());
    EXPECT_EQ(image.Get_ImageEnd(), 0x10000);
    const QStringList records = allRecords(image);
    ASSERT_EQ(records.size(), 0x10000 / 16 + 2);
    const QString last = records[records.size() - 3];
    EXPECT_EQ(last, QStringLiteral(":10FFF000") + QString(2 * 14, QLatin1Char('F')) + QStringLiteral("ABFF") + last.right(2));
    EXPECT_EQ(recordSum(last), 0);

    // One byte at 0xFFFF ends at 0x10000 before any rounding, and that end is refused.
    const HexReadResult r = image.read(":01FFFF00AB56\n:00000001FF\n");
    EXPECT_EQ(r.status, HexReadResult::TooLarge);
    EXPECT_EQ(r.line, 1);
}

TEST(FirmwareImage, DataPastTheChecksumAddressStillGoOutBeforeTheChecksumRecord)
{
    FirmwareImage image;
    // Four bytes at 0xFBFA to 0xFBFD, the checksum record's own address, still go out as data. The
    // image ends at 0xFBFE, so the last data record at 0xFBF0 holds 14 bytes, and the checksum
    // record then starts with 7DFF, half of 0xFBFE.
    ASSERT_FALSE(image.read(":04FBFA00AABBCCDDF9\n:00000001FF\n").rejected());
    const QStringList records = allRecords(image);
    ASSERT_GE(records.size(), 3);
    EXPECT_EQ(records[records.size() - 3], QStringLiteral(":0EFBF000FFFFFFFFFFFFFFFFFFFFAABBCCDD") + records[records.size() - 3].right(2));
    EXPECT_TRUE(records[records.size() - 2].startsWith(QStringLiteral(":06FBFA007DFF")));
}

TEST(FirmwareImage, ReadHexFileShowsTheBoxesNamingTheLine)
{
    // ReadHexFile returns true when it refused the file; each box it shows is captured by the
    // MessageRecorder alive during the call. A box reads text 11, CR LF, the path, CR LF and the
    // filled detail text.
    QTemporaryDir dir;
    ImageTexts texts;
    struct Case {
        const char* name;
        QByteArray file;
        QStringList boxes;
    };
    const Case cases[] = {
        {"valid", ":0400000001020304F2\n:00000001FF\n", {}},
        {"no end record", ":0400000001020304F2\n:0400040005060708DE\n", {"DataLayerIxo/11\r\n@\r\nno end record after line 2"}},
        {"end record with data", ":0400000001020304F2\n:02000001AABB98\n", {"DataLayerIxo/11\r\n@\r\nend record with data in line 2"}},
        {"overlap", ":0400000001020304F2\n:020010000102EB\n:02000300AABB96\n:00000001FF\n",
         {"DataLayerIxo/11\r\n@\r\nline 3 overlaps line 1"}},
        {"bad checksum on line 2", ":0400000001020304F2\n:0400000001020304F3\n", {"DataLayerIxo/11\r\n@\r\nbad line 2"}},
        {"too large", ":10FFF000000102030405060708090A0B0C0D0E0F89\n", {"DataLayerIxo/12\r\n@", "DataLayerIxo/11\r\n@"}},
        {"extended linear address first", ":020000040000FA\n:0400000001020304F2\n:00000001FF\n",
         {"DataLayerIxo/11\r\n@\r\nline 1 has type 04"}},
        {"extended segment address", ":0400000001020304F2\n:020000021000EC\n:00000001FF\n",
         {"DataLayerIxo/11\r\n@\r\nline 2 has type 02"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh recorder per case keeps the boxes of one case from counting for the next.
        testsupport::MessageRecorder boxes;
        const QString path = dir.filePath(QStringLiteral("fw.hex"));
        QStringList expected;
        for (const QString& box : c.boxes)
            expected << QString(box).replace(QLatin1Char('@'), path);
        QFile f(path);
        // The same path is written again for each case, and Truncate drops any longer text left by
        // an earlier case.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.file);
        f.close();
        FirmwareImage image;
        EXPECT_EQ(image.ReadHexFile(path, &texts), !c.boxes.isEmpty());
        QStringList shown;
        for (const auto& m : boxes.messages()) {
            shown << m.text;
            // Every box carries the same fixed title.
            EXPECT_EQ(m.title, QStringLiteral("Kyr-Uvo-Soft"));
        }
        EXPECT_EQ(shown, expected);
    }
    testsupport::MessageRecorder boxes;
    FirmwareImage image;
    // A file that is not there is refused too, with exactly one box.
    EXPECT_TRUE(image.ReadHexFile(dir.filePath(QStringLiteral("missing.hex")), &texts));
    EXPECT_EQ(boxes.count(), 1);
}

// Files no firmware file comes near, read in a child whose memory and time are bounded: refused
// before their text is read whole (the limit named), and a file within the limit is judged line by
// line, so its first line refuses it whatever follows.
TEST(FirmwareImage, HostileFilesAreRefusedInBoundedMemoryAndTime)
{
    QTemporaryDir dir;
    // Writes the block the given number of times and returns the path; the table below calls it
    // while it is built, so the files exist before the loop.
    const auto write = [&](const QString& name, const QByteArray& block, qint64 times) {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            for (qint64 i = 0; i < times; ++i)
                f.write(block);
        return path;
    };
    const QString sparse = dir.filePath(QStringLiteral("sparse.hex"));
    {
        QFile f(sparse);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // resize grows the file to 3 GB without writing any byte, and the expected box names the 1
        // MB limit rather than a bad line.
        ASSERT_TRUE(f.resize(3LL * 1024 * 1024 * 1024)) << "a sparse file of 3 GB";
    }
    testsupport::PipeFile pipe(dir.filePath(QStringLiteral("pipe.hex")));
    ASSERT_TRUE(pipe.error().isEmpty()) << pipe.error().toStdString();
    const QByteArray record = ":0400000001020304F2\n";
    struct Case {
        const char* name;
        QString path;
        QString box;  // what the rejection box says after text 11
    };
    const Case cases[] = {
        {"the zero device", QStringLiteral("/dev/zero"), QStringLiteral("10200 | /dev/zero | %2")},
        {"a pipe", pipe.path(), QStringLiteral("10200 | %1 | %2").arg(pipe.path())},
        {"a sparse file of 3 GB", sparse, QStringLiteral("10201 | %1 | 1 MB").arg(sparse)},
        {"50 MB of line ends", write(QStringLiteral("lines.hex"), QByteArray(1024 * 1024, '\n'), 50),
         QStringLiteral("10201 | %1 | 1 MB").arg(dir.filePath(QStringLiteral("lines.hex")))},
        {"line ends up to the limit", write(QStringLiteral("under.hex"), QByteArray(1024 * 1024, '\n'), 1),
         dir.filePath(QStringLiteral("under.hex")) + QStringLiteral("\r\nbad line 1")},
        {"one line up to the limit", write(QStringLiteral("long.hex"), QByteArray(1024 * 1024, 'A'), 1),
         dir.filePath(QStringLiteral("long.hex")) + QStringLiteral("\r\nbad line 1")},
        {"a record, then text without line ends", write(QStringLiteral("tail.hex"), record + QByteArray(900 * 1024, 'B'), 1),
         dir.filePath(QStringLiteral("tail.hex")) + QStringLiteral("\r\nbad line 2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lambda runs in a bounded child. It returns 0 when exactly one box was shown with the
        // expected text, 1 when the file was not refused or the box count is not one, and 2 when
        // the text differs.
        const testsupport::ChildEnd end = testsupport::RunBoundedChild(64, 60, [&] {
            testsupport::MessageRecorder boxes;
            ImageTexts texts;
            FirmwareImage image;
            if (!image.ReadHexFile(c.path, &texts) || boxes.count() != 1)
                return 1;
            return boxes.messages()[0].text == QStringLiteral("DataLayerIxo/11\r\n") + c.box ? 0 : 2;
        });
        // A SIGALRM ending the child means it ran past its time bound.
        EXPECT_TRUE(end.ok()) << "status " << end.code << ", signal " << end.signal
                              << (end.signal == SIGALRM ? " (out of time)" : "");
    }
    // The pipe must report no opening, so it was refused without being opened.
    EXPECT_EQ(pipe.opened(), 0);
}

// Hex4 gives four upper-case hex digits, zero-padded on the left: 0xabc gives "0ABC", and 0xFBFA,
// the checksum record's address, stays "FBFA".
TEST(FirmwareImage, Hex4)
{
    EXPECT_EQ(FirmwareImage::Hex4(0), QStringLiteral("0000"));
    EXPECT_EQ(FirmwareImage::Hex4(0xabc), QStringLiteral("0ABC"));
    EXPECT_EQ(FirmwareImage::Hex4(0xFBFA), QStringLiteral("FBFA"));
}

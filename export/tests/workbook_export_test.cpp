// The export into a small workbook: the cells and their types, every other package entry
// unchanged, slots, missing positions, refusals, and a real spreadsheet reader on the result.

#include "export/kyrexcelexp2.h"
#include "export/xlsxworkbook.h"
#include "platform/vb.h"
#include "platform/xmldocument.h"
#include "interfaces/textlookup.h"
#include "testsupport/fullfilesystem.h"
#include "testsupport/messagerecorder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <fstream>
#include <optional>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

namespace {

// How long a test waits for a helper process: long enough for a machine under any load.
constexpr int kProcessWait = 120000;

using Entries = std::vector<std::pair<QString, QByteArray>>;

bool writeZip(const QString& path, const Entries& entries);

Entries readEntries(const QString& path)
{
    Entries out;
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!z)
        return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, zip_uint64_t(i), 0, &st);
        QByteArray data(qsizetype(st.size), '\0');
        zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        out.emplace_back(QString::fromUtf8(st.name), data);
    }
    zip_discard(z);
    return out;
}

// The bytes of a file; nothing for what is no regular file (a pipe would wait for a writer).
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Rows 5..14 in column C for slot 1 and D for slot 2. Unit "noIr" lacks the Ir position,
// unit "noName" lacks the name position. A data file, when named, lies in the same folder and
// is written on its sheet "Data".
QString configText(const QString& folder, const QString& file, const QString& dataFile = QString())
{
    auto positions = [](const QString& col, bool withIr, bool withName) {
        QString s;
        const char* names[] = {"name", "device", "tripunit", "In", "Ir", "Tr", "Isd", "Tsd", "Ii", "I2T"};
        for (int k = 0; k < 10; ++k) {
            if ((!withIr && k == 4) || (!withName && k == 0))
                continue;
            s += QStringLiteral("<pos name=\"%1\" col=\"%2\" row=\"%3\"/>").arg(QLatin1String(names[k]), col).arg(5 + k);
        }
        return s;
    };
    const QString data = dataFile.isEmpty() ? QString()
                                            : QStringLiteral("<datafile path=\"%1\" name=\"%2\" tablename=\"Data\"/>")
                                                  .arg(folder.toHtmlEscaped(), dataFile.toHtmlEscaped());
    return QStringLiteral("<zandrix><export>") + data +
           QStringLiteral("<norm value=\"IEC\" path=\"%1\" filename=\"%2\"><family name=\"Kyr\">"
                          "<bg value=\"3\" name=\"frame 3\">"
                          "<col nr=\"1\"><unit name=\"LI\">%3</unit><unit name=\"noIr\">%4</unit>"
                          "<unit name=\"noName\">%5</unit></col>"
                          "<col nr=\"2\"><unit name=\"LI\">%6</unit></col></bg>"
                          "<bg value=\"2\" name=\"Frame 2\"><col nr=\"1\"><unit name=\"LI\">%3</unit></col></bg>"
                          "</family></norm></export></zandrix>")
        .arg(folder, file, positions(QStringLiteral("C"), true, true), positions(QStringLiteral("C"), false, true),
             positions(QStringLiteral("C"), true, false), positions(QStringLiteral("D"), true, true));
}

struct ExportFixture {
    QTemporaryDir dir;
    QString book;
    testsupport::MessageRecorder boxes;
    KyrExcelExp2 control;

    explicit ExportFixture(const QString& bookName = QStringLiteral("book.xlsx"),
                           const QString& source = QStringLiteral("book.xlsx"))
    {
        book = dir.filePath(bookName);
        QFile::copy(QStringLiteral(KESTAVO_TEST_DATA_DIR "/") + source, book);
        QFile::setPermissions(book, QFile::ReadOwner | QFile::WriteOwner);
        const QString cfg = dir.filePath(QStringLiteral("export.xml"));
        QFile f(cfg);
        f.open(QIODevice::WriteOnly);
        f.write(configText(dir.path(), bookName).toUtf8());
        f.close();
        control.m_errortyp = QStringLiteral("no entry");
        control.m_errorworksheet = QStringLiteral("cannot open");
        control.m_errorlocked = QStringLiteral("locked");
        control.m_errorformat = QStringLiteral("old format");
        control.m_errorpartsize = QStringLiteral("size %1|%2|%3");
        control.m_errorpartheader = QStringLiteral("header %1|%2|%3");
        control.m_errorrows = QStringLiteral("rows %1|%2|%3");
        control.m_errorentries = QStringLiteral("entries %1|%2|%3");
        control.m_errormarkup = QStringLiteral("markup %1|%2|%3");
        control.m_errorduplicate = QStringLiteral("twice %1|%2");
        control.m_errorformula = QStringLiteral("formula %1|%2|%3|%4");
        control.SetPath(cfg);
        control.m_values.m_norm = QStringLiteral("IEC");
        control.m_values.m_bg = 3;
        control.m_values.m_polzahl = 3;
        control.m_values.m_typ = QStringLiteral("LI");
        control.m_values.m_nam = QStringLiteral("Feeder <1> & 'main'");
        control.m_values.m_inenn = 250;
        control.m_values.m_ir = 200;
        control.m_values.m_tr = 0;
        control.m_values.m_isd = 1500;
        control.m_values.m_tsd = 0.1;
        control.m_values.m_ii = 3000;
        control.m_values.m_i2t = true;
    }
};

// Cell -> (type attribute, value text) of the named worksheet part.
std::map<QString, std::pair<QString, QString>> cells(const Entries& entries, const QString& part)
{
    std::map<QString, std::pair<QString, QString>> out;
    for (const auto& [name, data] : entries) {
        if (name != part)
            continue;
        XmlDocument doc;
        EXPECT_TRUE(doc.loadMemory(data));
        for (xmlNodePtr row : xml::children(xml::firstChild(doc.root(), "sheetData"), "row"))
            for (xmlNodePtr c : xml::children(row, "c")) {
                xmlNodePtr is = xml::firstChild(c, "is");
                const QString value = is ? xml::text(is) : xml::text(xml::firstChild(c, "v"));
                out[xml::attr(c, "r")] = {xml::attr(c, "t"), value};
            }
    }
    return out;
}

const QString kSheet = QStringLiteral("xl/worksheets/sheet1.xml");

// " a0=\"\" a1=\"\" ..." : n attributes of different names.
QByteArray manyAttributes(int n)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += " a" + QByteArray::number(i) + "=\"\"";
    return out;
}

TEST(WorkbookExport, WritesTheCellsWithTheirTypesAndLeavesEveryOtherEntryAlone)
{
    ExportFixture fx;
    const Entries before = readEntries(fx.book);
    fx.control.m_OpenNewMsg = QStringLiteral("written");
    fx.control.DoExport(1);

    ASSERT_EQ(fx.boxes.count(), 1);
    EXPECT_EQ(fx.boxes.messages()[0].text, QStringLiteral("written"));
    const Entries after = readEntries(fx.book);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(before[i].first.toStdString());
        EXPECT_EQ(after[i].first, before[i].first) << "entries keep their order";
        if (before[i].first != kSheet) {
            EXPECT_EQ(after[i].second, before[i].second);
        }
    }
    const auto got = cells(after, kSheet);
    const QString str = QStringLiteral("inlineStr");
    const std::map<QString, std::pair<QString, QString>> expected = {
        {QStringLiteral("A1"), {QStringLiteral("s"), QStringLiteral("0")}},
        {QStringLiteral("A5"), {QString(), QStringLiteral("5")}},
        {QStringLiteral("D8"), {QString(), QStringLiteral("10")}},
        {QStringLiteral("A9"), {QString(), QStringLiteral("9")}},
        {QStringLiteral("C5"), {str, QStringLiteral("Feeder <1> & 'main'")}},
        {QStringLiteral("C6"), {str, QStringLiteral("KyrN3")}},
        {QStringLiteral("C7"), {str, QStringLiteral("LI")}},
        {QStringLiteral("C8"), {QString(), QStringLiteral("250")}},
        {QStringLiteral("C9"), {QString(), QStringLiteral("200")}},
        {QStringLiteral("C10"), {str, QStringLiteral("OFF")}},
        {QStringLiteral("C11"), {QString(), QStringLiteral("1500")}},
        {QStringLiteral("C12"), {QString(), QStringLiteral("0.1")}},
        {QStringLiteral("C13"), {QString(), QStringLiteral("3000")}},
        {QStringLiteral("C14"), {str, QStringLiteral("ON")}},
    };
    EXPECT_EQ(got, expected);
    const QByteArray sheet = std::find_if(after.begin(), after.end(), [](auto& e) { return e.first == kSheet; })->second;
    EXPECT_TRUE(sheet.contains("<c r=\"C8\" s=\"2\"><v>250</v></c>")) << "style kept, formula gone:\n"
                                                                     << sheet.toStdString();
    EXPECT_TRUE(sheet.contains("<row r=\"9\"><c r=\"A9\"><v>9</v></c><c r=\"C9\">"))
        << "a row without a position is row 9 and gets the Ir cell";
    EXPECT_EQ(QDir(fx.dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file left";
}

TEST(WorkbookExport, SlotsPolesTripTimeAndMissingPositions)
{
    struct Case {
        const char* what;
        int16_t slot;
        int16_t poles;
        double tr;
        const char* unit;
        std::map<QString, QString> expected;  // cell -> value; "" = not written
    };
    const Case cases[] = {
        {"slot 2 uses column D", 2, 3, 0, "LI",
         {{QStringLiteral("D6"), QStringLiteral("KyrN3")}, {QStringLiteral("C6"), QString()}}},
        {"four poles", 1, 4, 0, "LI", {{QStringLiteral("C6"), QStringLiteral("KyrN3-4")}}},
        {"trip time above zero as text", 1, 3, 12.5, "LI", {{QStringLiteral("C10"), vb::CStr(12.5)}}},
        {"negative trip time", 1, 3, -1, "LI", {{QStringLiteral("C10"), QStringLiteral("OFF")}}},
        {"no Ir position", 1, 3, 0, "noIr",
         {{QStringLiteral("C9"), QString()}, {QStringLiteral("C8"), QStringLiteral("250")},
          {QStringLiteral("C10"), QStringLiteral("OFF")}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ExportFixture fx;
        fx.control.m_values.m_polzahl = k.poles;
        fx.control.m_values.m_tr = k.tr;
        fx.control.m_values.m_typ = QString::fromUtf8(k.unit);
        fx.control.DoExport(k.slot);
        EXPECT_EQ(fx.boxes.count(), 0);
        const auto got = cells(readEntries(fx.book), kSheet);
        for (const auto& [cell, value] : k.expected) {
            SCOPED_TRACE(cell.toStdString());
            const auto it = got.find(cell);
            EXPECT_EQ(it == got.end() ? QString() : it->second.second, value);
        }
    }
}

// A setting not available (a position outside its type's list, a setting the type lacks, I2t of
// a type whose settings are not held) leaves its cell as an unused column has it: no value, never
// 0 nor "OFF", which are real settings. A cell that held a value before holds none after.
TEST(WorkbookExport, SettingsNotAvailableLeaveTheirCellsWithoutValue)
{
    ExportFixture fx;
    fx.control.DoExport(1);
    ASSERT_EQ(cells(readEntries(fx.book), kSheet).at(QStringLiteral("C9")).second, QStringLiteral("200"));
    fx.control.m_values.m_ir.reset();
    fx.control.m_values.m_tr.reset();
    fx.control.m_values.m_ii.reset();
    fx.control.DoExport(1);
    EXPECT_EQ(fx.boxes.count(), 0);
    const auto got = cells(readEntries(fx.book), kSheet);
    for (const char* cell : {"C9", "C10", "C13"}) {
        SCOPED_TRACE(cell);
        const auto it = got.find(QLatin1String(cell));
        ASSERT_NE(it, got.end());
        EXPECT_EQ(it->second, std::make_pair(QString(), QString()));
    }
    EXPECT_EQ(got.at(QStringLiteral("C11")).second, QStringLiteral("1500"));
    EXPECT_EQ(got.at(QStringLiteral("C14")).second, QStringLiteral("ON"));

    fx.control.m_values.m_i2t.reset();
    fx.control.DoExport(1);
    EXPECT_EQ(cells(readEntries(fx.book), kSheet).at(QStringLiteral("C14")), std::make_pair(QString(), QString()));
    fx.control.m_values.m_i2t = false;
    fx.control.DoExport(1);
    EXPECT_EQ(cells(readEntries(fx.book), kSheet).at(QStringLiteral("C14")).second, QStringLiteral("OFF"));
}

TEST(WorkbookExport, RefusalsLeaveTheWorkbookUntouched)
{
    struct Case {
        const char* what;
        std::function<void(ExportFixture&)> arrange;
        const char* message;  // expected box text start; nullptr = VbError thrown
        QString bookName = QStringLiteral("book.xlsx");
    };
    const Case cases[] = {
        {"no configuration entry", [](ExportFixture& fx) { fx.control.m_values.m_typ = QStringLiteral("LSI"); }, "no entry"},
        {"LibreOffice lock file",
         [](ExportFixture& fx) { QFile(fx.dir.filePath(QStringLiteral(".~lock.book.xlsx#"))).open(QIODevice::WriteOnly); },
         "locked"},
        {"Excel owner file",
         [](ExportFixture& fx) { QFile(fx.dir.filePath(QStringLiteral("~$book.xlsx"))).open(QIODevice::WriteOnly); },
         "locked"},
        {"workbook missing", [](ExportFixture& fx) { QFile::remove(fx.book); }, "cannot open"},
        {"a pipe in the workbook's place (opening it would wait for a writer)",
         [](ExportFixture& fx) {
             QFile::remove(fx.book);
             ASSERT_EQ(::mkfifo(QFile::encodeName(fx.book).constData(), 0600), 0);
         },
         "%1 is not a regular file"},
        {"not a package",
         [](ExportFixture& fx) {
             QFile f(fx.book);
             f.open(QIODevice::WriteOnly | QIODevice::Truncate);
             f.write("PK\x03\x04 this is no workbook");
         },
         "cannot open"},
        {"two entries of one name",
         [](ExportFixture& fx) {
             // An entry of another name, then that name made the worksheet's in both its headers.
             Entries entries = readEntries(fx.book);
             entries.emplace_back(QStringLiteral("xl/worksheets/sheeZ1.xml"), QByteArray("<worksheet/>"));
             ASSERT_TRUE(writeZip(fx.book, entries));
             QByteArray bytes = fileBytes(fx.book);
             ASSERT_EQ(bytes.count("xl/worksheets/sheeZ1.xml"), 2);
             bytes.replace("xl/worksheets/sheeZ1.xml", "xl/worksheets/sheet1.xml");
             QFile f(fx.book);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write(bytes);
         },
         "twice %1|xl/worksheets/sheet1.xml"},
        {"old binary format", [](ExportFixture&) {}, "old format", QStringLiteral("book.xls")},
        {"no name position: nothing at all is written",
         [](ExportFixture& fx) { fx.control.m_values.m_typ = QStringLiteral("noName"); }, "\"\" is not a cell address"},
        {"worksheet missing", [](ExportFixture& fx) { fx.control.m_values.m_bg = 2; }, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ExportFixture fx(k.bookName);
        k.arrange(fx);
        const QByteArray before = fileBytes(fx.book);
        if (k.message) {
            fx.control.DoExport(1);
            ASSERT_EQ(fx.boxes.count(), 1);
            EXPECT_TRUE(fx.boxes.messages()[0].text.startsWith(QString::fromUtf8(k.message).replace(QLatin1String("%1"), fx.book)))
                << fx.boxes.messages()[0].text.toStdString();
        } else {
            EXPECT_THROW(fx.control.DoExport(1), vb::VbError);
        }
        EXPECT_EQ(fileBytes(fx.book), before);
    }
}

TEST(WorkbookExport, WorkbookLockedByAnotherProcessIsRefused)
{
    ExportFixture fx;
    QProcess holder;
    holder.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import fcntl,sys,time\nf=open(sys.argv[1],'r+b')\nfcntl.lockf(f,fcntl.LOCK_EX)\n"
                                 "print('locked',flush=True)\nsys.stdin.read()"),
                  fx.book});
    if (!holder.waitForStarted(kProcessWait))
        GTEST_SKIP() << "python3 is needed to hold a lock from another process";
    // The lock is held once the helper says so; wait for its whole line, however slow it starts.
    const QDeadlineTimer deadline(kProcessWait);
    while (!holder.canReadLine() && holder.state() == QProcess::Running && !deadline.hasExpired())
        holder.waitForReadyRead(int(deadline.remainingTime()));
    ASSERT_EQ(holder.readLine(), QByteArray("locked\n")) << holder.readAllStandardError().toStdString();
    const QByteArray before = fileBytes(fx.book);
    fx.control.DoExport(1);
    holder.closeWriteChannel();
    holder.waitForFinished(kProcessWait);
    ASSERT_EQ(fx.boxes.count(), 1);
    EXPECT_TRUE(fx.boxes.messages()[0].text.startsWith(QStringLiteral("locked")));
    EXPECT_EQ(fileBytes(fx.book), before);
}

// Writes a package of these entries (deflated, in this order).
bool writeZip(const QString& path, const Entries& entries)
{
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z)
        return false;
    for (const auto& [name, data] : entries) {
        zip_source_t* src = zip_source_buffer(z, data.constData(), zip_uint64_t(data.size()), 0);
        const zip_int64_t index = src ? zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0 || zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_DEFLATE, 1) != 0) {
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
    }
    return zip_close(z) == 0;
}

// Overwrites the unpacked size the package states for an entry, in its local and its central
// header alike.
bool forgeStatedSize(const QString& path, const QString& name, quint32 size)
{
    QByteArray bytes = fileBytes(path);
    const QByteArray n = name.toUtf8();
    int patched = 0;
    const auto put = [&](qsizetype at) {
        for (int k = 0; k < 4; ++k)
            bytes[at + k] = char((size >> (8 * k)) & 0xFF);
        ++patched;
    };
    const auto u16 = [&](qsizetype at) { return int(quint8(bytes[at])) | int(quint8(bytes[at + 1])) << 8; };
    for (qsizetype i = 0; (i = bytes.indexOf("PK", i)) >= 0 && i + 46 <= bytes.size(); ++i) {
        if (bytes.mid(i, 4) == QByteArray("PK\x03\x04", 4) && u16(i + 26) == n.size() && bytes.mid(i + 30, n.size()) == n)
            put(i + 22);
        else if (bytes.mid(i, 4) == QByteArray("PK\x01\x02", 4) && u16(i + 28) == n.size() && bytes.mid(i + 46, n.size()) == n)
            put(i + 24);
    }
    QFile f(path);
    return patched == 2 && f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Runs the export in a child process that may take 256 MB of address space beyond what it holds
// now and one minute of processor time: an export that builds its tree before it checks the rows
// runs out of both. The child's message boxes come back, one per line.
struct ChildExport {
    bool exited = false;  // normally, with code 0
    QStringList boxes;
};

ChildExport exportInLimitedChild(ExportFixture& fx)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        long long vmKb = 0;
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmSize:", 0) == 0)
                vmKb = std::stoll(line.substr(7));
        const rlimit address{rlim_t(vmKb * 1024 + 256ll * 1024 * 1024), rlim_t(vmKb * 1024 + 256ll * 1024 * 1024)};
        const rlimit cpu{60, 60};
        ::setrlimit(RLIMIT_AS, &address);
        ::setrlimit(RLIMIT_CPU, &cpu);
        try {
            fx.control.DoExport(1);
        } catch (...) {
            ::_exit(3);
        }
        QByteArray out;
        for (const auto& m : fx.boxes.messages())
            out += m.text.toUtf8().replace('\n', ' ') + '\n';
        const bool written = ::write(fds[1], out.constData(), size_t(out.size())) == out.size();
        ::_exit(written ? 0 : 4);
    }
    ::close(fds[1]);
    QByteArray out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        out.append(buffer, n);
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ChildExport result;
    result.exited = pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    result.boxes = QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
    return result;
}

// A small file can unpack to gigabytes, or state sizes its parts do not have. Such a workbook is
// refused while its parts are read, before a tree is built of them; the box names the workbook,
// the part and the cause, and the workbook stays as it was.
TEST(WorkbookExport, OversizedOrForgedWorkbooksAreRefusedWhileTheyAreRead)
{
    const QString sheet = kSheet;
    const QString workbook = QStringLiteral("xl/workbook.xml");
    const QByteArray sheetHead = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    const QByteArray sheetTail = "</sheetData></worksheet>";
    const auto emptyRows = [&](const QByteArray&) {
        return sheetHead + QByteArray("<row/>").repeated(4'000'000) + sheetTail;
    };
    struct Case {
        const char* what;
        QString part;
        std::function<QByteArray(const QByteArray&)> content;  // the part's new bytes from its old
        qint64 statedSize;  // forged into the headers; -1 keeps the true size
        const char* expected;  // the box, "%1" the workbook
    };
    const Case cases[] = {
        {"a worksheet of 24 MB of empty rows", sheet, emptyRows, -1, "size %1|xl/worksheets/sheet1.xml|16"},
        {"a worksheet of 24 MB of empty rows that states 15 MB", sheet, emptyRows, 15 * 1024 * 1024,
         "entries %1|xl/worksheets/sheet1.xml|500000"},
        {"a row beyond the last a worksheet can have", sheet,
         [&](const QByteArray&) { return sheetHead + "<row r=\"5\"/><row r=\"1048577\"/>" + sheetTail; }, -1,
         "rows %1|xl/worksheets/sheet1.xml|1048576"},
        {"a worksheet of few entries, 18 MB of text", sheet,
         [&](const QByteArray&) {
             const QByteArray cell = "<c t=\"inlineStr\"><is><t>" + QByteArray(9'000'000, 'x') + "</t></is></c>";
             return sheetHead + "<row r=\"1\">" + cell + cell + "</row>" + sheetTail;
         },
         -1, "size %1|xl/worksheets/sheet1.xml|16"},
        {"a workbook part of a million empty elements", workbook,
         [](const QByteArray& old) {
             QByteArray b = old;
             return b.replace("<sheets>", "<sheets>" + QByteArray("<x/>").repeated(1'000'000));
         },
         -1, "entries %1|xl/workbook.xml|500000"},
        {"a worksheet that states half its size", sheet, [](const QByteArray& old) { return old; }, 0,
         "header %1|xl/worksheets/sheet1.xml|0"},
        {"a worksheet that states more than it has", sheet, [](const QByteArray& old) { return old; }, 1,
         "header %1|xl/worksheets/sheet1.xml|0"},
        {"a worksheet that states 1 GB", sheet, [](const QByteArray& old) { return old; }, 1024ll * 1024 * 1024,
         "size %1|xl/worksheets/sheet1.xml|16"},
        {"a row of 240,000 attributes", sheet,
         [&](const QByteArray&) { return sheetHead + "\n<row" + manyAttributes(240000) + "/>" + sheetTail; }, -1,
         "markup %1|xl/worksheets/sheet1.xml|Line 2: the element <row> has more than 256 attributes, more than any "
         "file of this kind holds. The file is damaged or of another kind."},
        {"a workbook part in UTF-32", workbook,
         [](const QByteArray& old) {
             QStringEncoder utf32(QStringConverter::Utf32LE, QStringConverter::Flag::WriteBom);
             return QByteArray(utf32.encode(QString::fromUtf8(old)));
         },
         -1, "markup %1|xl/workbook.xml|The file is written in the encoding UTF-32, which the program does not read. "
             "Files of this kind are written in UTF-8 or UTF-16."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ExportFixture fx;
        Entries entries = readEntries(fx.book);
        qint64 trueSize = 0;
        for (auto& [name, data] : entries)
            if (name == k.part) {
                data = k.content(data);
                trueSize = data.size();
            }
        ASSERT_TRUE(writeZip(fx.book, entries));
        entries.clear();
        if (k.statedSize >= 0) {
            const qint64 stated = k.statedSize == 0 ? trueSize / 2 : k.statedSize == 1 ? trueSize + 100 : k.statedSize;
            ASSERT_TRUE(forgeStatedSize(fx.book, k.part, quint32(stated)));
        }
        ASSERT_LT(QFileInfo(fx.book).size(), 1024 * 1024) << "the workbook is small on disk";
        const QByteArray before = fileBytes(fx.book);

        const ChildExport child = exportInLimitedChild(fx);
        EXPECT_TRUE(child.exited) << "the export ran within its memory and time";
        EXPECT_EQ(child.boxes.join(u'\n').toStdString(), QString::fromUtf8(k.expected).arg(fx.book).toStdString());
        EXPECT_EQ(fileBytes(fx.book), before);
    }
}

// A row of 240,000 attributes is refused at the first attribute past the limit: the rest of the
// part is never unpacked, and the parser never sees more than the limit allows.
TEST(WorkbookExport, ARowOfTooManyAttributesIsRefusedAtTheFirstOnePastTheLimit)
{
    ExportFixture fx;
    Entries entries = readEntries(fx.book);
    for (auto& [name, data] : entries)
        if (name == kSheet)
            data = "<worksheet><sheetData><row" + manyAttributes(240000) + "/></sheetData></worksheet>";
    ASSERT_TRUE(writeZip(fx.book, entries));
    entries.clear();
    XlsxWorkbook book;
    ASSERT_EQ(book.open(fx.book), XlsxWorkbook::Status::Ok);
    const qint64 before = book.unpackedBytes();
    EXPECT_FALSE(book.setCells(QStringLiteral("Frame 3"), {{QStringLiteral("C5"), 1.0}}));
    EXPECT_EQ(book.refusal().cause, WorkbookRefusal::Cause::Markup);
    EXPECT_EQ(book.refusal().markup.element, QStringLiteral("row"));
    EXPECT_EQ(book.refusal().markup.line, 1);
    EXPECT_LT(book.unpackedBytes() - before, 128 * 1024) << "of a part of " << 240000 * 10 << " bytes";
}

// The reading stops at the first entry past the limit: of a worksheet that unpacks to 24 MB of
// empty rows but states less than the size limit, only a few megabytes are ever unpacked.
TEST(WorkbookExport, AWorksheetOfEmptyRowsIsReadOnlyUpToTheLimit)
{
    ExportFixture fx;
    Entries entries = readEntries(fx.book);
    for (auto& [name, data] : entries)
        if (name == kSheet)
            data = "<worksheet><sheetData>" + QByteArray("<row/>").repeated(4'000'000) + "</sheetData></worksheet>";
    ASSERT_TRUE(writeZip(fx.book, entries));
    entries.clear();
    ASSERT_TRUE(forgeStatedSize(fx.book, kSheet, 15 * 1024 * 1024));
    XlsxWorkbook book;
    ASSERT_EQ(book.open(fx.book), XlsxWorkbook::Status::Ok);
    EXPECT_FALSE(book.setCells(QStringLiteral("Frame 3"), {{QStringLiteral("C5"), 1.0}}));
    EXPECT_EQ(book.refusal().cause, WorkbookRefusal::Cause::TooManyEntries);
    EXPECT_LT(book.unpackedBytes(), 4 * 1024 * 1024);
}

TEST(WorkbookExport, ARealSpreadsheetReaderOpensTheResult)
{
    // The Debian package serves the system interpreter, which need not be the first on PATH.
    QString python;
    for (const QString& candidate : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
        QProcess probe;
        probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
        if (probe.waitForFinished(kProcessWait) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0) {
            python = candidate;
            break;
        }
    }
    if (python.isEmpty())
        GTEST_SKIP() << "python3 cannot import openpyxl (Debian package python3-openpyxl, scripts/install-deps)";
    ExportFixture fx;
    fx.control.m_values.m_tr = 12;
    fx.control.m_values.m_polzahl = 4;
    fx.control.DoExport(2);
    ASSERT_EQ(fx.boxes.count(), 0);
    QProcess reader;
    reader.start(python,
                 {QStringLiteral("-c"),
                  QStringLiteral("import openpyxl,sys\nws=openpyxl.load_workbook(sys.argv[1])['Frame 3']\n"
                                 "for r in range(5,15): v=ws['D%d'%r].value; print(type(v).__name__, v)\n"
                                 "print(ws['C8'].value, ws['A9'].value, ws['C8'].number_format)"),
                  fx.book});
    ASSERT_TRUE(reader.waitForFinished(kProcessWait));
    ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    const QString expected = QStringLiteral("str Feeder <1> & 'main'\nstr KyrN3-4\nstr LI\nint 250\nint 200\nstr %1\n"
                                            "int 1500\nfloat 0.1\nint 3000\nstr ON\n=D8*2 9 0.0\n")
                                 .arg(vb::CStr(12.0));
    EXPECT_EQ(QString::fromUtf8(reader.readAllStandardOutput()).toStdString(), expected.toStdString());
}

// The python3 that can import openpyxl, or empty.
QString openpyxlPython()
{
    // The Debian package serves the system interpreter, which need not be the first on PATH.
    for (const QString& candidate : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
        QProcess probe;
        probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
        if (probe.waitForFinished(kProcessWait) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return candidate;
    }
    return QString();
}

QByteArray entry(const Entries& entries, const QString& name)
{
    for (const auto& [n, data] : entries)
        if (n == name)
            return data;
    return QByteArray();
}

// The export overwrites C8 of "Frame 3" (sheet id 1), which held a formula: its entry leaves the
// calculation chain; a chain left empty leaves the package with its content type and relationship.
TEST(WorkbookExport, AReplacedFormulaLeavesTheCalculationChain)
{
    const QString chain = QStringLiteral("xl/calcChain.xml");
    const QString types = QStringLiteral("[Content_Types].xml");
    const QString rels = QStringLiteral("xl/_rels/workbook.xml.rels");
    const QByteArray override = "<Override PartName=\"/xl/calcChain.xml\" "
                                "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml\"/>";
    const QByteArray relationship = "<Relationship Id=\"rId5\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                                    "2006/relationships/calcChain\" Target=\"calcChain.xml\"/>";
    struct Case {
        const char* source;
        bool chainStays;
        QByteArray entriesAfter;  // the chain's entries when it stays
    };
    const Case cases[] = {
        // E8 took its sheet id from C8 and gets it written; the entries of "Notes" keep their bytes.
        {"chain.xlsx", true, "<c r=\"E8\" i=\"1\"/><c r=\"C8\" i=\"2\"/><c r=\"B1\" l=\"1\"/>"},
        {"chain_single.xlsx", false, QByteArray()},
    };
    const QString python = openpyxlPython();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        ExportFixture fx(QStringLiteral("book.xlsx"), QString::fromLatin1(c.source));
        const Entries before = readEntries(fx.book);
        ASSERT_TRUE(entry(before, chain).contains("<c r=\"C8\" i=\"1\"/>"));
        fx.control.DoExport(1);
        ASSERT_EQ(fx.boxes.count(), 0) << fx.boxes.messages()[0].text.toStdString();
        const Entries after = readEntries(fx.book);

        std::map<QString, QByteArray> expected(before.begin(), before.end());
        expected.erase(kSheet);
        if (c.chainStays) {
            QByteArray text = entry(before, chain);
            const qsizetype from = text.indexOf("<c ");
            text.replace(from, text.indexOf("</calcChain>") - from, c.entriesAfter);
            expected[chain] = text;
        } else {
            expected.erase(chain);
            expected[types].replace(override, "");
            expected[rels].replace(relationship, "");
            ASSERT_NE(expected[types], entry(before, types));
            ASSERT_NE(expected[rels], entry(before, rels));
        }
        std::map<QString, QByteArray> got(after.begin(), after.end());
        got.erase(kSheet);
        QStringList names;
        for (const auto& [name, data] : got)
            names << name;
        QStringList expectedNames;
        for (const auto& [name, data] : expected)
            expectedNames << name;
        EXPECT_EQ(names, expectedNames);
        for (const auto& [name, data] : expected)
            EXPECT_EQ(got[name].toStdString(), data.toStdString()) << name.toStdString();
        EXPECT_EQ(cells(after, kSheet)[QStringLiteral("C8")].second, QStringLiteral("250"));
        EXPECT_TRUE(entry(after, kSheet).contains("<f>C8+1</f>")) << "the other formula stays";

        if (python.isEmpty())
            continue;
        QProcess reader;
        reader.start(python, {QStringLiteral("-c"),
                              QStringLiteral("import openpyxl,sys\nwb=openpyxl.load_workbook(sys.argv[1])\n"
                                             "print(wb['Frame 3']['C8'].value, wb['Frame 3']['E8'].value, wb['Notes']['C8'].value)"),
                              fx.book});
        ASSERT_TRUE(reader.waitForFinished(kProcessWait));
        ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
        EXPECT_EQ(reader.readAllStandardOutput(), QByteArray("250 =C8+1 =B1*3\n"));
    }
}

TEST(WorkbookCells, CalculationChainEntries)
{
    const QByteArray head = "<?xml version=\"1.0\"?>\n<calcChain xmlns=\"urn:x\">";
    const QByteArray tail = "</calcChain>";
    struct Case {
        const char* name;
        QByteArray entries;
        int sheetId;
        QStringList cells;
        bool editable;
        QByteArray after;
        bool empty;
    };
    const QStringList c8{QStringLiteral("C8")};
    const Case cases[] = {
        {"the entry goes, the others keep their bytes", "<c r=\"A1\" i=\"1\"/>\n<c r=\"C8\"/>\n<c r=\"B2\" i=\"2\" l=\"1\"/>", 1, c8,
         true, "<c r=\"A1\" i=\"1\"/>\n\n<c r=\"B2\" i=\"2\" l=\"1\"/>", false},
        {"the same cell of another sheet stays", "<c r=\"C8\" i=\"2\"/><c r=\"C8\" i=\"3\"/>", 1, c8, true,
         "<c r=\"C8\" i=\"2\"/><c r=\"C8\" i=\"3\"/>", false},
        {"a sheet id taken from the entry that goes is written", "<c r=\"A1\" i=\"2\"/><c r=\"C8\" i=\"1\"/><c r=\"D8\"/><c r=\"E8\"/>",
         1, c8, true, "<c r=\"A1\" i=\"2\"/><c r=\"D8\" i=\"1\"/><c r=\"E8\"/>", false},
        {"a sheet id the entry before gives as well stays implicit", "<c r=\"A1\" i=\"1\"/><c r=\"C8\" i=\"1\"/><c r=\"D8\"/>", 1,
         c8, true, "<c r=\"A1\" i=\"1\"/><c r=\"D8\"/>", false},
        {"several cells, prefixed names", "<x:c r=\"C8\" i=\"1\"></x:c><x:c r=\"C9\"/>", 1,
         {QStringLiteral("C8"), QStringLiteral("C9")}, true, "", true},
        {"an entry that begins a dependency level", "<c r=\"C8\" i=\"1\" l=\"1\"/><c r=\"D8\"/>", 1, c8, false, "", false},
        {"an entry of a child chain", "<c r=\"A1\" i=\"1\"/><c r=\"C8\" s=\"true\"/>", 1, c8, false, "", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QByteArray source = head + k.entries + tail;
        if (QByteArray(k.name).startsWith("several"))
            source = "<x:calcChain xmlns:x=\"urn:x\">" + k.entries + "</x:calcChain>";
        bool empty = false;
        const auto out = xlsx::dropChainEntries(source, k.sheetId, QSet<QString>(k.cells.begin(), k.cells.end()), &empty);
        ASSERT_EQ(out.has_value(), k.editable);
        if (!k.editable)
            continue;
        EXPECT_EQ(empty, k.empty);
        if (!k.empty) {
            EXPECT_EQ(out->toStdString(), (head + k.after + tail).toStdString());
        }
    }
    bool empty = false;
    EXPECT_FALSE(xlsx::dropChainEntries("<worksheet/>", 1, {QStringLiteral("C8")}, &empty)) << "not a chain";
    EXPECT_FALSE(xlsx::dropChainEntries("<calcChain><c r=\"C8\" i=\"1\"/>", 1, {QStringLiteral("C8")}, &empty)) << "broken";
}

TEST(WorkbookCells, AddressesAndRowPositions)
{
    struct Case {
        const char* address;
        bool ok;
        int column;
        int row;
    };
    const Case cases[] = {{"A1", true, 1, 1},         {"AB12", true, 28, 12},  {"XFD1048576", true, 16384, 1048576},
                          {"XFE1", false, 0, 0},      {"A0", false, 0, 0},     {"A1048577", false, 0, 0},
                          {"a1", false, 0, 0},        {"1", false, 0, 0},      {"C", false, 0, 0},
                          {"", false, 0, 0},          {"A01", false, 0, 0},    {"AAAA1", false, 0, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.address);
        int c = 0, r = 0;
        EXPECT_EQ(xlsx::parseCellAddress(QString::fromUtf8(k.address), c, r), k.ok);
        if (k.ok) {
            EXPECT_EQ(std::make_pair(c, r), std::make_pair(k.column, k.row));
        }
    }

    // Implicit positions are written out before a cell goes in between.
    const QByteArray sheet = "<worksheet xmlns=\"urn:x\"><sheetData><row><c><v>1</v></c><c><v>2</v></c></row>"
                             "<row><c><v>3</v></c></row></sheetData></worksheet>";
    QString error;
    const auto out = xlsx::writeCells(sheet, {{QStringLiteral("B2"), QStringLiteral("x")}}, &error);
    ASSERT_TRUE(out) << error.toStdString();
    EXPECT_TRUE(out->contains("<row r=\"1\"><c><v>1</v></c><c><v>2</v></c></row>"
                              "<row r=\"2\"><c r=\"A2\"><v>3</v></c><c r=\"B2\" t=\"inlineStr\"><is><t>x</t></is></c></row>"))
        << out->toStdString();
    EXPECT_FALSE(xlsx::writeCells("<worksheet><sheetData><row r=\"2\"/><row r=\"1\"/></sheetData></worksheet>",
                                  {{QStringLiteral("A1"), 1.0}}, &error))
        << "rows out of order are refused rather than guessed";
}

} // namespace

// A full disk: the workbook stays byte for byte, nothing is left beside it, and the box, titled
// by the action, names the workbook and the cause in the language of the text object.
TEST(WorkbookExport, FullDiskKeepsTheWorkbookAndNamesTheCause)
{
    testsupport::FullFileSystem fs;
    if (!fs.skipReason().isEmpty())
        GTEST_SKIP() << fs.skipReason().toStdString();
    ExportFixture fx;
    const QString book = fs.put(QStringLiteral("book.xlsx"), fileBytes(fx.book));
    const QString cfg = fs.put(QStringLiteral("export.xml"), configText(fs.path(QString()).chopped(1), QStringLiteral("book.xlsx")).toUtf8());
    fx.control.SetPath(cfg);
    struct Texts : ITextLookup {
        QString GetResourceText(const QString& object, int number) override { return object + u' ' + QString::number(number); }
    } texts;
    fx.control.obKyrResText = &texts;
    const QByteArray before = fileBytes(book);
    fs.fill();
    fx.control.DoExport(1);
    EXPECT_EQ(fileBytes(book), before);
    EXPECT_EQ(fs.entries(), (QStringList{QStringLiteral("book.xlsx"), QStringLiteral("export.xml"), QStringLiteral("filler")}));
    ASSERT_EQ(fx.boxes.count(), 1);
    EXPECT_EQ(fx.boxes.messages()[0].title, QStringLiteral("Rahmen 9415"));
    EXPECT_EQ(fx.boxes.messages()[0].text, QStringLiteral("Rahmen 9400\r\n") + book + QStringLiteral("\r\nRahmen 9401\r\nRahmen 9406"));
}

namespace {

// Runs a python3 with openpyxl on the workbook; its output, or nullopt (with the reason) when
// openpyxl is missing.
std::optional<QString> runOpenpyxl(const QString& script, const QString& book, QString* skip)
{
    const QString python = openpyxlPython();
    if (python.isEmpty()) {
        *skip = QStringLiteral("python3 cannot import openpyxl (Debian package python3-openpyxl, scripts/install-deps)");
        return std::nullopt;
    }
    QProcess reader;
    reader.start(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl,sys\nwb=openpyxl.load_workbook(sys.argv[1])\n") + script, book});
    EXPECT_TRUE(reader.waitForFinished(kProcessWait));
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    return QString::fromUtf8(reader.readAllStandardOutput());
}

// LibreOffice converts the sheet to CSV without a complaint; the CSV, or nullopt with the reason
// when it is not installed.
std::optional<QString> libreOfficeCsv(const QString& book, QString* skip)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        *skip = QStringLiteral("LibreOffice is not installed (Debian package libreoffice-calc-nogui)");
        return std::nullopt;
    }
    QTemporaryDir out;
    QProcess convert;
    convert.setProcessChannelMode(QProcess::MergedChannels);
    convert.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + out.filePath(QStringLiteral("profile")),
                            QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("csv"),
                            QStringLiteral("--outdir"), out.path(), book});
    EXPECT_TRUE(convert.waitForFinished(10 * kProcessWait));
    const QString log = QString::fromUtf8(convert.readAll());
    EXPECT_EQ(convert.exitCode(), 0) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("repair"), Qt::CaseInsensitive)) << log.toStdString();
    QFile csv(out.filePath(QFileInfo(book).completeBaseName() + QStringLiteral(".csv")));
    EXPECT_TRUE(csv.open(QIODevice::ReadOnly)) << log.toStdString();
    return QString::fromUtf8(csv.readAll());
}

} // namespace

// In formulas.xlsx, C8 is the master of a formula that D8 and E8 share, and C11:D11 one array
// formula. A write that would cut either is refused as a whole; writing a follower of a shared
// formula, or the whole array, is fine.
TEST(WorkbookCells, FormulasSharedByOtherCellsAreNeverCut)
{
    struct Case {
        const char* what;
        QStringList cells;
        const char* cell;  // the conflict, nullptr for none
        const char* span;
    };
    const Case cases[] = {
        {"the master of a shared formula", {QStringLiteral("C7"), QStringLiteral("C8")}, "C8", "C8:E8"},
        {"the master with only some followers", {QStringLiteral("C8"), QStringLiteral("D8")}, "C8", "C8:E8"},
        {"the anchor of an array formula", {QStringLiteral("C11")}, "C11", "C11:D11"},
        {"another cell of an array formula", {QStringLiteral("D11")}, "D11", "C11:D11"},
        {"a follower of a shared formula", {QStringLiteral("D8")}, nullptr, nullptr},
        {"the shared formula as a whole", {QStringLiteral("E8"), QStringLiteral("C8"), QStringLiteral("D8")}, nullptr, nullptr},
        {"the array formula as a whole", {QStringLiteral("D11"), QStringLiteral("C11")}, nullptr, nullptr},
        {"cells beside the formulas", {QStringLiteral("C9"), QStringLiteral("E11")}, nullptr, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("formulas.xlsx"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(KESTAVO_TEST_DATA_DIR "/formulas.xlsx"), path));
        XlsxWorkbook book;
        ASSERT_EQ(book.open(path), XlsxWorkbook::Status::Ok);
        std::vector<CellWrite> writes;
        for (const QString& cell : k.cells)
            writes.push_back({cell, 7.0});
        EXPECT_EQ(book.setCells(QStringLiteral("Frame 3"), writes), k.cell == nullptr) << book.errorText().toStdString();
        EXPECT_EQ(book.formulaConflict().cell, k.cell ? QString::fromLatin1(k.cell) : QString());
        EXPECT_EQ(book.formulaConflict().span, k.span ? QString::fromLatin1(k.span) : QString());
    }
}

TEST(WorkbookExport, AFormulaSharedByOtherCellsIsNeverCut)
{
    struct Case {
        int16_t slot;
        const char* box;
    };
    // Slot 1 writes column C (C8 is a master), slot 2 column D (D8 follows C8, D11 lies in the
    // array formula).
    const Case cases[] = {{1, "formula %1|C8|frame 3|C8:E8"}, {2, "formula %1|D11|frame 3|C11:D11"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.slot);
        ExportFixture fx(QStringLiteral("book.xlsx"), QStringLiteral("formulas.xlsx"));
        const QByteArray before = fileBytes(fx.book);
        fx.control.DoExport(k.slot);
        ASSERT_EQ(fx.boxes.count(), 1);
        EXPECT_EQ(fx.boxes.messages()[0].text.toStdString(), QString::fromLatin1(k.box).arg(fx.book).toStdString());
        EXPECT_EQ(fileBytes(fx.book), before) << "nothing is written";
    }

}

namespace {

// After an export that was refused for the master C8 and a write of the follower D8 alone, the
// workbook is whole: a spreadsheet reader finds the shared and the array formula in their cells.
void exportAroundTheFormulas(ExportFixture& fx)
{
    fx.control.DoExport(1);
    ASSERT_EQ(fx.boxes.count(), 1);
    XlsxWorkbook book;
    ASSERT_EQ(book.open(fx.book), XlsxWorkbook::Status::Ok);
    ASSERT_TRUE(book.setCells(QStringLiteral("Frame 3"), {{QStringLiteral("D8"), 250.0}})) << book.errorText().toStdString();
    ASSERT_EQ(book.save(), XlsxWorkbook::Status::Ok);
}

} // namespace

TEST(WorkbookExport, AroundSharedFormulasTheWorkbookOpensInOpenpyxl)
{
    ExportFixture fx(QStringLiteral("book.xlsx"), QStringLiteral("formulas.xlsx"));
    exportAroundTheFormulas(fx);
    QString skip;
    const auto read = runOpenpyxl(QStringLiteral("ws=wb['Frame 3']\nv=ws['C11'].value\n"
                                                 "print(ws['C8'].value, ws['D8'].value, ws['E8'].value, getattr(v,'text',v))"),
                                  fx.book, &skip);
    if (!read)
        GTEST_SKIP() << skip.toStdString();
    EXPECT_EQ(read->toStdString(), "=C20*2 250 =E20*2 =C20:D20*10\n");
}

TEST(WorkbookExport, AroundSharedFormulasTheWorkbookConvertsInLibreOffice)
{
    ExportFixture fx(QStringLiteral("book.xlsx"), QStringLiteral("formulas.xlsx"));
    exportAroundTheFormulas(fx);
    QString skip;
    const auto csv = libreOfficeCsv(fx.book, &skip);
    if (!csv)
        GTEST_SKIP() << skip.toStdString();
    const QStringList lines = csv->split(u'\n');
    ASSERT_GT(lines.size(), 10);
    EXPECT_TRUE(lines[7].contains(QStringLiteral(",250,"))) << lines[7].toStdString();
    EXPECT_TRUE(lines[10].startsWith(QStringLiteral(",,10,20"))) << lines[10].toStdString();
}

namespace {

// The data-file export: the configuration names data.xlsx, a copy of datafile.xlsx.
struct DataFileFixture : ExportFixture {
    QString data;
    DataFileFixture()
    {
        data = dir.filePath(QStringLiteral("data.xlsx"));
        QFile::copy(QStringLiteral(KESTAVO_TEST_DATA_DIR "/datafile.xlsx"), data);
        QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner);
        QFile f(dir.filePath(QStringLiteral("export.xml")));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(configText(dir.path(), QStringLiteral("book.xlsx"), QStringLiteral("data.xlsx")).toUtf8());
        f.close();
        control.SetPath(dir.filePath(QStringLiteral("export.xml")));
    }
};

} // namespace

// Column A of the data file holds the key IEC / Kyr3 / slot 2 as a spreadsheet program saves it,
// B is free, C holds another key; the sheet "Full" has row 1 taken from A to ZZ.
TEST(WorkbookExport, DataFileModeFindsOrClaimsTheColumnOfTheKey)
{
    const QString str = QStringLiteral("inlineStr");
    using Cells = std::map<QString, std::pair<QString, QString>>;
    struct Case {
        const char* what;
        int16_t modus;
        int16_t slot;
        const char* sheet;
        Cells expected;  // cell -> (type, value); a type "-" means not written
    };
    const Case cases[] = {
        {"the key found in column A", 1, 2, "Data",
         {{QStringLiteral("A1"), {QString(), QStringLiteral("2")}},
          {QStringLiteral("A2"), {QStringLiteral("s"), QStringLiteral("0")}},
          {QStringLiteral("A5"), {str, QStringLiteral("Q1")}},
          {QStringLiteral("A8"), {QString(), QStringLiteral("250")}},
          {QStringLiteral("B1"), {QStringLiteral("-"), QString()}}}},
        {"a new key claims the free column B", 1, 1, "Data",
         {{QStringLiteral("B1"), {QString(), QStringLiteral("2")}},
          {QStringLiteral("B2"), {str, QStringLiteral("IEC")}},
          {QStringLiteral("B3"), {str, QStringLiteral("Kyr3")}},
          {QStringLiteral("B4"), {str, QStringLiteral("1")}},
          {QStringLiteral("B5"), {str, QStringLiteral("Q1")}},
          {QStringLiteral("A5"), {str, QStringLiteral("earlier breaker")}},
          {QStringLiteral("C5"), {QStringLiteral("-"), QString()}}}},
        {"a negative mode claims without the mark", -1, 1, "Data",
         {{QStringLiteral("B1"), {str, QStringLiteral("2")}}, {QStringLiteral("B5"), {str, QStringLiteral("Q1")}}}},
        {"no column up to ZZ: the configured column", 1, 1, "Full",
         {{QStringLiteral("C1"), {QString(), QStringLiteral("2")}},
          {QStringLiteral("C5"), {str, QStringLiteral("Q1")}},
          {QStringLiteral("ZZ1"), {QString(), QStringLiteral("1")}}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        DataFileFixture fx;
        fx.control.m_modus = k.modus;
        fx.control.m_values.m_nam = QStringLiteral("Q1");
        fx.control.SetDataTableName(QString::fromLatin1(k.sheet));
        const QByteArray book = fileBytes(fx.book);
        fx.control.DoExport(k.slot);
        EXPECT_EQ(fx.boxes.count(), 0) << fx.boxes.messages()[0].text.toStdString();
        EXPECT_EQ(fileBytes(fx.book), book) << "the per-standard workbook is not touched";
        const QString part = QString::fromLatin1(k.sheet) == QLatin1String("Data") ? kSheet
                                                                                   : QStringLiteral("xl/worksheets/sheet2.xml");
        const auto got = cells(readEntries(fx.data), part);
        for (const auto& [cell, value] : k.expected) {
            SCOPED_TRACE(cell.toStdString());
            const auto it = got.find(cell);
            if (value.first == QLatin1String("-")) {
                EXPECT_TRUE(it == got.end());
            } else {
                ASSERT_TRUE(it != got.end());
                EXPECT_EQ(it->second, value);
            }
        }
    }

    // A second export of the same key finds the column it claimed (its slot now a text).
    DataFileFixture fx;
    fx.control.m_modus = 2;
    fx.control.m_values.m_nam = QStringLiteral("first");
    fx.control.DoExport(1);
    fx.control.m_values.m_nam = QStringLiteral("second");
    fx.control.DoExport(1);
    EXPECT_EQ(fx.boxes.count(), 0);
    const auto got = cells(readEntries(fx.data), kSheet);
    EXPECT_EQ(got.at(QStringLiteral("B5")).second, QStringLiteral("second"));
    EXPECT_EQ(got.count(QStringLiteral("C5")), 0u) << "no second column claimed";
    EXPECT_EQ(got.at(QStringLiteral("C2")), std::make_pair(QStringLiteral("s"), QStringLiteral("2"))) << "column C untouched";

    // The per-standard mode leaves the data file alone.
    DataFileFixture standard;
    const QByteArray data = fileBytes(standard.data);
    standard.control.DoExport(1);
    EXPECT_EQ(fileBytes(standard.data), data);
    EXPECT_EQ(cells(readEntries(standard.book), kSheet).at(QStringLiteral("C6")).second, QStringLiteral("KyrN3"));
}

// The export into a small workbook: the cells and their types, every other package entry
// unchanged, slots, missing positions, refusals, and a real spreadsheet reader on the result.

#include "export/kyrexcelexp2.h"
#include "export/xlsxworkbook.h"
#include "platform/vb.h"
#include "platform/xmldocument.h"
#include "interfaces/textlookup.h"
#include "testsupport/fullfilesystem.h"
#include "testsupport/messagerecorder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

namespace {

using Entries = std::vector<std::pair<QString, QByteArray>>;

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

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Rows 5..14 in column C for slot 1 and D for slot 2. Unit "noIr" lacks the Ir position,
// unit "noName" lacks the name position.
QString configText(const QString& folder, const QString& file)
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
    return QStringLiteral("<zandrix><export><norm value=\"IEC\" path=\"%1\" filename=\"%2\"><family name=\"Kyr\">"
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
        control.SetPath(cfg);
        control.m_norm = QStringLiteral("IEC");
        control.m_bg = 3;
        control.m_polzahl = 3;
        control.m_typ = QStringLiteral("LI");
        control.m_nam = QStringLiteral("Feeder <1> & 'main'");
        control.m_inenn = 250;
        control.m_ir = 200;
        control.m_tr = 0;
        control.m_isd = 1500;
        control.m_tsd = 0.1;
        control.m_ii = 3000;
        control.m_i2t = true;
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
        fx.control.m_polzahl = k.poles;
        fx.control.m_tr = k.tr;
        fx.control.m_typ = QString::fromUtf8(k.unit);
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

TEST(WorkbookExport, RefusalsLeaveTheWorkbookUntouched)
{
    struct Case {
        const char* what;
        std::function<void(ExportFixture&)> arrange;
        const char* message;  // expected box text start; nullptr = VbError thrown
        QString bookName = QStringLiteral("book.xlsx");
    };
    const Case cases[] = {
        {"no configuration entry", [](ExportFixture& fx) { fx.control.m_typ = QStringLiteral("LSI"); }, "no entry"},
        {"LibreOffice lock file",
         [](ExportFixture& fx) { QFile(fx.dir.filePath(QStringLiteral(".~lock.book.xlsx#"))).open(QIODevice::WriteOnly); },
         "locked"},
        {"Excel owner file",
         [](ExportFixture& fx) { QFile(fx.dir.filePath(QStringLiteral("~$book.xlsx"))).open(QIODevice::WriteOnly); },
         "locked"},
        {"workbook missing", [](ExportFixture& fx) { QFile::remove(fx.book); }, "cannot open"},
        {"not a package",
         [](ExportFixture& fx) {
             QFile f(fx.book);
             f.open(QIODevice::WriteOnly | QIODevice::Truncate);
             f.write("PK\x03\x04 this is no workbook");
         },
         "cannot open"},
        {"old binary format", [](ExportFixture&) {}, "old format", QStringLiteral("book.xls")},
        {"no name position: nothing at all is written",
         [](ExportFixture& fx) { fx.control.m_typ = QStringLiteral("noName"); }, "\"\" is not a cell address"},
        {"worksheet missing", [](ExportFixture& fx) { fx.control.m_bg = 2; }, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ExportFixture fx(k.bookName);
        k.arrange(fx);
        const QByteArray before = fileBytes(fx.book);
        if (k.message) {
            fx.control.DoExport(1);
            ASSERT_EQ(fx.boxes.count(), 1);
            EXPECT_TRUE(fx.boxes.messages()[0].text.startsWith(QString::fromUtf8(k.message)))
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
    if (!holder.waitForStarted(60000))
        GTEST_SKIP() << "python3 is needed to hold a lock from another process";
    ASSERT_TRUE(holder.waitForReadyRead(60000));  // python3 starts slowly on a busy machine
    const QByteArray before = fileBytes(fx.book);
    fx.control.DoExport(1);
    holder.closeWriteChannel();
    holder.waitForFinished(5000);
    ASSERT_EQ(fx.boxes.count(), 1);
    EXPECT_TRUE(fx.boxes.messages()[0].text.startsWith(QStringLiteral("locked")));
    EXPECT_EQ(fileBytes(fx.book), before);
}

TEST(WorkbookExport, ARealSpreadsheetReaderOpensTheResult)
{
    // The Debian package serves the system interpreter, which need not be the first on PATH.
    QString python;
    for (const QString& candidate : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
        QProcess probe;
        probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
        if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0) {
            python = candidate;
            break;
        }
    }
    if (python.isEmpty())
        GTEST_SKIP() << "python3 cannot import openpyxl (Debian package python3-openpyxl, scripts/install-deps)";
    ExportFixture fx;
    fx.control.m_tr = 12;
    fx.control.m_polzahl = 4;
    fx.control.DoExport(2);
    ASSERT_EQ(fx.boxes.count(), 0);
    QProcess reader;
    reader.start(python,
                 {QStringLiteral("-c"),
                  QStringLiteral("import openpyxl,sys\nws=openpyxl.load_workbook(sys.argv[1])['Frame 3']\n"
                                 "for r in range(5,15): v=ws['D%d'%r].value; print(type(v).__name__, v)\n"
                                 "print(ws['C8'].value, ws['A9'].value, ws['C8'].number_format)"),
                  fx.book});
    ASSERT_TRUE(reader.waitForFinished(30000));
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
        if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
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
        ASSERT_TRUE(reader.waitForFinished(30000));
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

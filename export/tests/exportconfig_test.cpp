// The export configuration: lookups by exact key with the first match in document order, setters
// that only change existing attributes, loading and saving.

#include "export/exportconfig.h"
#include "export/kyrexcelexp2.h"
#include "platform/vb.h"
#include "testsupport/fullfilesystem.h"
#include "testsupport/messagerecorder.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One configuration built so each lookup rule has a case. Two norm entries share the value IEC,
// and a family other than Kyr holds a bg 3 ahead of the Kyr one. One unit lists the position In
// twice, bg 4 has no name, UL/CSA lacks a path attribute, and the last standard's value needs
// escaping in XML.
const char* kConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<zandrix>
  <export>
    <datafile path="/data" name="data.xlsx" tablename="Table"/>
    <norm value="IEC" path="/books" filename="iec.xlsx">
      <family name="Other"><bg value="3" name="wrong family"/></family>
      <family name="Kyr">
        <bg value="2" name="Frame 2">
          <col nr="1"><unit name="LI"><pos name="In" col="C" row="8"/><pos name="In" col="X" row="99"/></unit></col>
        </bg>
        <bg value="4"><col nr="1"><unit name="LI"/></col></bg>
      </family>
    </norm>
    <norm value="IEC" path="/second" filename="second.xlsx">
      <family name="Kyr"><bg value="3" name="Frame 3 of the second entry"/></family>
    </norm>
    <norm value="UL/CSA" filename="ul.xlsx">
      <family name="Kyr"><bg value="2" name="UL 2"><col nr="1"><unit name="LI"/></col></bg></family>
    </norm>
    <norm value="O'Neil &amp; Co" path="/quote" filename=""/>
  </export>
</zandrix>
)";

// Writes the given text as export.xml in a fresh temporary directory and loads it; the directory
// and file go away with the fixture. The load is only expected, not asserted, so a test still runs
// against whatever was loaded and reports its own mismatches.
struct Fixture {
    QTemporaryDir dir;
    QString path;
    ExportConfig config;
    Fixture(const char* text = kConfig)
    {
        path = dir.filePath(QStringLiteral("export.xml"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        f.close();
        EXPECT_TRUE(config.load(path));
    }
};

// Reads the whole file as UTF-8 text; a file that cannot be opened reads as empty text.
QString readFile(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

// Each case pairs a lookup with its expected result, and SCOPED_TRACE names the failing case. Keys
// match exactly and case-sensitively, and the first IEC entry answers filename and filepath. bg 3
// is found only under the second IEC entry, because the first entry's bg 3 belongs to the family
// Other.
TEST(ExportConfig, LookupsTakeTheFirstExactMatchInDocumentOrder)
{
    Fixture fx;
    const ExportConfig& c = fx.config;
    struct Case {
        const char* what;
        QString got;
        QString expected;
    };
    // The key with quotes, brackets and a pipe must be taken as plain text: it names no standard
    // and finds nothing. The apostrophe and ampersand key finds /quote.
    const Case cases[] = {
        {"first of two norm entries", c.filename(QStringLiteral("IEC")), QStringLiteral("iec.xlsx")},
        {"folder", c.filepath(QStringLiteral("IEC")), QStringLiteral("/books")},
        {"key differing in case", c.filename(QStringLiteral("iec")), QString()},
        {"unknown standard", c.filepath(QStringLiteral("NEMA")), QString()},
        {"missing attribute", c.filepath(QStringLiteral("UL/CSA")), QString()},
        {"key with apostrophe and ampersand", c.filepath(QStringLiteral("O'Neil & Co")), QStringLiteral("/quote")},
        {"key with quotes and brackets", c.filepath(QStringLiteral("IEC']/@path | //x['")), QString()},
        {"sheet of the Kyr family", c.sheetName(QStringLiteral("IEC"), QStringLiteral("2")), QStringLiteral("Frame 2")},
        {"sheet found under the second norm entry",
         c.sheetName(QStringLiteral("IEC"), QStringLiteral("3")), QStringLiteral("Frame 3 of the second entry")},
        {"bg without a name", c.sheetName(QStringLiteral("IEC"), QStringLiteral("4")), QString()},
        {"column of the first pos",
         c.cellPos(QStringLiteral("IEC"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("LI"),
                   QStringLiteral("In"), true),
         QStringLiteral("C")},
        {"row of the same pos",
         c.cellPos(QStringLiteral("IEC"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("LI"),
                   QStringLiteral("In"), false),
         QStringLiteral("8")},
        {"missing pos",
         c.cellPos(QStringLiteral("IEC"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("LI"),
                   QStringLiteral("Ir"), true),
         QString()},
        {"data file", c.dataName() + u'|' + c.dataPath() + u'|' + c.dataTableName(),
         QStringLiteral("data.xlsx|/data|Table")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(k.got, k.expected);
    }
}

// Each failing case removes one requirement from the one passing case: a col entry for the slot, a
// unit entry, a sheet name on the bg, or a folder on the norm. The last case shows that the
// standard is matched case-sensitively.
TEST(ExportConfig, ExportIsPossibleOnlyWithUnitFolderFileAndSheet)
{
    Fixture fx;
    const ExportConfig& c = fx.config;
    struct Case {
        const char* norm;
        const char* size;
        const char* slot;
        const char* unit;
        bool expected;
    };
    const Case cases[] = {
        {"IEC", "2", "1", "LI", true},
        {"IEC", "2", "2", "LI", false},     // no col entry for the slot
        {"IEC", "2", "1", "LSI", false},    // no unit entry
        {"IEC", "4", "1", "LI", false},     // unit exists, bg has no sheet name
        {"UL/CSA", "2", "1", "LI", false},  // unit exists, norm has no folder
        {"iec", "2", "1", "LI", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.norm) + " " + k.size + " " + k.slot + " " + k.unit);
        EXPECT_EQ(c.isExportPossible(QString::fromUtf8(k.norm), QString::fromUtf8(k.size), QString::fromUtf8(k.slot),
                                     QString::fromUtf8(k.unit)),
                  k.expected);
    }
}

// A setter changes only the loaded document; the file stays as read until save. A standard whose
// entry lacks the attribute, or that has no entry at all, makes the setter throw and leaves its
// lookup empty. After saving and reloading, the UL/CSA entry still has no path attribute.
TEST(ExportConfig, SettersChangeExistingAttributesOnlyAndSaveWritesThem)
{
    Fixture fx;
    const QString before = readFile(fx.path);

    fx.config.setFilepath(QStringLiteral("IEC"), QStringLiteral("/new folder"));
    EXPECT_EQ(fx.config.filepath(QStringLiteral("IEC")), QStringLiteral("/new folder"));
    EXPECT_EQ(readFile(fx.path), before) << "the file changes only on save";

    // A norm entry without the attribute, and a standard without an entry: an error, no change.
    for (const char* norm : {"UL/CSA", "NEMA"}) {
        SCOPED_TRACE(norm);
        EXPECT_THROW(fx.config.setFilepath(QString::fromUtf8(norm), QStringLiteral("/x")), vb::VbError);
        EXPECT_EQ(fx.config.filepath(QString::fromUtf8(norm)), QString());
    }

    fx.config.save();
    ExportConfig reread;
    ASSERT_TRUE(reread.load(fx.path));
    EXPECT_EQ(reread.filepath(QStringLiteral("IEC")), QStringLiteral("/new folder"));
    EXPECT_FALSE(readFile(fx.path).contains(QStringLiteral("<norm value=\"UL/CSA\" path")));
}

// Lookups between loading and a change, and a save without a change, read and write what the
// parsed document holds: attribute defaults the document declares, references in values, and
// the bytes the parser would write.
TEST(ExportConfig, UnchangedDocumentReadsAndSavesAsParsed)
{
    // Two variants of kConfig. One puts a comment and a namespaced path attribute on the UL/CSA
    // entry, and the lookup then reports that attribute as its folder. The other writes the IEC
    // folder with character references, which are read back decoded.
    const QByteArray withNamespace = QByteArray(kConfig).replace(
        "<norm value=\"UL/CSA\"", "<!-- a note --><norm xmlns:a=\"urn:a\" a:path=\"/in a namespace\" value=\"UL/CSA\"");
    const QByteArray withReferences = QByteArray(kConfig).replace("/books", "/b&#246;oks &lt;1&gt;");
    struct Case {
        const char* what;
        QByteArray text;
        QString ulPath;
        QString iecPath;
    };
    const Case cases[] = {
        {"plain", kConfig, QString(), QStringLiteral("/books")},
        {"attribute in a namespace", withNamespace, QStringLiteral("/in a namespace"), QStringLiteral("/books")},
        {"character references", withReferences, QString(), QStringLiteral("/b\u00f6oks <1>")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Fixture fx(k.text.constData());
        EXPECT_EQ(fx.config.filepath(QStringLiteral("UL/CSA")), k.ulPath);
        EXPECT_EQ(fx.config.filepath(QStringLiteral("IEC")), k.iecPath);
        EXPECT_TRUE(fx.config.isExportPossible(QStringLiteral("IEC"), QStringLiteral("2"), QStringLiteral("1"),
                                               QStringLiteral("LI")));
        // The expected bytes come from parsing the same file separately with the size limit
        // ExportConfig uses; an unchanged save must reproduce them exactly.
        XmlDocument parsed;
        ASSERT_TRUE(parsed.loadFile(fx.path, ExportConfig::MaxFileBytes));
        fx.config.save();
        EXPECT_EQ(readFile(fx.path).toUtf8(), parsed.toBytes("UTF-8", false));
        // A change after the save is read back and written as the parsed document takes it.
        fx.config.setFilename(QStringLiteral("IEC"), QStringLiteral("changed.xlsx"));
        EXPECT_EQ(fx.config.filename(QStringLiteral("IEC")), QStringLiteral("changed.xlsx"));
        fx.config.save();
        // The same change is applied to the separate copy on its first norm element, so the second
        // save is compared with what that document would write.
        xml::setAttr(xml::firstChild(xml::firstChild(parsed.root(), "export"), "norm"), "filename",
                     QStringLiteral("changed.xlsx"));
        EXPECT_EQ(readFile(fx.path).toUtf8(), parsed.toBytes("UTF-8", false));
        EXPECT_EQ(fx.config.filepath(QStringLiteral("IEC")), k.iecPath);
    }
}

TEST(ExportConfig, FailedLoadShowsTheMessageKeepsThePathAndEmptiesTheDocument)
{
    // After one good load, a missing file and an empty path each fail. The earlier path stays the
    // save target, lookups answer empty and setters throw, so nothing of the old document remains
    // usable. Each failure shows one box under the control's title.
    Fixture fx;
    testsupport::MessageRecorder boxes;
    KyrExcelExp2 control;
    control.m_OpenNewMsgTitle = QStringLiteral("Export title");
    control.SetPath(fx.path);
    EXPECT_EQ(boxes.count(), 0);
    for (const QString& bad : {fx.dir.filePath(QStringLiteral("missing.xml")), QString()}) {
        control.SetPath(bad);
        EXPECT_EQ(control.config().path(), fx.path) << "the earlier file stays the target of Save";
        EXPECT_EQ(control.GetFilename(QStringLiteral("IEC")), QString());
        EXPECT_THROW(control.SetFilename(QStringLiteral("IEC"), QStringLiteral("x.xlsx")), vb::VbError);
    }
    ASSERT_EQ(boxes.count(), 2);
    // The fixed text, then the file and why it was not read; no file named, the fixed text and
    // that cause.
    EXPECT_EQ(boxes.messages()[0].text, QStringLiteral("Excel Export - Log CFG-File failed\r\n")
                                            + fx.dir.filePath(QStringLiteral("missing.xml")) + QStringLiteral(" was not found."));
    EXPECT_EQ(boxes.messages()[0].title, QStringLiteral("Export title"));
    EXPECT_EQ(boxes.messages()[1].text, QStringLiteral("Excel Export - Log CFG-File failed\r\nno configuration file named"));

    // A configuration refused before parsing names the element, its line and the cause.
    boxes.clear();
    const QString wide = fx.dir.filePath(QStringLiteral("wide.xml"));
    QFile w(wide);
    w.open(QIODevice::WriteOnly);
    w.write("<zandrix>\n<export>\n<norm");
    for (int i = 0; i < 300; ++i)
        w.write(" a" + QByteArray::number(i) + "=''");
    w.write("/></export></zandrix>");
    w.close();
    control.SetPath(wide);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.messages()[0].text,
              QStringLiteral("Excel Export - Log CFG-File failed\r\n") + wide +
                  QStringLiteral("\r\nLine 3: the element <norm> has more than 256 attributes, more than any file of this "
                                 "kind holds. The file is damaged or of another kind."));
    EXPECT_EQ(control.config().path(), fx.path);

    const QString broken = fx.dir.filePath(QStringLiteral("broken.xml"));
    QFile f(broken);
    f.open(QIODevice::WriteOnly);
    f.write("<zandrix><export>");
    f.close();
    // An unclosed document fails to load into a separate ExportConfig and leaves an error text.
    ExportConfig config;
    EXPECT_FALSE(config.load(broken));
    EXPECT_FALSE(config.errorText().isEmpty());
}

} // namespace

// A full disk: the configuration saved before stays byte for byte, nothing is left beside it, and
// the error names the file and the cause.
TEST(ExportConfig, FullDiskKeepsTheOldFileAndNamesTheCause)
{
    // Skips where the test file system cannot be set up. The new folder name is longer than the
    // old, so the save needs more space than the file had, and filling the disk makes it fail.
    testsupport::FullFileSystem fs;
    if (!fs.skipReason().isEmpty())
        GTEST_SKIP() << fs.skipReason().toStdString();
    const QString path = fs.put(QStringLiteral("export.xml"), kConfig);
    ExportConfig config;
    ASSERT_TRUE(config.load(path));
    config.setFilepath(QStringLiteral("IEC"), QStringLiteral("/a much longer folder name than before"));
    fs.fill();
    try {
        config.save();
        ADD_FAILURE() << "the save reported no failure";
    } catch (const vb::VbError& e) {
        // The save must fail with error 61 and a text naming the file, the cause and that the
        // earlier file is kept.
        EXPECT_EQ(e.number(), 61);
        EXPECT_EQ(e.description(), QStringLiteral("The file could not be saved:\r\n") + path
                                       + QStringLiteral("\r\nThe disk is full.\r\nA file saved there before is unchanged."));
    }
    // The original bytes remain and the directory holds only the file and the filler, so the
    // failed save left no temporary file beside it.
    EXPECT_EQ(fs.bytes(path), QByteArray(kConfig));
    EXPECT_EQ(fs.entries(), (QStringList{QStringLiteral("export.xml"), QStringLiteral("filler")}));
}

// The Ixo project file: byte-exact documents by firmware generation, reading them back, the
// translation of files from older device lists and the failures of a load.

#include "app/project/ixoproject.h"
#include "app/frame/basglobalsandinits.h"
#include "app/project/projecttext.h"
#include "projectfixture.h"
#include "device_db/kyrdevinfo.h"

#include <QFile>
using namespace project;

class IxoProjectTest : public ProjectTest {
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        // Device mode 2 is the mode in which GetProjectFirmwareVersion reads the file; in mode 1
        // the ProjectFirmwareVersion test gets an empty string back.
        frmMain().setDeviceMode(2);
    }
    QString save(const QString& name)
    {
        const QString p = path(name);
        // EXPECT rather than ASSERT, so the path is still returned and the caller's own checks
        // report the failure.
        EXPECT_TRUE(files.DatenSpeichern(p));
        return p;
    }
    bool load(const QString& p, bool upload = false) { return files.DatenLaden(p, upload); }
    // Builds a file from the ixo_120.xml golden with every occurrence of from replaced and writes
    // it as Unicode. The contains check keeps a variant whose text did not match from passing
    // silently on the unchanged golden.
    QString variant(const QString& from, const QString& to)
    {
        QString text = golden(QStringLiteral("ixo_120.xml"));
        EXPECT_TRUE(text.contains(from)) << from.toStdString();
        text.replace(from, to);
        return writeUnicode(QStringLiteral("variant.xml"), text);
    }
};

// Each firmware byte is saved and compared byte for byte with its golden document. The firmware
// strings in the file names come from the byte: 0x50 gives 1.2.0, 0x48 gives 1.1.0 and 0x49 gives
// 1.1.1. Only the 1.1.0 generation is filled without the type.
TEST_F(IxoProjectTest, GoldenDocuments)
{
    struct Case {
        const char* golden;
        uint8_t firmware;
        bool withType;
    };
    const Case cases[] = {{"ixo_120.xml", 0x50, true}, {"ixo_110.xml", 0x48, false}, {"ixo_111.xml", 0x49, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        fillIxo(c.firmware, c.withType);
        int prepared = 0;
        // A separate ProjectFiles built on a copy of the objects, whose prepareDownload counts its
        // calls; a save must call it exactly once.
        ProjectFiles withPages([&] {
            ProjectFiles::Objects o = objects();
            o.ixo.prepareDownload = [&] { ++prepared; };
            return o;
        });
        const QString p = path(QLatin1String(c.golden));
        ASSERT_TRUE(withPages.DatenSpeichern(p));
        EXPECT_EQ(prepared, 1);
        // FF FE is the UTF-16 little-endian byte order mark that starts the file.
        EXPECT_EQ(bytes(p).left(2), QByteArray("\xFF\xFE", 2));
        EXPECT_EQ(unicodeText(p), golden(QLatin1String(c.golden)));
    }
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(IxoProjectTest, RoundTripKeepsTheRecordTextsAndClock)
{
    fillIxo(0x50, true);
    const QString first = save(QStringLiteral("first.xml"));
    // A copy of what was written; the record parts are then cleared, so only the load can fill
    // them again.
    const FakeIxoData written = ixo;
    ixo.comments = {};
    ixo.device = {};
    ixo.inputs = {};
    ixo.outputs = {};
    ASSERT_TRUE(load(first));
    EXPECT_EQ(ixo.loads, 1);
    EXPECT_EQ(ixo.comments, written.comments);
    EXPECT_EQ(ixo.device, written.device);
    EXPECT_EQ(ixo.inputs, written.inputs);
    EXPECT_EQ(ixo.outputs, written.outputs);
    // The parameters read back equal newParam except for the fields the file format changes. The
    // clock fields take the time stamp written into the file, not newParam's values.
    Ixo_ParameterType expected = written.newParam;
    expected.ProfibusProfil = 0;  // kept by the older generation only
    expected.ISD = 9;        // written as "-": the undefined index
    expected.ParamByte = 1;  // the I2t bit only
    expected.Jahr = 26;
    expected.Monat = 3;
    expected.Tag = 4;
    expected.Stunden = 5;
    expected.Minuten = 6;
    expected.Sekunden = 7;
    EXPECT_EQ(ixo.aktParam, expected);
    EXPECT_EQ(messages.count(), 0);

    // Writing the loaded parameters again after the clock moves must give the same document, apart
    // from the stamp that withoutStamp strips.
    ixo.newParam = ixo.aktParam;
    clock.advance(1000);
    const QString second = save(QStringLiteral("second.xml"));
    EXPECT_EQ(withoutStamp(unicodeText(first)), withoutStamp(unicodeText(second)));
}

// The display language is stored by its name in the language the program ran in: a project
// saved in one program language opens with the same display language in the other, for each
// firmware's own list of languages.
TEST_F(IxoProjectTest, TheDisplayLanguageReadsBackInEitherProgramLanguage)
{
    // Row 0 holds the English names and row 1 the German names, each in the index order of
    // IsIxoLanguage from 1 to 6.
    const std::array<std::array<QString, 6>, 2> names{{
        {QStringLiteral("English"), QStringLiteral("German"), QStringLiteral("French"), QStringLiteral("Spanish"),
         QStringLiteral("Italian"), QStringLiteral("Portuguese")},
        {QStringLiteral("Englisch"), QStringLiteral("Deutsch"), QStringLiteral("Französisch"), QStringLiteral("Spanisch"),
         QStringLiteral("Italienisch"), QStringLiteral("Portugiesisch")},
    }};
    // The names a program language offers for a firmware, as the pages list them.
    const auto offered = [&](int language, uint8_t firmware) {
        // Languages that the firmware does not offer are skipped, so the list is packed at the
        // front and trailing slots stay empty.
        std::array<QString, 6> list;
        int next = 0;
        for (int j = 1; j <= 6; ++j)
            if (IsIxoLanguage(j, firmware))
                list[size_t(next++)] = names[size_t(language)][size_t(j - 1)];
        return list;
    };
    for (uint8_t firmware : {uint8_t(0x50), uint8_t(0x56)}) {
        for (int saved = 0; saved < 2; ++saved) {
            for (int opened = 0; opened < 2; ++opened) {
                // Ids run from 1 up to the first empty slot of the offered list, so every offered
                // language is tried in every pairing of save and open language.
                for (uint8_t id = 1; !offered(saved, firmware)[id].isEmpty(); ++id) {
                    SCOPED_TRACE(::testing::Message() << "firmware " << int(firmware) << " saved in " << saved
                                                      << " opened in " << opened << " language " << int(id));
                    fillIxo(firmware, true);
                    // The global name list and the fake's copy are set together, so writer and
                    // pages agree on the names.
                    IxoLanguageNames() = offered(saved, firmware);
                    ixo.languages = IxoLanguageNames();
                    ixo.newParam.LanguageID = id;
                    const QString p = save(QStringLiteral("language.xml"));
                    // The file holds the language's name, not its index.
                    EXPECT_TRUE(unicodeText(p).contains(QStringLiteral("Sprache=\"%1\"").arg(ixo.languages[id])));
                    // The file is reopened under the other program language's names, and the id
                    // must still come back.
                    IxoLanguageNames() = offered(opened, firmware);
                    ixo.languages = IxoLanguageNames();
                    ixo.aktParam = {};
                    ASSERT_TRUE(load(p));
                    EXPECT_EQ(ixo.aktParam.LanguageID, id);
                }
            }
        }
    }
    EXPECT_EQ(messages.count(), 0);
}

// Versions compare by number, not as text. For example, "1.2.10" is newer than "1.2.5" even though
// it sorts before it as a string, and an empty version counts as old.
TEST_F(IxoProjectTest, OlderDeviceListsAreTranslatedComparedNumberByNumber)
{
    struct Case {
        QString version;
        bool translate;
    };
    const Case cases[] = {{QStringLiteral("1.2.4"), true},  {QString(), true},           {QStringLiteral("1.1"), true},
                          {QStringLiteral("1.2.5"), false}, {QStringLiteral("1.2.10"), false}, {QStringLiteral("1.3"), false},
                          {QStringLiteral("2"), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version.toStdString());
        EXPECT_EQ(NeedsIxoTranslation(c.version), c.translate);
    }
    // The shipped database holds global indices: a project it writes reads back untranslated.
    KyrDevInfo shipped;
    shipped.LoadData(QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/KyrDevInfo.xml"));
    EXPECT_FALSE(NeedsIxoTranslation(shipped.GetFileVersion()));
    // With translation: outputs by their firmware code, 255 the motor function, display lines
    // beyond the table's end 0.
    fillIxo(0x50, true);
    // Stamps the golden with an old device list version and puts firmware codes into the outputs
    // and display lines. Q0 13 reads as 120, Q1 255 as 101, Q2 and Q5 10 as 0, Q3 11 as 1 and Q4
    // 12 as 101. Display lines Z0..Z2 of 0, 2 and 3 read as 4, 6 and 0.
    QString text = golden(QStringLiteral("ixo_120.xml"));
    text.replace(QStringLiteral("devicelistversion=\"1.2.10\""), QStringLiteral("devicelistversion=\"1.2.4\""));
    text.replace(QStringLiteral("Q0=\"0\""), QStringLiteral("Q0=\"13\""));
    text.replace(QStringLiteral("Q1=\"1\""), QStringLiteral("Q1=\"255\""));
    text.replace(QStringLiteral("Q2=\"101\""), QStringLiteral("Q2=\"10\""));
    text.replace(QStringLiteral("Q3=\"120\""), QStringLiteral("Q3=\"11\""));
    text.replace(QStringLiteral("Q4=\"0\""), QStringLiteral("Q4=\"12\""));
    text.replace(QStringLiteral("Q5=\"1\""), QStringLiteral("Q5=\"10\""));
    text.replace(QStringLiteral("Z0=\"4\" Z1=\"5\" Z2=\"6\""), QStringLiteral("Z0=\"0\" Z1=\"2\" Z2=\"3\""));
    ASSERT_TRUE(load(writeUnicode(QStringLiteral("old.xml"), text)));
    const std::array<uint8_t, 6> outputs{120, 101, 0, 1, 101, 0};
    const std::array<uint8_t, 6> displayLines{4, 6, 0, 4, 4, 4};
    EXPECT_EQ(ixo.aktParam.Ausgangbedingung, outputs);
    EXPECT_EQ(ixo.aktParam.Zeile, displayLines);
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(IxoProjectTest, ReadingRules)
{
    fillIxo(0x50, true);
    struct Case {
        const char* what;
        QString from, to;
        std::function<void()> check;
    };
    // The first case leaves the golden unchanged, since from and to are equal.
    const Case cases[] = {
        {"I2t on sets the I2t bit only", QStringLiteral("<I2T Wert=\"1\""), QStringLiteral("<I2T Wert=\"1\""),
         [&] { EXPECT_EQ(ixo.aktParam.ParamByte, 1); }},
        {"the language by name", QStringLiteral("Sprache=\"English\""), QStringLiteral("Sprache=\"Francais\""),
         [&] { EXPECT_EQ(ixo.aktParam.LanguageID, 2); }},
        {"an unknown language name gives 0", QStringLiteral("Sprache=\"English\""), QStringLiteral("Sprache=\"english\""),
         [&] { EXPECT_EQ(ixo.aktParam.LanguageID, 0); }},
        // Firmware 0x50 offers five languages: the sixth entry is empty and the last that matches.
        {"an empty language name gives 5", QStringLiteral("Sprache=\"English\""), QStringLiteral("Sprache=\"\""),
         [&] { EXPECT_EQ(ixo.aktParam.LanguageID, 5); }},
        {"Quittierung missing, older Sommerzeit", QStringLiteral("Quittierung=\"1\""), QStringLiteral("Sommerzeit=\"1\""),
         [&] { EXPECT_EQ(ixo.aktParam.Sommerzeit, 1); }},
        {"a blank firmware gives 1.1.0", QStringLiteral("Firmware-Version=\"1.2.0\""), QStringLiteral("Firmware-Version=\"0.0.0\""),
         [&] { EXPECT_EQ(ixo.aktParam.SWVersion, 0x48); }},
        {"a blank Ixo version is 255", QStringLiteral("Ixo-Version=\"3\""), QStringLiteral("Ixo-Version=\" \""),
         [&] { EXPECT_EQ(ixo.aktParam.HWVersion, 255); }},
        {"switch time rounded down", QStringLiteral("Umschaltzeit=\"2500\""), QStringLiteral("Umschaltzeit=\"2599\""),
         [&] { EXPECT_EQ(ixo.aktParam.Umschaltzeit, 25); }},
        {"labels by name, the later wins", QStringLiteral("<Input name=\"5\" text=\"In 5\"/>"),
         QStringLiteral("<Input name=\"5\" text=\"In 5\"/><Input name=\"1\" text=\"again\"/><Input text=\"nameless\"/>"),
         [&] {
             EXPECT_EQ(ixo.inputs[1], QStringLiteral("again"));
             EXPECT_EQ(ixo.inputs[2], QStringLiteral("Stop & <hold>"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        ASSERT_TRUE(load(variant(c.from, c.to)));
        c.check();
        EXPECT_EQ(messages.count(), 0);
    }
}

TEST_F(IxoProjectTest, AFilePasswordIsAnnouncedBeforeADownloadUsesIt)
{
    fillIxo(0x50, true);
    // Each tuple is (upload, demo, expected message count): a plain load announces the file's
    // password with one message, and a demo upload shows none.
    for (const auto& [upload, demo, boxes] : {std::tuple{false, false, 1}, std::tuple{true, true, 0}}) {
        messages.clear();
        frmMain().setDemomode(demo);
        // "0042" is read as the number 42, its leading zeros dropped.
        ASSERT_TRUE(load(variant(QStringLiteral("Passwort=\"0000\""), QStringLiteral("Passwort=\"0042\"")), upload));
        EXPECT_EQ(ixo.aktParam.Passwort, 42);
        ASSERT_EQ(messages.count(), boxes);
        if (boxes) {
            EXPECT_EQ(messages.messages()[0].text, QStringLiteral("Rahmen 256"));
        }
    }
}

TEST_F(IxoProjectTest, ADemoUploadTakesOnlyTheDeviceSettings)
{
    fillIxo(0x50, true);
    const QString p = save(QStringLiteral("demo.xml"));
    frmMain().setDemomode(true);
    ixo.comments = {};
    ixo.device = {};
    // In demo mode the upload takes the device settings, such as IR, but leaves the comments and
    // device data empty.
    ASSERT_TRUE(load(p, true));
    EXPECT_EQ(ixo.comments, CommentTypeIxo{});
    EXPECT_EQ(ixo.device, IxoDeviceDataType{});
    EXPECT_EQ(ixo.aktParam.IR, 2);
}

// The Ixo demo data file beside the program: the reader takes it with the shipped device database,
// a demo upload takes its settings, and the writer writes it again line for line (its comment
// lines aside, whose texts this bench does not have).
TEST_F(IxoProjectTest, ShippedDemoFileLoadsWithTheShippedDatabaseAndIsOfTheWritersFormat)
{
    KyrDevInfo shipped;
    shipped.LoadData(QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/KyrDevInfo.xml"));
    // A ProjectFiles that reads against the shipped database instead of the fixture's device
    // information.
    ProjectFiles withShipped([&] {
        ProjectFiles::Objects o = objects();
        o.ixo.devInfo = &shipped;
        return o;
    });
    const QString file = QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/IxoDemo.xml");
    // The shipped demo file starts with the UTF-16 little-endian byte order mark, as the writer's
    // own files do.
    EXPECT_EQ(bytes(file).left(2), QByteArray("\xFF\xFE", 2));

    frmMain().setDemomode(true);
    ASSERT_TRUE(withShipped.DatenLaden(file, true));
    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(ixo.loads, 1);
    EXPECT_NE(ixo.aktParam, Ixo_ParameterType{});

    frmMain().setDemomode(false);
    ASSERT_TRUE(withShipped.DatenLaden(file, false));
    EXPECT_EQ(messages.count(), 0);
    EXPECT_TRUE(shipped.DevExists(ixo.device.strBaugruppe)) << ixo.device.strBaugruppe.toStdString();
    const QString firmware = withShipped.GetProjectFirmwareVersion(file);
    QStringList supported = shipped.GetSupportedIxoVersions();
    // Each supported version entry is cut down to the text before its first ';', so it can be
    // compared with the bare firmware string.
    for (QString& v : supported)
        v = v.section(QLatin1Char(';'), 0, 0);
    EXPECT_TRUE(supported.contains(firmware)) << firmware.toStdString();
    EXPECT_TRUE(unicodeText(file).contains(QStringLiteral(" devicelistversion=\"%1\"").arg(shipped.GetFileVersion())));

    ixo.newParam = ixo.aktParam;
    const QString again = path(QStringLiteral("again.xml"));
    ASSERT_TRUE(withShipped.DatenSpeichern(again));
    const auto content = [](const QString& text) {
        // Lines are split on CRLF, and those starting with "<!--" are dropped before comparing.
        QStringList lines = withoutStamp(text).split(QStringLiteral("\r\n"));
        lines.removeIf([](const QString& l) { return l.startsWith(QStringLiteral("<!--")); });
        return lines;
    };
    EXPECT_EQ(content(unicodeText(again)), content(unicodeText(file)));
}

TEST_F(IxoProjectTest, Failures)
{
    fillIxo(0x50, true);
    struct Case {
        const char* what;
        QString from, to;
        QString message;
        bool commentsReplaced;
    };
    // Each case must make the load fail, with the last message containing the expected text. The
    // parameters must stay untouched, the fake's load count must stay 0, and commentsReplaced
    // tells whether the comments were read before the failure.
    const Case cases[] = {
        {"missing device list version", QStringLiteral(" devicelistversion="), QStringLiteral(" version="),
         QStringLiteral("Rahmen 206\r\nRahmen 219"), false},
        {"unknown breaker type", QStringLiteral("Baugroesse=\"LS4\""), QStringLiteral("Baugroesse=\"LS9\""),
         QStringLiteral("Rahmen 217 LS9"), true},
        // Values the record cannot hold, each named with its place ("%1" the file).
        {"label outside 0 to 5", QStringLiteral("<Input name=\"5\""), QStringLiteral("<Input name=\"6\""),
         QStringLiteral("%1: <Input name=\"6\"> line 80 outside 0..5"), true},
        {"byte out of range", QStringLiteral("Z0=\"4\""), QStringLiteral("Z0=\"256\""),
         QStringLiteral("%1: <Defaultanzeige Z0=\"256\"> line 24 outside 0..255"), true},
        {"not a number", QStringLiteral("Seriennummer=\"4711\""), QStringLiteral("Seriennummer=\"47x\""),
         QStringLiteral("%1: <Identifikation Seriennummer=\"47x\"> line 4 not a number"), true},
        {"pole count beyond 16 bits", QStringLiteral("Polzahl=\"4\""), QStringLiteral("Polzahl=\"-32769\""),
         QStringLiteral("%1: <Tripunit Polzahl=\"-32769\"> line 12 outside -32768..32767"), true},
        {"serial number beyond 32 bits", QStringLiteral("Seriennr=\"99\""), QStringLiteral("Seriennr=\"1e10\""),
         QStringLiteral("%1: <Tripunit Seriennr=\"1e10\"> line 12 outside -2147483648..2147483647"), true},
        {"date without its parts", QStringLiteral("Datum=\"2026-03-04\""), QStringLiteral("Datum=\"20260304\""),
         QStringLiteral("%1: <Ixo Datum=\"20260304\"> line 3 not a date"), true},
        {"year beyond the device clock", QStringLiteral("Datum=\"2026-03-04\""), QStringLiteral("Datum=\"2300-03-04\""),
         QStringLiteral("%1: <Ixo Datum=\"2300-03-04\"> line 3 outside 2000..2255"), true},
        {"time without its parts", QStringLiteral("Uhrzeit=\"05:06:07\""), QStringLiteral("Uhrzeit=\"050607\""),
         QStringLiteral("%1: <Ixo Uhrzeit=\"050607\"> line 3 not a time"), true},
        {"changeover time beyond its field", QStringLiteral("Umschaltzeit=\"2500\""), QStringLiteral("Umschaltzeit=\"3276800\""),
         QStringLiteral("%1: <Motor Umschaltzeit=\"3276800\"> line 19 outside -3276800..3276799"), true},
        {"password beyond 32 bits", QStringLiteral("Passwort=\"0000\""), QStringLiteral("Passwort=\"4294967296\""),
         QStringLiteral("%1: <Einstellungen Passwort=\"4294967296\"> line 16 outside -2147483648..2147483647"), true},
        {"setting index beyond a byte", QStringLiteral("<Ir Idx=\"2\""), QStringLiteral("<Ir Idx=\"256\""),
         // libxml2 gives an element the line where its start tag ends.
         QStringLiteral("%1: <Ir Idx=\"256\"> line 33 outside 0..255"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        ixo.comments = {};
        ixo.aktParam = {};
        ixo.loads = 0;
        const QString file = variant(c.from, c.to);
        EXPECT_FALSE(load(file));
        ASSERT_GE(messages.count(), 1);
        // "%1" is replaced with the full path of the variant file.
        const QString expected = c.message.contains(QLatin1String("%1")) ? c.message.arg(file) : c.message;
        EXPECT_TRUE(messages.messages().last().text.contains(expected)) << messages.messages().last().text.toStdString();
        EXPECT_EQ(ixo.aktParam, Ixo_ParameterType{});
        EXPECT_EQ(ixo.loads, 0);
        EXPECT_EQ(ixo.comments.Autor.isEmpty(), !c.commentsReplaced);
    }
}

TEST_F(IxoProjectTest, ProjectFirmwareVersion)
{
    // Firmware 0x51 is stored as "1.2.1".
    fillIxo(0x51, true);
    const QString p = save(QStringLiteral("fw.xml"));
    EXPECT_EQ(files.GetProjectFirmwareVersion(p), QStringLiteral("1.2.1"));
    frmMain().setDeviceMode(1);
    // In device mode 1 no version is read, and no message is shown.
    EXPECT_EQ(files.GetProjectFirmwareVersion(p), QString());
    EXPECT_EQ(messages.count(), 0);
    frmMain().setDeviceMode(2);
    // A file cut off after "<Ixo" gives an empty version and one message titled with its path.
    EXPECT_EQ(files.GetProjectFirmwareVersion(writeUtf8(QStringLiteral("bad.xml"), "<Ixo")), QString());
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].title, path(QStringLiteral("bad.xml")));
}

TEST(IxoFirmwareText, Conversions)
{
    // Byte 0x48 gives "1.1.0", and the formatted form pads each part to three digits. A string
    // that names no known generation, such as "1.9.0", or that cannot be parsed gives 0.
    EXPECT_EQ(FWByteToString(0x48), QStringLiteral("1.1.0"));
    EXPECT_EQ(FWByteToFormatedString(0x51), QStringLiteral("001.002.001"));
    EXPECT_EQ(FWStringToByte(QStringLiteral("1.2.1")), 0x51);
    EXPECT_EQ(FWStringToByte(QString()), 0);
    EXPECT_EQ(FWStringToByte(QStringLiteral("1.9.0")), 0);
    EXPECT_EQ(FWStringToByte(QStringLiteral("one")), 0);
}

// The demo data file: what the writer leaves out and writes in its own forms, the round trip
// through the data layer's demo records, the reader's failures, and dates across regions.

#include "projectfixture.h"

#include "app/project/demodatafile.h"
#include "app/project/projecttext.h"
#include "platform/xmldocument.h"
#include "testsupport/fullfilesystem.h"

#include <QLocale>
#include <QScopeGuard>

namespace {

// Every call of the serialNumber callback in demo() returns this value. A loaded device record
// therefore carries it whatever the file says, and the round-trip test expects it in place of the
// written serial.
constexpr int32_t kSerial = 4128763;

// Builds on ProjectTest's data layer dl, database db, main control, clock, message recorder and
// path helpers. It adds the kept comments and a log of the serial-number requests.
class DemoDataTest : public ProjectTest {
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        // Runs after the base SetUp so that the data layer built there is the one put into demo
        // mode for every test here.
        dl.setDemoMode(true);
    }

    // Hands each call a fresh bundle of the fixture's objects, so a test can repoint breaker
    // members without touching the fixture. comments points at the member below: a load fills it
    // and a save reads it.
    project::DemoDataObjects demo()
    {
        project::DemoDataObjects o;
        o.breaker = {&dl, &db, &control};
        o.comments = &comments;
        // Logs each type the reader asks a serial for, in order. The round trip expects exactly
        // one request, for "LS4".
        o.serialNumber = [this](const QString& type) {
            askedTypes << type;
            return kSerial;
        };
        return o;
    }

    // A four-pole simulated breaker with the earth-fault module, currents, settings and diagnosis
    // records 0 and 3; its live records are taken over the way the poll does it.
    void fillDemo()
    {
        // Set both as the demo record and as live data. The writer goes by the live record:
        // changing only the live earth-fault flag changes the file.
        DeviceDataType d;
        d.strBaugruppe = QStringLiteral("LS4");
        d.strGeraetetyp = QStringLiteral("3");
        d.strGeraet = QStringLiteral("IEC & UL");
        d.VersionLS_SW = QStringLiteral("1.3.1");
        d.Polzahl = 4;
        d.strNullstrom = QStringLiteral("100");
        d.Iu = 630;
        d.bMitModul = true;
        d.bMitIdnModul = true;
        d.ModulTyp = QStringLiteral("1");
        d.VersionModul_HW = QStringLiteral("0");
        d.VersionModul_SW = QStringLiteral("0.0.0");
        dl.demo().setDemoDeviceData(d);
        dl.setDeviceData(d);
        // Setting indices. The round trip expects them back unchanged in the demo parameters.
        dl.setAktParam(ParameterType{1, 2, 1, 1, 2, 1, 1, 1});
        dl.setAktParamVal(ParameterValType{0.8f, 6, 4, 3, 200, 0.5f, 300, true, true});
        LS_DataType akt;
        akt.Datum = QStringLiteral("2026-03-03");
        // The single-digit hour is written as "09:05:07", as the first test checks.
        akt.Uhrzeit = QStringLiteral("9:05:07");
        dl.setAktDaten(akt);
        LS_DataValType v;
        // The three phase values 45, 52.5 and 48 differ, which is why the round trip expects Asym
        // set after loading. Each phase's absolute value equals its relative value times Iu 630
        // times 0.8 over 100 (45 gives 226.8). The earth-fault pair uses Iu alone (3 gives 18.9).
        v.IEff1rel = 45;
        v.IEff2rel = 52.5f;
        v.IEff3rel = 48;
        v.IEff4rel = 10;
        v.IdnEffrel = 3;
        v.Imaxrel = 52.5f;
        v.IEff1abs = 226.8f;
        v.IEff2abs = 264.6f;
        v.IEff3abs = 241.92f;
        v.IEff4abs = 50.4f;
        v.IdnEffabs = 18.9f;
        v.Imaxabs = 264.6f;
        v.Status_Val.Lastwng = true;
        v.Status_Val.Phase1 = QStringLiteral("1");
        v.Status_Val.Phase2 = QStringLiteral("1 & 2");
        v.Status_Val.Phase3 = QStringLiteral("0");
        v.Status_Val.Phase4 = QStringLiteral("0");
        dl.setAktDatenVal(v);
        DiagnoseType diag;
        DiagnoseValType diagVal;
        // Only records 0 and 3 are filled and the rest stay empty. The date takes k+1 and the time
        // takes k, so record 3 is dated 2026-03-04 at 07:05:03.
        for (int k : {0, 3}) {
            diag.Nr[k].DatenVorhanden = true;
            diag.Nr[k].Datum = QStringLiteral("2026-03-0%1").arg(k + 1);
            diag.Nr[k].Uhrzeit = QStringLiteral("07:05:0%1").arg(k);
            diag.Nr[k].Params = ParameterType{2, 1, 2, 0, 1, 1, 0, 0};
            LS_DiagValType& e = diagVal.Nr[k];
            // The two records differ in their alarm flags, so a swap of records would show in the
            // comparisons.
            e.Status_Val.bIr = k == 3;
            e.Status_Val.Ueberl1 = true;
            e.Status_Val.HWErr = k == 0;
            e.Status_Val.Phase1 = e.Status_Val.Phase2 = e.Status_Val.Phase3 = QStringLiteral("4");
            e.Status_Val.Phase4 = QStringLiteral("0");
            // The reader takes these values through the device database from the indices.
            e.Params_Val = ParameterValType{1, 4, 8, 1.5f, 100, 0.5f, 100, false, false};
        }
        // Stored as demo records, not through setDiagnose. The writer reads these, and the first
        // test shows that the data layer's own diagnosis never reaches the file.
        dl.demo().setDemoDiagnose(diag);
        dl.demo().setDemoDiagnoseVal(diagVal);
        // Each character that needs escaping in an attribute appears here: < > & " ' and a CR LF
        // pair. The first test checks each escaped form.
        comments.Bezeichnung = QStringLiteral("Pump <P1> & \"Main\"");
        comments.Anlagenkennzeichen = QStringLiteral("O'Neill's");
        comments.Autor = QStringLiteral("A & B");
        comments.Datum = QStringLiteral("2026-02-01");
        comments.Uhrzeit = QStringLiteral("08:09:10");
        comments.Benutzerinformation = QStringLiteral("line one\r\nline two");
        // The sampling rate is set as the text "5" and read back from the file as the integer 5.
        control.setbRelativeTrendValues(false);
        control.setiSamplingRate(QStringLiteral("5"));
    }

    // Writes demo.xml in the test folder, expects success and returns the file's text for
    // substring checks. Tests that reload read the same path.
    QString save()
    {
        const QString file = path(QStringLiteral("demo.xml"));
        EXPECT_TRUE(project::SaveDefaultData(file, demo()));
        return unicodeText(file);
    }

    // The kept comments, separate from the data layer's Comments(). The writer takes these and the
    // reader always fills them.
    CommentType comments;
    QStringList askedTypes;
};

} // namespace

// The live settings and set points are not written. The data layer's comment and diagnosis are
// ignored in favour of the kept comments and the demo diagnosis.
TEST_F(DemoDataTest, WriterLeavesOutTheTargetsAndTakesTheDemoDiagnosisAndTheKeptComments)
{
    fillDemo();
    // Records the writer must not read: the project's comment and diagnosis.
    CommentType projectComment;
    projectComment.Bezeichnung = QStringLiteral("project");
    dl.setComments(projectComment);
    DiagnoseType projectDiag;
    projectDiag.Nr[5].DatenVorhanden = true;
    dl.setDiagnose(projectDiag);

    const QString text = save();
    EXPECT_FALSE(text.contains(QStringLiteral("Schaltereinstellungen")));
    EXPECT_FALSE(text.contains(QStringLiteral("Sollwerte")));
    // Checks the order as well as the padding: the live-values element follows the identification
    // element directly after one CR LF.
    EXPECT_TRUE(text.contains(QStringLiteral("</Identifikation>\r\n<AktuelleWerte Datum=\"2026-03-03\" Uhrzeit=\"09:05:07\" >")));
    // Attribute order is fixed by the writer, with Bezeichnung last. The apostrophe becomes &apos;
    // and the line break becomes &#13;&#10;, so it survives in one attribute.
    EXPECT_TRUE(text.contains(QStringLiteral("<Kommentar Anlagenkennzeichen=\"O&apos;Neill&apos;s\" Autor=\"A &amp; B\" "
                                             "Benutzerinformation=\"line one&#13;&#10;line two\" Datum=\"2026-02-01\" "
                                             "Uhrzeit=\"08:09:10\" Bezeichnung=\"Pump &lt;P1&gt; &amp; &quot;Main&quot;\" />")));
    EXPECT_TRUE(text.contains(QStringLiteral("<DiagnoseSatz Nr=\"0\" Datum=\"2026-03-01\" Uhrzeit=\"07:05:00\" >")));
    EXPECT_TRUE(text.contains(QStringLiteral("<DiagnoseSatz Nr=\"3\" Datum=\"2026-03-04\" Uhrzeit=\"07:05:03\" >")));
    // Record 5 exists only in the data layer's diagnosis, so its absence shows that source is
    // never read.
    EXPECT_FALSE(text.contains(QStringLiteral("Nr=\"5\"")));
    EXPECT_FALSE(text.contains(QStringLiteral("project")));
    // The file ends with the root's closing tag and no line break after it.
    EXPECT_TRUE(text.endsWith(QStringLiteral("</Trendsettings>\r\n</Kyr>")));

    // No record, no stamp: an empty diagnosis element and empty stamp attributes.
    dl.demo().setDemoDiagnose(DiagnoseType{});
    dl.setAktDaten(LS_DataType{});
    const QString empty = save();
    EXPECT_TRUE(empty.contains(QStringLiteral("<Diagnose>\r\n</Diagnose>")));
    EXPECT_TRUE(empty.contains(QStringLiteral("<AktuelleWerte Datum=\"\" Uhrzeit=\"\" >")));
}

// Only the live device record loses the module. The demo record still has it, so the result comes
// from the live one.
TEST_F(DemoDataTest, WriterWithoutEarthFaultModuleWritesNoEarthFaultLines)
{
    fillDemo();
    DeviceDataType d = dl.DeviceData();
    d.bMitIdnModul = false;
    dl.setDeviceData(d);
    const QString text = save();
    // Both the setting nodes with Idx and the measured earth-fault values go.
    for (const char* absent : {"IdnEffabs", "IdnEffrel", "<Idn Idx", "<Tvdn Idx"})
        EXPECT_FALSE(text.contains(QLatin1String(absent))) << absent;
    // This node without Idx stays even without the module.
    EXPECT_TRUE(text.contains(QStringLiteral("<Idn Wert=\"0\"/>")));  // the trip cause stays
}

TEST_F(DemoDataTest, FileWrittenLoadsIntoTheDemoRecordsAndWritesBackTheSame)
{
    fillDemo();
    const QString first = save();
    const LS_DataValType live = dl.AktDatenVal();
    const DiagnoseType diag = dl.demo().DemoDiagnose();
    const DiagnoseValType diagVal = dl.demo().DemoDiagnoseVal();
    const CommentType kept = comments;

    // A fresh data layer and main control, and a later clock.
    CDataLayer fresh;
    fresh.setobKyrInfo(&db);
    Marvent freshControl;
    // An hour later. The loaded stamp below is not the file's 2026-03-03 09:05:07.
    clock.advance(3600 * 1000);
    comments = CommentType{};
    project::DemoDataObjects o = demo();
    o.breaker.dataLayer = &fresh;
    o.breaker.control = &freshControl;
    ASSERT_TRUE(project::LoadDefaultData(path(QStringLiteral("demo.xml")), o));
    EXPECT_EQ(messages.count(), 0);

    DeviceDataType expectedDevice = dl.demo().DemoDeviceData();
    expectedDevice.Seriennummer = kSerial;  // from the window, whatever the file says
    // These two numeric fields come back as zero whatever they held before saving.
    expectedDevice.iGeraetetyp = expectedDevice.iWandlertyp = 0;
    EXPECT_EQ(fresh.demo().DemoDeviceData(), expectedDevice);
    EXPECT_EQ(askedTypes, QStringList{QStringLiteral("LS4")});
    EXPECT_EQ(fresh.demo().DemoAktParam(), dl.AktParam());
    ParameterValType expectedParam = dl.AktParamVal();
    expectedParam.Asym = true;  // the phases' relative currents differ
    EXPECT_EQ(fresh.demo().DemoAktParamVal(), expectedParam);
    EXPECT_EQ(fresh.demo().DemoAktDatenVal(), live);
    EXPECT_EQ(fresh.demo().DemoDiagnose(), diag);
    EXPECT_EQ(fresh.demo().DemoDiagnoseVal(), diagVal);
    // The live data hold only the present stamp.
    LS_DataType stamp;
    stamp.DatenVorhanden = true;
    stamp.Datum = QStringLiteral("2026-03-04");
    stamp.Uhrzeit = QStringLiteral("06:06:07");
    EXPECT_EQ(fresh.demo().DemoAktDaten(), stamp);
    EXPECT_EQ(comments, kept);
    EXPECT_EQ(fresh.Comments(), kept);  // its own comment had no date
    EXPECT_FALSE(freshControl.bRelativeTrendValues());
    EXPECT_EQ(freshControl.iSamplingRate(), 5);

    // Written again from what was loaded (the poll presents the demo records as live data), the
    // file is the same apart from the stamps.
    fresh.setDeviceData(fresh.demo().DemoDeviceData());
    fresh.setAktParam(fresh.demo().DemoAktParam());
    fresh.setAktParamVal(fresh.demo().DemoAktParamVal());
    fresh.setAktDatenVal(fresh.demo().DemoAktDatenVal());
    LS_DataType akt = fresh.demo().DemoAktDaten();
    akt.Datum = QStringLiteral("2026-03-03");
    akt.Uhrzeit = QStringLiteral("09:05:07");
    fresh.setAktDaten(akt);
    clock.advance(-3600 * 1000);
    const QString second = path(QStringLiteral("again.xml"));
    ASSERT_TRUE(project::SaveDefaultData(second, o));
    // fillDemo's record had serial 0. The loaded record carries kSerial, and that is the only
    // difference expected between the two files.
    QString expected = first;
    expected.replace(QStringLiteral("Seriennr=\"0\""), QStringLiteral("Seriennr=\"%1\"").arg(kSerial));
    EXPECT_EQ(unicodeText(second), expected);
}

// The kept comments are always filled from the file. The data layer's comment is replaced only
// when its Datum is empty, and here it has a date.
TEST_F(DemoDataTest, CommentsReachTheDataLayerOnlyWhileItsCommentHasNoDate)
{
    fillDemo();
    save();
    CommentType loadedProject;
    loadedProject.Datum = QStringLiteral("2026-01-01");
    loadedProject.Bezeichnung = QStringLiteral("from a project");
    dl.setComments(loadedProject);
    const CommentType written = comments;
    comments = CommentType{};
    ASSERT_TRUE(project::LoadDefaultData(path(QStringLiteral("demo.xml")), demo()));
    EXPECT_EQ(comments, written);
    EXPECT_EQ(dl.Comments(), loadedProject);
}

// Each case is a bad or missing file. The reader must return false and show exactly one message.
// It must leave the demo diagnosis and the trend settings as they were, and replace the demo
// device record only as far as the case says.
TEST_F(DemoDataTest, ReaderFailuresShowTheirMessageAndKeepWhatTheyMust)
{
    fillDemo();
    const QString good = save();
    struct Case {
        const char* name;
        QString from, to;          // every from in the good file becomes to; from empty: no file at all
        const char* message;       // part of the one box shown
        bool deviceHandedOver;     // the demo device record was replaced
    };
    // The cases that fail in a diagnosis record have already handed the device record over. The
    // earlier ones fail before that.
    const Case cases[] = {
        {"no file", QString(), QString(), "missing.xml", false},
        {"Ixo root", QStringLiteral("Kyr"), QStringLiteral("Ixo"), "Rahmen 206", false},
        {"unknown type", QStringLiteral("Baugroesse=\"LS4\""), QStringLiteral("Baugroesse=\"LS9\""), "Rahmen 217 LS9", false},
        {"firmware outside", QStringLiteral("SW-Version=\"1.3.1\""), QStringLiteral("SW-Version=\"9.9.9\""),
         "Rahmen 224\r\nLS4Version 9.9.9", false},
        // Values the records cannot hold, each named with its place.
        {"index too large", QStringLiteral("<Ir Idx=\"1\""), QStringLiteral("<Ir Idx=\"300\""),
         "changed.xml: <Ir Idx=\"300\"> line 54 outside 0..255", false},
        {"time value beyond 16 bits", QStringLiteral("<Tr Idx=\"1\" Wert=\"4\""), QStringLiteral("<Tr Idx=\"1\" Wert=\"40000\""),
         "changed.xml: <Tr Wert=\"40000\"> line 58 outside -32768..32767", false},
        {"record number 10", QStringLiteral("<DiagnoseSatz Nr=\"3\""), QStringLiteral("<DiagnoseSatz Nr=\"10\""),
         "changed.xml: <DiagnoseSatz Nr=\"10\"> line 103 outside 0..9", true},
        {"record number -1", QStringLiteral("<DiagnoseSatz Nr=\"3\""), QStringLiteral("<DiagnoseSatz Nr=\"-1\""),
         "changed.xml: <DiagnoseSatz Nr=\"-1\"> line 103 outside 0..9", true},
        {"record index too large", QStringLiteral("<Ii Idx=\"1\" Wert=\"4\""), QStringLiteral("<Ii Idx=\"256\" Wert=\"4\""),
         "changed.xml: <Ii Idx=\"256\"> line 87 outside 0..255", true},
        {"record without a node", QStringLiteral("<Lastwarnung Wert=\"0\"/>\r\n<Ueberlast1 Wert=\"1\"/>"),
         QStringLiteral("<Ueberlast1 Wert=\"1\"/>"), "changed.xml: <DiagnoseSatz> line 65 lacks Alarme/Lastwarnung/@Wert", true},
    };
    // Each pass marks the demo device record "before" and sets the sampling rate to 9, so that any
    // change a failed load makes shows up.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        DeviceDataType before;
        before.strBaugruppe = QStringLiteral("before");
        dl.demo().setDemoDeviceData(before);
        const DiagnoseType diagBefore = dl.demo().DemoDiagnose();
        QString file = path(QStringLiteral("missing.xml"));
        // An empty from writes nothing, so missing.xml is never created.
        if (!c.from.isEmpty()) {
            QString text = good;
            // Without this check a pattern that no longer matches would test the good file and
            // pass for the wrong reason.
            ASSERT_TRUE(text.contains(c.from));
            text.replace(c.from, c.to);
            file = writeUnicode(QStringLiteral("changed.xml"), text);
        }
        control.setiSamplingRate(QStringLiteral("9"));
        EXPECT_FALSE(project::LoadDefaultData(file, demo()));
        ASSERT_EQ(messages.count(), 1);
        EXPECT_TRUE(messages.messages()[0].text.contains(QLatin1String(c.message))) << messages.messages()[0].text.toStdString();
        EXPECT_EQ(dl.demo().DemoDeviceData().strBaugruppe == QLatin1String("before"), !c.deviceHandedOver);
        // Holds in every case, including those where the device record was already replaced.
        EXPECT_EQ(dl.demo().DemoDiagnose(), diagBefore);
        // The trend settings are applied only when the whole file was read.
        EXPECT_EQ(control.iSamplingRate(), 9);
    }
}

// Halves round to the even neighbour: 7.5 gives 8 and 6.5 gives 6, while a whole 2 stays 2.
TEST_F(DemoDataTest, IndicesRoundHalvesToEvenAndOnlyTheDevicesSettingsAreRead)
{
    fillDemo();
    const QString good = save();
    struct Case {
        const char* irIndex;
        uint8_t expected;
    };
    for (const Case& c : {Case{"7.5", 8}, Case{"6.5", 6}, Case{"2", 2}}) {
        SCOPED_TRACE(c.irIndex);
        QString text = good;
        text.replace(QStringLiteral("<Ir Idx=\"1\""), QStringLiteral("<Ir Idx=\"%1\"").arg(QLatin1String(c.irIndex)));
        ASSERT_TRUE(project::LoadDefaultData(writeUnicode(QStringLiteral("ir.xml"), text), demo()));
        EXPECT_EQ(dl.demo().DemoAktParam().Ir, c.expected);
    }

    // Without the earth-fault module the Idn and Tvdn nodes may be missing: their defaults.
    QString text = good;
    text.replace(QStringLiteral("Idn-Modul=\"1\""), QStringLiteral("Idn-Modul=\"0\""));
    for (const char* node : {"<Idn Idx", "<Tvdn Idx", "<IdnEffabs", "<IdnEffrel"}) {
        const int at = text.indexOf(QLatin1String(node));
        // Cuts from the node's start through the CR LF ending its line; the + 2 takes in "\r\n".
        text.remove(at, text.indexOf(QStringLiteral("\r\n"), at) + 2 - at);
    }
    ASSERT_TRUE(project::LoadDefaultData(writeUnicode(QStringLiteral("noidn.xml"), text), demo()));
    // With the module switched off and the nodes gone, the load still succeeds and these defaults
    // are expected.
    EXPECT_EQ(dl.demo().DemoAktParam().Idn, 0);
    EXPECT_EQ(dl.demo().DemoAktParam().Tvdn, 0);
    EXPECT_FLOAT_EQ(dl.demo().DemoAktParamVal().Idn, 0.2f);
    EXPECT_EQ(dl.demo().DemoAktParamVal().Tvdn, 0);
}

TEST_F(DemoDataTest, DiagnosisDatesKeepTheirDayAcrossRegions)
{
    // Written under one region and read under another, a record keeps its day; the file holds
    // the fixed form whatever the region, also for a record kept in an older regional form.
    const QLocale previous;
    // Restores the default locale even when an ASSERT ends the test early, so later tests run
    // under the region they started with.
    const auto restore = qScopeGuard([&] { QLocale::setDefault(previous); });
    struct Case {
        QLocale::Language writer, reader;
        const char* kept;  // the record's date as the data layer holds it
    };
    // The first two cases keep the fixed form. The last two keep the record in the writer's
    // regional form, German day-first or US month-first, and the file must still hold 2026-03-05.
    const Case cases[] = {
        {QLocale::German, QLocale::English, "2026-03-05"},
        {QLocale::English, QLocale::German, "2026-03-05"},
        {QLocale::German, QLocale::English, "05.03.2026"},
        {QLocale::English, QLocale::German, "3/5/2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kept);
        fillDemo();
        DiagnoseType diag = dl.demo().DemoDiagnose();
        diag.Nr[0].Datum = QLatin1String(c.kept);
        dl.demo().setDemoDiagnose(diag);
        // German goes with Germany and anything else with the United States.
        QLocale::setDefault(QLocale(c.writer, c.writer == QLocale::German ? QLocale::Germany : QLocale::UnitedStates));
        const QString text = save();
        EXPECT_TRUE(text.contains(QStringLiteral("<DiagnoseSatz Nr=\"0\" Datum=\"2026-03-05\"")));
        QLocale::setDefault(QLocale(c.reader, c.reader == QLocale::German ? QLocale::Germany : QLocale::UnitedStates));
        ASSERT_TRUE(project::LoadDefaultData(path(QStringLiteral("demo.xml")), demo()));
        EXPECT_EQ(dl.demo().DemoDiagnose().Nr[0].Datum, QStringLiteral("2026-03-05"));
        // The date held after loading must also parse to the same day through vb::CDate.
        EXPECT_EQ(vb::CDate(dl.demo().DemoDiagnose().Nr[0].Datum).date(), QDate(2026, 3, 5));
    }
}

// The demo file and database from the source data folder must load together without any message.
// The device named in the file must be one the database knows, flagged with Demo "1".
TEST_F(DemoDataTest, ShippedDemoFileLoadsWithTheShippedDatabase)
{
    KyrDevInfo shipped;
    shipped.LoadData(QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/KyrDevInfo.xml"));
    dl.setobKyrInfo(&shipped);
    project::DemoDataObjects o = demo();
    o.breaker.devInfo = &shipped;
    ASSERT_TRUE(project::LoadDefaultData(QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/KyrDemo.xml"), o));
    EXPECT_EQ(messages.count(), 0);
    EXPECT_TRUE(shipped.DevExists(dl.demo().DemoDeviceData().strBaugruppe));
    EXPECT_EQ(shipped.GetDevParam(dl.demo().DemoDeviceData().strBaugruppe, QStringLiteral("Demo")), QStringLiteral("1"));
    EXPECT_TRUE(dl.demo().DemoAktDaten().DatenVorhanden);
}

// An empty file name fails at once.
TEST_F(DemoDataTest, NothingIsWrittenWithoutANameOrBeforeABreakerWasPresented)
{
    fillDemo();
    EXPECT_FALSE(project::SaveDefaultData(QString(), demo()));
    const QString first = save();
    // Disconnected before the first poll: the data layer presents no breaker, the file stays.
    dl.setDeviceData(DeviceDataType{});
    EXPECT_FALSE(project::SaveDefaultData(path(QStringLiteral("demo.xml")), demo()));
    EXPECT_EQ(unicodeText(path(QStringLiteral("demo.xml"))), first);
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(DemoDataTest, ReadingFallsBackToTheProgramFolder)
{
    // The guard resets the write folder so that later tests read from the program folder again.
    project::setDemoDataWriteFolder(path(QStringLiteral("user")));
    const auto restore = qScopeGuard([] { project::setDemoDataWriteFolder(QString()); });
    // Until the write folder holds the file, the program folder's path is returned.
    EXPECT_EQ(project::DemoDataReadFile(QStringLiteral("/prog"), QStringLiteral("KyrDemo.xml")), QStringLiteral("/prog/KyrDemo.xml"));
    fillDemo();
    ASSERT_TRUE(project::SaveDefaultData(path(QStringLiteral("user/KyrDemo.xml")), demo()));
    EXPECT_EQ(project::DemoDataReadFile(QStringLiteral("/prog"), QStringLiteral("KyrDemo.xml")), path(QStringLiteral("user/KyrDemo.xml")));
}

// A full disk at disconnect: the demo data written last stay byte for byte and the box names the
// file and the cause.
TEST_F(DemoDataTest, FullDiskKeepsTheLastDemoDataAndNamesTheCause)
{
    // Skips the test on systems where a full file system cannot be set up.
    testsupport::FullFileSystem fs;
    if (!fs.skipReason().isEmpty())
        GTEST_SKIP() << fs.skipReason().toStdString();
    fillDemo();
    const QString p = fs.path(QStringLiteral("KyrDemo.xml"));
    ASSERT_TRUE(project::SaveDefaultData(p, demo()));
    const QByteArray old = fs.bytes(p);
    fs.fill();
    messages.clear();
    EXPECT_FALSE(project::SaveDefaultData(p, demo()));
    EXPECT_EQ(fs.bytes(p), old);
    // The failed save leaves no extra entry beside the kept file and the filler.
    EXPECT_EQ(fs.entries(), (QStringList{QStringLiteral("KyrDemo.xml"), QStringLiteral("filler")}));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].title, QStringLiteral("Rahmen 9411"));
    // The text is four lines joined by CR LF. The file's path is the second line.
    EXPECT_EQ(messages.messages()[0].text, QStringLiteral("Rahmen 9400\r\n") + p + QStringLiteral("\r\nRahmen 9401\r\nRahmen 9406"));
}

// Keeps only what follows the last '/' or '\\'. A trailing separator, "..", or an empty name gives
// an empty result.
TEST(DemoDataFileName, OnlyTheLastPartOfTheConfiguredName)
{
    const std::pair<const char*, const char*> cases[] = {
        {"KyrDemo.xml", "KyrDemo.xml"},       {"../../../.bashrc", ".bashrc"}, {"sub/deeper/IxoDemo.xml", "IxoDemo.xml"},
        {"..\\..\\evil.xml", "evil.xml"},     {"/etc/passwd", "passwd"},     {"folder/", ""},
        {"..", ""},                           {"", ""},
    };
    for (const auto& [configured, expected] : cases)
        EXPECT_EQ(project::DemoDataFileName(QString::fromUtf8(configured)), QString::fromUtf8(expected)) << configured;
}

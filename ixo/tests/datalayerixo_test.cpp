// The Ixo data layer end to end: CDataLayerIxo with its own link on the slave end of a
// pseudo-terminal, the simulated Ixo device (or its bootloader) on the master end, driven by the
// event loop. Every event of the data layer is written into one log, in order.

#include "ixo/datalayerixo.h"

#include "fakeixodb.h"
#include "interfaces/textlookup.h"
#include "ixo/comixo.h"
#include "platform/vb.h"
#include "testsupport/eventloop.h"
#include "testsupport/messagerecorder.h"
#include "testsupport/numberedtexts.h"
#include "testsupport/simixo.h"
#include "testsupport/simixoboot.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

using testsupport::SimIxo;
using testsupport::waitUntil;

namespace {

// Unknown state values are logged as their number rather than folded into one of the named states.
QString stateName(LinkState s)
{
    switch (s) {
    case Offline: return QStringLiteral("Offline");
    case TryConnect: return QStringLiteral("TryConnect");
    case Online: return QStringLiteral("Online");
    case ComError: return QStringLiteral("ComError");
    default: return QString::number(int(s));
    }
}

// Records every event of a data layer as one line each.
struct EventLog {
    // One entry per event, in the order emitted; there are no times, since these tests run on the
    // real event loop.
    QStringList lines;

    // The lambdas have no context object, so they stay connected as long as dl lives and write
    // into this log.
    void attach(CDataLayerIxo& dl)
    {
        QObject::connect(&dl, &IIxoDataLayer::OnDataReceived, [this] { lines << "data"; });
        QObject::connect(&dl, &IIxoDataLayer::OnLinkState, [this](LinkState s) { lines << stateName(s); });
        QObject::connect(&dl, &IIxoDataLayer::OnLoadData, [this] { lines << "load"; });
        QObject::connect(&dl, &IIxoDataLayer::TextToMonitor, [this](const QString& t) { lines << "text " + t; });
        QObject::connect(&dl, &CDataLayerIxo::OnFWDownloadReady,
                         [this](FWUpdateMode m) { lines << (m == FW_Update ? "ready update" : "ready delete"); });
        QObject::connect(&dl, &CDataLayerIxo::OnFWVersReceived, [this] { lines << "version"; });
        QObject::connect(&dl, &CDataLayerIxo::OnFWUpdateSkipped, [this] { lines << "skipped"; });
    }
    // How many entries equal the given text exactly.
    int count(const QString& line) const { return int(lines.count(line)); }
};

// Every test starts with a device of firmware 88 and the full record device() writes; tests that
// need a bootloader or another path set it themselves.
class IxoDataLayer : public ::testing::Test {
protected:
    testsupport::MessageRecorder boxes;
    testsupport::NumberedTexts texts;
    FakeIxoDb db;
    SimIxo sim;
    CDataLayerIxo dl;
    EventLog log;

    void SetUp() override
    {
        dl.setobKyrResText(&texts);
        dl.setobKyrInfo(&db);
        dl.setDevicePath(sim.devicePath());
        log.attach(dl);
        device(88);
    }
    void TearDown() override { dl.setobKyrResText(nullptr); }

    // A device of this firmware version with a full record.
    void device(quint8 version)
    {
        // Hardware 2 and this firmware version, the values an upload returns as HWVersion and
        // SWVersion.
        sim.setVersions(2, version);
        // Rows 0-11 are the twelve rows the layout of version 88 uses; row 2 begins 0x04, 0xD2,
        // which a full upload shows as Passwort 1234, and the 5 at the start of row 3 becomes IR
        // 5.
        sim.setRow(0, {2, version, 1, 0});
        sim.setRow(1, {3, 1, 0, 0});
        sim.setRow(2, {0x04, 0xD2, 1, 0});
        sim.setRow(3, {5, 6, 7, 8});
        sim.setRow(4, {9, 10, 11, 1});
        sim.setRow(5, {0, 20, 1, 0});
        sim.setRow(6, {0, 0, 30, 45});
        sim.setRow(7, {11, 25, 3, 26});
        sim.setRow(8, {0, 0x12, 0x34, 0x56});
        sim.setRow(9, {41, 2, 3, 4});
        sim.setRow(10, {5, 6, 1, 2});
        sim.setRow(11, {3, 4, 5, 6});
    }

    // Waits until the operation has ended: the link idle and the last state not a transient one.
    void finish()
    {
        // The condition waits for the link to be closed and a final state logged; the 30 ms spin
        // lets events that follow that state arrive, and showQueued then shows the boxes raised
        // during the run, which the recorder only sees after it.
        ASSERT_TRUE(waitUntil(
            [&] {
                return !dl.link().verbindung() && !dl.link().portOpen() && !log.lines.isEmpty()
                       && (log.lines.last() != "TryConnect" && log.lines.last() != "Online");
            },
            3 * testsupport::kWaitLimitMs));
        testsupport::spin(30);
        MessageService::showQueued();
    }

    // The record downloads use: IR 12 is what the write leaves in byte 0 of row 3, and Passwort 77
    // fits the two bytes that 70000 overflows.
    Ixo_ParameterType record() const
    {
        Ixo_ParameterType p;
        p.HWVersion = 2;
        p.ProfibusProfil = 4;
        p.Passwort = 77;
        p.IR = 12;
        p.TSD = 3;
        p.Umschaltzeit = 40;
        p.Motorfunktion = 99;
        p.Ausgangbedingung = {1, 2, 3, 4, 5, 6};
        p.Zeile = {6, 5, 4, 3, 2, 1};
        p.Seriennr_Start = 654321;
        p.Jahr = 26, p.Monat = 6, p.Tag = 1, p.Stunden = 12, p.Minuten = 0, p.Sekunden = 0;
        return p;
    }

    // The texts of the recorded boxes, in the order shown.
    QStringList boxTexts() const
    {
        QStringList t;
        for (const auto& m : boxes.messages())
            t << m.text;
        return t;
    }
};

} // namespace

TEST_F(IxoDataLayer, UploadFillsTheDeviceRecordAndTheLanguageNames)
{
    // Turns on DebugPrint, whose first trace must be the upload's start.
    dl.setDebugMessage(true);
    QStringList traces;
    QObject listening;  // ends with this test, before what its handler reaches
    QObject::connect(&dl, &CDataLayerIxo::DebugPrint, &listening, [&](const QString& t) { traces << t; });
    dl.Upload_Data();
    finish();
    EXPECT_EQ(log.lines, (QStringList{"TryConnect", "Online", "data", "Offline"}));
    // The operation stays recorded after the upload has ended.
    EXPECT_EQ(dl.iOperation(), CDataLayerIxo::OpUpload);
    const Ixo_ParameterType a = dl.AktIxoParam();
    EXPECT_EQ(a.SWVersion, 88);
    EXPECT_EQ(a.HWVersion, 2);
    EXPECT_EQ(a.IR, 5);
    EXPECT_EQ(dl.SWVersion(), 88);
    EXPECT_EQ(traces.value(0), QStringLiteral("Starte Datenupload"));
    // Version 88 names five languages and leaves the sixth empty.
    EXPECT_EQ(dl.Sprache(0), QStringLiteral("SprachenIxo 1"));
    EXPECT_EQ(dl.Sprache(4), QStringLiteral("SprachenIxo 5"));
    EXPECT_EQ(dl.Sprache(5), QString());
    EXPECT_EQ(boxes.count(), 0);
}

// The device ends the cycle with '?' before every row of its record arrived with a good check:
// no record is taken over and the box says the device ended the transfer early. The record of a
// firmware version is the rows its layout uses: 0-8 before 1.1, 0-14 on 1.1, 0-11 from 1.2 on.
TEST_F(IxoDataLayer, AnUploadTheDeviceEndsEarlyTakesNothingOver)
{
    // rows is how many rows the device sends before '?'; whole marks the counts that reach the
    // full record, 12, 15 and 9 rows for versions 88, 75 and 70, while one row fewer, or none,
    // must leave the shown record as it was.
    const struct {
        quint8 version;
        int rows;
        bool whole;
    } cases[] = {
        {88, 1, false}, {88, 5, false}, {88, 11, false}, {88, 12, true}, {75, 14, false},
        {75, 15, true}, {70, 8, false}, {70, 9, true},   {88, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << int(c.version) << ", " << c.rows << " rows");
        device(c.version);
        sim.setCycleRows(c.rows);
        // A shown record with values the device does not hold, so a record taken over in part or
        // in whole would be seen.
        Ixo_ParameterType shown = dl.AktIxoParam();
        shown.SWVersion = 88;
        shown.IR = 3;
        shown.Passwort = 4321;
        shown.Seriennr_Start = 99;
        dl.setAktIxoParam(shown);
        // The fixture is not remade per case, so log and boxes are cleared by hand.
        log.lines.clear();
        boxes.clear();
        dl.Upload_Data();
        finish();
        if (c.whole) {
            EXPECT_EQ(log.lines, (QStringList{"TryConnect", "Online", "data", "Offline"}));
            EXPECT_EQ(dl.AktIxoParam().IR, 5);
            EXPECT_EQ(dl.AktIxoParam().Passwort, 1234);
            EXPECT_EQ(boxes.count(), 0) << boxTexts().join(QLatin1Char('|')).toStdString();
        } else {
            EXPECT_EQ(log.lines, (QStringList{"TryConnect", "Online", "Offline"}));
            EXPECT_TRUE(dl.AktIxoParam() == shown);
            EXPECT_EQ(boxTexts(), QStringList{"DataLayerIxo 10100"});
            // Masking with 0xF0 keeps the icon group of the box style.
            EXPECT_EQ(boxes.messages().value(0).style & 0xF0, vb::vbCritical);
        }
    }

    // The version read of a download needs row 0: without it nothing is written.
    sim.setCycleRows(0);
    boxes.clear();
    log.lines.clear();
    dl.setNewIxoParam(record());
    dl.Download_Data();
    finish();
    // The handshake count runs on through the nine uploads above, one exchange each, so 10 means
    // the download made only its version read and took nothing over.
    EXPECT_EQ(sim.takeOvers(), 0);
    EXPECT_EQ(sim.handshakes(), 10);
    EXPECT_FALSE(dl.bFWVersionKnown());
    EXPECT_EQ(boxTexts(), QStringList{"DataLayerIxo 10100"});
}

TEST_F(IxoDataLayer, LanguageNamesFollowTheDeviceVersion)
{
    const struct {
        quint8 version;
        QStringList names;
    } cases[] = {
        {72, {"1", "2", "3", "4", "5", "6"}},
        {85, {"1", "2", "3", "4", "5", ""}},
        {86, {"1", "2", "4", "5", "", ""}},
        {87, {"", "", "", "", "", ""}},
        {88, {"1", "2", "3", "4", "5", ""}},
        {89, {"1", "2", "4", "5", "", ""}},
        {71, {"", "", "", "", "", ""}},
    };
    // Names are compared with their "SprachenIxo " prefix removed, so each entry is the language's
    // number and an empty entry means no language in that place; versions 87 and 71 name none.
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.version));
        device(c.version);
        log.lines.clear();
        dl.Upload_Data();
        finish();
        ASSERT_EQ(log.count("data"), 1);
        QStringList names;
        for (int i = 0; i < 6; ++i)
            names << dl.Sprache(i).remove(QStringLiteral("SprachenIxo "));
        EXPECT_EQ(names, c.names);
    }
}

TEST_F(IxoDataLayer, DownloadReadsTheVersionFirstThenWritesAndVerifies)
{
    Ixo_ParameterType p = record();
    p.SWVersion = 0; // the device's version replaces it
    dl.setNewIxoParam(p);
    dl.Download_Data();
    finish();
    // Two exchanges: the version read, then write, take-over and read-back.
    EXPECT_EQ(sim.handshakes(), 2);
    EXPECT_EQ(sim.takeOvers(), 1);
    // The first TryConnect, Online, Offline is the version read, the second the write, take-over
    // and read-back that ends in data.
    EXPECT_EQ(log.lines, (QStringList{"TryConnect", "Online", "Offline", "TryConnect", "Online", "data", "Offline"}));
    EXPECT_TRUE(dl.Download_ok()) << dl.strFehlerListe().toStdString();
    EXPECT_EQ(dl.NewIxoParam().SWVersion, 88);
    EXPECT_EQ(dl.AktIxoParam().IR, 12);
    EXPECT_EQ(sim.row(3)[0], 12);
    // The version read inside a download is not kept as known once the download ends, so the next
    // download reads it again.
    EXPECT_FALSE(dl.bFWVersionKnown());

    // After a version read of its own the next download makes one exchange only.
    dl.Upload_FWVersion();
    finish();
    EXPECT_EQ(log.count("version"), 1);
    EXPECT_TRUE(dl.bFWVersionKnown());
    const int before = sim.handshakes();
    log.lines.clear();
    dl.Download_Data();
    finish();
    // One more handshake only: the known version spares the version read.
    EXPECT_EQ(sim.handshakes(), before + 1);
    EXPECT_EQ(log.lines, (QStringList{"TryConnect", "Online", "data", "Offline"}));
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(IxoDataLayer, AReadBackThatNeverMatchesEndsInTheFailureBox)
{
    dl.setNewIxoParam(record());
    sim.wrongReadBack(5, 3, 1, 14); // IR read back as 14 on all five passes
    dl.Download_Data();
    finish();
    EXPECT_FALSE(dl.Download_ok());
    // Each of the five passes reports its read-back as data.
    EXPECT_EQ(log.count("data"), 5);
    // The link's failure text never reaches the monitor: it becomes the box that says the device
    // took the rows over and reads back other values, with the mismatch.
    for (const QString& line : log.lines)
        EXPECT_FALSE(line.startsWith("text")) << line.toStdString();
    // The box joins the data layer's text 10604 and the mismatch line, which holds the written 12
    // and the read-back 14.
    EXPECT_EQ(boxTexts(), QStringList{"DataLayerIxo 10604\r\nKyrIxoControl 180: Soll: 12<> Ist: 14"});
    EXPECT_EQ(boxes.messages().value(0).title, QStringLiteral("Kyr-Uvo-Soft"));
    EXPECT_EQ(boxes.messages().value(0).style & 0xF0, vb::vbCritical);
}

TEST_F(IxoDataLayer, AVersionOutsideTheDatabaseRangeIsNeverWritten)
{
    db.minVersion = QStringLiteral("1.4.0"); // the device has 1.3.0
    dl.setNewIxoParam(record());
    dl.Download_Data();
    finish();
    EXPECT_EQ(sim.takeOvers(), 0);
    EXPECT_EQ(sim.handshakes(), 1); // the version read only
    // The second Offline comes with the refusal after the version read's own Offline, and no
    // take-over follows.
    EXPECT_EQ(log.lines, (QStringList{"TryConnect", "Online", "Offline", "Offline"}));
    EXPECT_EQ(boxTexts(), QStringList{"DataLayerIxo 34"});
    EXPECT_TRUE(dl.bFWVersionKnown());

    // Still known: the next download goes straight to the check and is refused again.
    boxes.clear();
    log.lines.clear();
    dl.Download_Data();
    // Nothing goes over the link, so there is no finish(); showQueued alone brings out the box.
    MessageService::showQueued();
    EXPECT_EQ(sim.handshakes(), 1);
    EXPECT_EQ(log.lines, QStringList{"Offline"});
    EXPECT_EQ(boxTexts(), QStringList{"DataLayerIxo 34"});
}

TEST_F(IxoDataLayer, ARecordThatCannotBeWrittenIntoTheRowsIsNotSent)
{
    Ixo_ParameterType p = record();
    p.Passwort = 70000; // does not fit its two bytes
    dl.setNewIxoParam(p);
    dl.Download_Data();
    finish();
    // Only the version read reached the device; rows half filled never go out.
    EXPECT_EQ(sim.handshakes(), 1);
    EXPECT_EQ(sim.takeOvers(), 0);
    EXPECT_EQ(log.lines, (QStringList{"TryConnect", "Online", "Offline", "Offline"}));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.messages()[0].title, QStringLiteral("LadeNeueIxoParameter"));
    EXPECT_FALSE(dl.Download_ok());
}

TEST_F(IxoDataLayer, TheRefusalNamesTheVersion)
{
    // Every lookup gives the same text, so the box shows "xxx" replaced by the version, 88 shown
    // as "1.3.0".
    struct VersionText : ITextLookup {
        QString GetResourceText(const QString&, int) override { return QStringLiteral("version xxx refused"); }
    } versionText;
    dl.setobKyrResText(&versionText);
    db.minVersion = QStringLiteral("1.4.0");
    Ixo_ParameterType p = record();
    p.SWVersion = 88;
    dl.setNewIxoParam(p);
    // Version set and marked known, so the check runs at once without the link and showQueued is
    // enough to see the box.
    dl.setSWVersion(88);
    dl.rowMaps().bFWVersionKnown = true;
    dl.Download_Data();
    MessageService::showQueued();
    EXPECT_EQ(boxTexts(), QStringList{"version 1.3.0 refused"});
}

TEST_F(IxoDataLayer, ATakeOverTheDeviceKeepsRefusingEndsAsAFailure)
{
    // The device refuses the take-over the given number of times; with 1 << 30 the test expects no
    // take-over at all.
    sim.refuseTakeOver(1 << 30);
    dl.setNewIxoParam(record());
    dl.Download_Data();
    finish();
    EXPECT_FALSE(dl.Download_ok());
    EXPECT_EQ(sim.takeOvers(), 0);
    EXPECT_EQ(log.count("data"), 0);
    EXPECT_EQ(log.lines.last(), QStringLiteral("Offline"));
    // Not confirmed: the box says so, whatever an earlier verification listed.
    EXPECT_EQ(boxTexts(), QStringList{"DataLayerIxo 10607"});
}

TEST_F(IxoDataLayer, ASilentDeviceEndsInComError)
{
    // The device answers nothing; the upload must end in exactly one ComError and no data.
    sim.setSilent(true);
    dl.Upload_Data();
    finish();
    EXPECT_EQ(log.lines.last(), QStringLiteral("ComError"));
    EXPECT_EQ(log.count("ComError"), 1);
    EXPECT_EQ(log.count("data"), 0);
}

TEST_F(IxoDataLayer, DeleteReportsItsTextsAndTheEnd)
{
    dl.rowMaps().bFWVersionKnown = true;
    dl.Firmware_Update(FW_Delete, QString());
    // Cleared within the call, before any event of the delete.
    EXPECT_FALSE(dl.bFWVersionKnown());
    // Waiting for the end event first makes sure the texts that follow Offline have arrived before
    // finish() checks the link.
    ASSERT_TRUE(waitUntil([&] { return log.count("ready delete") == 1; }));
    finish();
    EXPECT_TRUE(sim.firmwareDeleted());
    EXPECT_EQ(log.lines, (QStringList{"text DataLayerIxo 14", "TryConnect", "Online", "Offline", "text DataLayerIxo 15",
                                      "text DataLayerIxo 16", "ready delete"}));
    EXPECT_EQ(dl.iOperation(), CDataLayerIxo::OpFirmwareDelete);
}

TEST_F(IxoDataLayer, OtherFirmwareModesDoNothing)
{
    // Mode 7 is neither update nor delete: nothing is logged and no operation recorded; the 50 ms
    // spin gives any queued event time to show.
    dl.Firmware_Update(FWUpdateMode(7), QStringLiteral("x.hex"));
    testsupport::spin(50);
    EXPECT_TRUE(log.lines.isEmpty());
    EXPECT_EQ(dl.iOperation(), CDataLayerIxo::OpNone);
}

// ---------------------------------------------------------------------------------------------
// Firmware update against the simulated bootloader

TEST_F(IxoDataLayer, FirmwareUpdateTakenSkippedOrRejected)
{
    // The firmware file's content; the third case uses a first line that differs from it only in
    // its final check byte.
    const QByteArray kImage = ":10000000000102030405060708090A0B0C0D0E0F78\n:0400100010111213A6\n:00000001FF\n";
    struct Case {
        const char* file;
        QByteArray content;
        // Passed to the bootloader's setVariant; the variant case expects the image skipped and no
        // image check.
        bool variant;
        QString end; // the one end event, or "" for none
    };
    const Case cases[] = {
        {"ixo_111_fw.hex", kImage, false, "ready update"},
        {"ixo_110_fw.hex", kImage, true, "skipped"},
        // A record with a wrong check byte: nothing is flashed and nothing reports success.
        {"ixo_111_fw.hex", ":10000000000102030405060708090A0B0C0D0E0F79\n:00000001FF\n", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + std::string(c.content.left(44)));
        // A fresh bootloader per case, with the data layer pointed at it.
        testsupport::SimIxoBootloader boot;
        boot.setVariant(c.variant);
        dl.setDevicePath(boot.devicePath());
        // The firmware file lives in a temporary directory that is removed at the end of each
        // case.
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        log.lines.clear();
        boxes.clear();
        dl.Firmware_Update(FW_Update, path);
        // File name and operation are set within the call, before the event loop runs.
        EXPECT_EQ(dl.FirmwareFile(), path);
        EXPECT_EQ(dl.iOperation(), CDataLayerIxo::OpFirmwareUpdate);
        finish();
        EXPECT_EQ(log.lines.value(0), QStringLiteral("text DataLayerIxo 13"));
        // At most one end, and a skipped image is never reported as an update.
        EXPECT_EQ(log.count("ready update") + log.count("skipped"), c.end.isEmpty() ? 0 : 1);
        if (!c.end.isEmpty()) {
            EXPECT_EQ(log.count(c.end), 1);
            // A taken image was checked once, a skipped one never.
            EXPECT_EQ(boot.imageChecks(), !c.variant);
        } else {
            // Bad record: no record reached the bootloader, the run ends Offline and a box holds
            // the data layer's text 11.
            EXPECT_TRUE(boot.records().isEmpty());
            EXPECT_EQ(log.lines.last(), QStringLiteral("Offline"));
            EXPECT_TRUE(boxTexts().join('|').contains(QStringLiteral("DataLayerIxo 11"))) << boxTexts().join('|').toStdString();
        }
    }
}

TEST_F(IxoDataLayer, ACancelledUpdateEndsOffline)
{
    testsupport::SimIxoBootloader boot;
    dl.setDevicePath(boot.devicePath());
    boxes.answer(vb::vbCancel);
    dl.Firmware_Update(FW_Update, QStringLiteral("/nonexistent/ixo.hex"));
    // Cancel ends the update within the call, so the log is complete without finish(), and no
    // record reaches the bootloader.
    EXPECT_EQ(log.lines, (QStringList{"text DataLayerIxo 13", "TryConnect", "text ", "Offline"}));
    EXPECT_TRUE(boot.records().isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Members without a device

TEST(IxoDataLayerMembers, VersionTexts)
{
    testsupport::MessageRecorder boxes;
    CDataLayerIxo dl;
    // 88 and "1.3.0" convert both ways; an empty text gives 0 without a box.
    EXPECT_EQ(dl.FWStringToByte(QStringLiteral("1.3.0")), 88);
    EXPECT_EQ(dl.FWStringToByte(QString()), 0);
    EXPECT_EQ(dl.FWByteToString(88), QStringLiteral("1.3.0"));
    EXPECT_EQ(dl.FWByteToFormatedString(88), QStringLiteral("001.003.000"));
    EXPECT_EQ(boxes.count(), 0);
    const struct {
        const char* text;
        int error;
    } bad[] = {{"1.3", vb::ErrInvalidProcedureCall}, {"4.0.0", vb::ErrOverflow}};
    for (const auto& c : bad) {
        SCOPED_TRACE(c.text);
        boxes.clear();
        EXPECT_EQ(dl.FWStringToByte(QLatin1String(c.text)), 0);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.messages()[0].title, QStringLiteral("FWStringToByte"));
        EXPECT_TRUE(boxes.messages()[0].text.startsWith(QStringLiteral("Error(%1)").arg(c.error)))
            << boxes.messages()[0].text.toStdString();
    }
}

TEST(IxoDataLayerMembers, IndicesOutsideZeroToFiveFailWithError9)
{
    CDataLayerIxo dl;
    // Returns the VbError number a call throws, or 0 when it throws nothing.
    auto error = [](auto&& f) {
        try {
            f();
        } catch (const vb::VbError& e) {
            return e.number();
        }
        return 0;
    };
    for (int i : {-1, 6}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(error([&] { dl.Sprache(i); }), vb::ErrSubscriptOutOfRange);
        EXPECT_EQ(error([&] { dl.IxoInputs(i); }), vb::ErrSubscriptOutOfRange);
        EXPECT_EQ(error([&] { dl.setIxoOutputs(i, QStringLiteral("x")); }), vb::ErrSubscriptOutOfRange);
    }
    // VersionsInfo refuses index 0 as well.
    EXPECT_EQ(error([&] { dl.VersionsInfo(0); }), vb::ErrSubscriptOutOfRange);
    EXPECT_EQ(error([&] { dl.setVersionsInfo(0, VERSIONSINFOType{}); }), vb::ErrSubscriptOutOfRange);
    dl.setIxoInputs(5, QStringLiteral("Start"));
    dl.setIxoOutputs(0, QStringLiteral("Fault"));
    EXPECT_EQ(dl.IxoInputs(5), QStringLiteral("Start"));
    EXPECT_EQ(dl.IxoOutputs(0), QStringLiteral("Fault"));
    EXPECT_EQ(dl.IxoInputs(0), QString());
    // These two return an empty text for the index given instead of throwing.
    EXPECT_EQ(dl.Defaultanzeige(3), QString());
    EXPECT_EQ(dl.Ausgangsbedingung(200), QString());
}

TEST(IxoDataLayerMembers, LanguageNumberReloadsTheNamesAndIsShared)
{
    CDataLayerIxo dl;
    CDataLayerIxo other;
    // The text object is shared by all data layers, so it is set through other and read through
    // the static getter; without it the language cannot be set.
    EXPECT_THROW(dl.setiLanguage(1), vb::VbError); // no text object yet
    testsupport::NumberedTexts texts;
    other.setobKyrResText(&texts);
    EXPECT_EQ(CDataLayerIxo::obKyrResText(), &texts);
    // Setting the language reloads the six language names from the texts.
    dl.setiLanguage(1031);
    EXPECT_EQ(CDataLayerIxo::iLanguage(), 1031);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(dl.Sprache(i), QStringLiteral("SprachenIxo %1").arg(i + 1));
    other.setAnimationFile(QStringLiteral("fw.avi"));
    EXPECT_EQ(CDataLayerIxo::AnimationFile(), QStringLiteral("fw.avi"));
    // Clears the shared values again so later tests do not see them.
    dl.setobKyrResText(nullptr);
    dl.setAnimationFile(QString());
}

TEST(IxoDataLayerMembers, LoadDataResetAndStoredRecords)
{
    CDataLayerIxo dl;
    EventLog log;
    log.attach(dl);
    // LoadData reports load and ResetComError reports Offline.
    dl.LoadData();
    dl.ResetComError();
    EXPECT_EQ(log.lines, (QStringList{"load", "Offline"}));
    CommentTypeIxo c;
    c.Autor = QStringLiteral("Commissioning");
    dl.setComments(c);
    EXPECT_EQ(dl.Comments(), c);
    IxoDeviceDataType d;
    d.Seriennummer = 4711;
    dl.setDeviceData(d);
    EXPECT_EQ(dl.DeviceData(), d);
    Ixo_ParameterType p;
    p.IR = 9;
    p.Stunden = 7;
    // InitIxoParameter resets IR to its default but leaves Stunden as it was.
    dl.InitIxoParameter(p);
    EXPECT_EQ(p.IR, Ixo_ParameterType{}.IR);
    EXPECT_EQ(p.Stunden, 7);
    // Projects see the same object.
    IIxoProjectData& project = dl;
    project.setAktIxoParam(p);
    EXPECT_EQ(dl.AktIxoParam(), p);
    // The port number defaults to 1 and is passed on to the link.
    EXPECT_EQ(dl.iPortNr(), 1);
    dl.setiPortNr(3);
    EXPECT_EQ(dl.link().iPortNr(), 3);
}

// The data layer against the simulated trip unit over a pseudo-terminal, with the real device
// database on a small catalogue: identification, live data, diagnosis pages, the refusal of
// unknown devices and unsupported firmware, and the trip command.

#include "datalayerfixture.h"

#include "device_db/kyrdevinfo.h"
#include "testsupport/eventloop.h"
#include "testsupport/messagerecorder.h"
#include "testsupport/simtripunit.h"

#include <QSignalSpy>
#include <QStringList>
#include <QTimer>
#include <gtest/gtest.h>

using namespace selvanetest;
using testsupport::SimTripUnit;

namespace {

// Section "DataLayer" texts "DL<n>", with the firmware text carrying its placeholder twice.
class Texts : public FakeTexts {
public:
    QString GetResourceText(const QString& objectName, int number) override
    {
        if (objectName == QLatin1String("DataLayer") && number == 36)
            return QStringLiteral("Firmware xxx is not supported (xxx)");
        return FakeTexts::GetResourceText(objectName, number);
    }
};

const QString kQK2 = QStringLiteral("QK2 160A-QK");
const QString kQP3 = QStringLiteral("QP3 400A-4-QP EF");

struct TripUnitEvaluationTest : ::testing::Test {
    KyrDevInfo db;
    Texts texts;
    testsupport::MessageRecorder boxes;
    SimTripUnit sim;
    DataLayerProbe dl;
    QTimer poll;
    int tick = 0;
    QList<LinkState> states;
    QStringList messages;
    int initPages = 0;
    int dataChanged = 0;

    TripUnitEvaluationTest()
    {
        db.LoadData(QStringLiteral(KESTAVO_TEST_DATA_DIR "/identification_devices.xml"));
        dl.setDebugmessage(false);
        dl.setobKyrInfo(&db);
        dl.setobKyrResText(&texts);
        dl.setiLanguage(1);
        dl.setStartwert(32);
        QObject::connect(&dl, &CDataLayer::OnLinkState, [this](LinkState s) { states << s; });
        QObject::connect(&dl, &CDataLayer::Message, [this](const QString& m) { messages << m; });
        QObject::connect(&dl, &CDataLayer::InitPages, [this] { ++initPages; });
        QObject::connect(&dl, &CDataLayer::OnDataChanged, [this](bool) { ++dataChanged; });

        // The host's poll: every tick NewData; every second tick (every fourth in diagnosis mode)
        // the clock and the send pages.
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [this] {
            dl.NewData();
            const int every = dl.Mode() == Datamode ? 2 : 4;
            if (++tick % every == 0) {
                dl.SetSendedaten(static_cast<int16_t>(QTime::currentTime().second()));
                dl.AktualisiereSendedaten();
            }
        });
    }
    ~TripUnitEvaluationTest() override
    {
        poll.stop();
        dl.Unlink();
    }

    // The worked example: block 14 = 01 02 03 02, block 15 = 08 49 00 00.
    void presentFrame2ThreePole()
    {
        sim.setIdentification(66051, 0x02, 0x08, 0x49, 0x00, 0x00);
        sim.setSettings({8, 1, 2, 3, 4, 0, 0, 1});
        sim.setCurrents(50, 52, 48, 0, 7);
        sim.setSwitches({9, 2, 3, 4, 5, 6, 7, 3});
        sim.setBlock(5, {0xF0, 0xFF, 0xFB, 0x7F});
        sim.setBlock(6, {0x90, 0x01, 0x91, 0x01});
        sim.setBlock(7, {0x92, 0x01, 0xE6, 0x00});
        sim.setBlock(8, {0xE7, 0x00, 0xFF, 0xFF});
        sim.setClock(2026, 12, 13, 7, 5, 9);
        sim.setAlarmStatus(0x03);
        sim.setStatusBytes({0x1B, 0x04, 0x55, 0x66});
    }

    void presentFrame3EarthFault()
    {
        sim.setIdentification(0xABCDEF, 0x05, 0x53, 0x51, 0x12, 0x4A);
        sim.setSettings({12, 0, 0, 0, 0, 2, 0, 0});
        sim.setCurrents(100, 0, 0, 20, 30);
    }

    void link()
    {
        sim.start();
        dl.pCommunication()->setDevicePath(sim.devicePath());
        dl.Link();
        poll.start();
    }

    bool waitFor(const std::function<bool()>& cond, int ms = 60000) { return testsupport::waitUntil(cond, ms); }
};

// Diagnosis data of page p: record 2p in blocks 0-4, record 2p + 1 in blocks 5-9, switching
// cycles in block 10. The second record of page 4 is empty (year 255).
void presentDiagnosisPages(SimTripUnit& sim)
{
    for (int p = 0; p <= 4; ++p) {
        const quint8 q = quint8(p);
        sim.setDiagnosisBlock(p, 0, {quint8(20 + p), quint8(p + 1), quint8(10 + p), quint8(p + 1)});
        sim.setDiagnosisBlock(p, 1, {quint8(2 * p), quint8(3 * p), quint8(1 << p), q});
        sim.setDiagnosisBlock(p, 2, {q, 0, 0, 0});
        sim.setDiagnosisBlock(p, 3, {q, q, q, q});
        sim.setDiagnosisBlock(p, 4, {q, 1, 2, 3});
        sim.setDiagnosisBlock(p, 5, {quint8(p == 4 ? 255 : 30 + p), 6, 7, 8});
        sim.setDiagnosisBlock(p, 6, {9, 10, 0x04, 0});
        sim.setDiagnosisBlock(p, 7, {0, 0x01, 0, 0});
        sim.setDiagnosisBlock(p, 8, {quint8(p + 1), 0, 0, 0});
        sim.setDiagnosisBlock(p, 9, {0, 0, 0, 2});
        sim.setDiagnosisBlock(p, 10, {quint8(40 + p), 0, 0, 0});
    }
}

} // namespace

TEST_F(TripUnitEvaluationTest, AThreePoleFrame2BreakerIsIdentifiedAndItsLiveDataDecoded)
{
    presentFrame2ThreePole();
    link();
    ASSERT_TRUE(waitFor([&] { return dl.AktDaten().DatenVorhanden && dl.DeviceData().strBaugruppe == kQK2; }))
        << dl.DeviceData().strBaugruppe.toStdString() << " | " << messages.join(" | ").toStdString();
    EXPECT_EQ(states, (QList<LinkState>{TryConnect, Online}));
    EXPECT_TRUE(dl.m_bIdentificationData());

    const DeviceDataType dev = dl.DeviceData();
    EXPECT_EQ(dev.Seriennummer, 66051);
    EXPECT_EQ(dev.VersionLS_SW, "1.1.1");
    EXPECT_EQ(dev.VersionModul_HW, "0");
    EXPECT_EQ(dev.ModulTyp, "0");
    EXPECT_EQ(dev.VersionModul_SW, "0.0.0");
    EXPECT_EQ(dev.Baugroesse, BG2);
    EXPECT_EQ(dev.Iu, 160);
    EXPECT_EQ(dev.strGeraetetyp, "2");
    EXPECT_EQ(dev.strGeraet, "IEC 60947-2");
    EXPECT_EQ(dev.iGeraetetyp, IEC_HRK);
    EXPECT_EQ(dev.iWandlertyp, BG2_160A);
    EXPECT_EQ(dev.strNullstrom, "-");
    EXPECT_FALSE(dev.bNullstrom);
    EXPECT_EQ(dev.Polzahl, 3);
    EXPECT_FALSE(dev.bMitModul);
    EXPECT_FALSE(dev.bMitIdnModul);
    EXPECT_FLOAT_EQ(dev.RelativStrom, 160.0f);

    // Settings reported by the trip unit, with their values.
    EXPECT_EQ(dl.AktParam(), (ParameterType{8, 1, 2, 3, 4, 0, 0, 1}));
    EXPECT_FLOAT_EQ(dl.AktParamVal().Ir, 0.8f);
    EXPECT_EQ(dl.AktParamVal().Tr, 6);
    EXPECT_TRUE(dl.AktParamVal().I2T);

    // Live data.
    const LS_DataType d = dl.AktDaten();
    EXPECT_EQ((QList<int>{d.IEff1, d.IEff2, d.IEff3, d.IEff4, d.iMax, d.IdnEff}), (QList<int>{50, 52, 48, 0, 52, 7}));
    EXPECT_EQ(d.HW, (ParameterType{9, 2, 3, 4, 5, 6, 7, 3}));
    EXPECT_EQ(d.TherMem, -16);
    EXPECT_EQ(d.TempDev, -5);
    EXPECT_EQ(d.Phi, 127);
    EXPECT_EQ((QList<int>{d.UEff12, d.UEff23, d.UEff13, d.UEff1N, d.UEff2N, d.UEff3N}),
              (QList<int>{400, 401, 402, 230, 231, 65535}));
    EXPECT_EQ(d.Datum, "2026-12-13");
    EXPECT_EQ(d.Uhrzeit, "7:05:09");
    EXPECT_EQ(d.Status.TripStatus, 0);
    EXPECT_EQ(d.Status.AlarmStatus, 0x03);
    EXPECT_EQ((QList<int>{d.Status.StatusBytes[2], d.Status.StatusBytes[3], d.Status.StatusBytes[4], d.Status.StatusBytes[5]}),
              (QList<int>{0x1B, 0x04, 0x55, 0x66}));

    // Display values: amperes from the transformer current, percent of the set Ir (0.8 × 160 A).
    const LS_DataValType v = dl.AktDatenVal();
    EXPECT_FLOAT_EQ(v.IEff1abs, 80.0f);
    EXPECT_FLOAT_EQ(v.IEff1rel, 62.5f);
    EXPECT_FLOAT_EQ(v.IEff2abs, 83.2f);
    EXPECT_FLOAT_EQ(v.Imaxrel, 65.0f);
    EXPECT_FLOAT_EQ(v.IdnEffabs, 11.2f);
    EXPECT_FLOAT_EQ(v.IdnEffrel, 35.0f);
    EXPECT_FLOAT_EQ(v.HW_Val.Ir, 0.85f);
    EXPECT_TRUE(v.Status_Val.Lastwng);
    EXPECT_TRUE(v.Status_Val.Ueberl1);
    EXPECT_FALSE(v.Status_Val.Ueberl2);
    EXPECT_EQ((QStringList{v.Status_Val.Phase1, v.Status_Val.Phase2, v.Status_Val.Phase3, v.Status_Val.Phase4}),
              (QStringList{"3", "2", "4", "0"}));

    // The serial number goes back to the trip unit in send page 7.
    ASSERT_TRUE(waitFor([&] { return sim.receivedPages()[7] == SimTripUnit::Row{0x17, 1, 2, 3, 0}; }));

    // Changes on the trip unit show up in later cycles.
    const int changedBefore = dataChanged;
    sim.setCurrents(100, 0, 0, 0, 0);
    ASSERT_TRUE(waitFor([&] { return dl.AktDaten().IEff1 == 100; }));
    EXPECT_FLOAT_EQ(dl.AktDatenVal().IEff1abs, 160.0f);
    EXPECT_GT(dataChanged, changedBefore);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(TripUnitEvaluationTest, AFourPoleFrame3BreakerWithEarthFaultModule)
{
    presentFrame3EarthFault();
    link();
    ASSERT_TRUE(waitFor([&] { return dl.AktDaten().DatenVorhanden && dl.DeviceData().strBaugruppe == kQP3; }))
        << dl.DeviceData().strBaugruppe.toStdString() << " | " << messages.join(" | ").toStdString();

    const DeviceDataType dev = dl.DeviceData();
    EXPECT_EQ(dev.Seriennummer, 0xABCDEF);
    EXPECT_EQ(dev.VersionLS_SW, "1.2.1");
    EXPECT_EQ(dev.VersionModul_HW, "2");
    EXPECT_EQ(dev.ModulTyp, "1");
    EXPECT_EQ(dev.VersionModul_SW, "1.1.2");
    EXPECT_EQ(dev.Baugroesse, BG3);
    EXPECT_EQ(dev.Iu, 400);
    EXPECT_EQ(dev.strGeraetetyp, "3");
    EXPECT_EQ(dev.iGeraetetyp, IEC_HRP);
    EXPECT_EQ(dev.iWandlertyp, BG3_400A);
    EXPECT_EQ(dev.strNullstrom, "DL1");
    EXPECT_TRUE(dev.bNullstrom);
    EXPECT_EQ(dev.Polzahl, 4);
    EXPECT_TRUE(dev.bMitModul);
    EXPECT_TRUE(dev.bMitIdnModul);
    EXPECT_FLOAT_EQ(dev.RelativStrom, 400.0f);

    // Fourth pole and earth fault: Idn index 2 is 0.4.
    const LS_DataValType v = dl.AktDatenVal();
    EXPECT_FLOAT_EQ(v.IEff4abs, 80.0f);
    EXPECT_FLOAT_EQ(v.IEff4rel, 20.0f);
    EXPECT_FLOAT_EQ(v.IdnEffabs, 120.0f);
    EXPECT_FLOAT_EQ(v.IdnEffrel, 75.0f);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
}

TEST_F(TripUnitEvaluationTest, TheFiveDiagnosisPagesAreFetchedAndDataModeReturns)
{
    presentFrame3EarthFault();
    presentDiagnosisPages(sim);
    link();
    ASSERT_TRUE(waitFor([&] { return dl.AktDaten().DatenVorhanden && dl.DeviceData().strBaugruppe == kQP3; }));
    const LS_DataType liveBefore = dl.AktDaten();

    for (int p = 0; p <= 4; ++p) {
        dl.SendPageCommand(Diagnosemode, static_cast<int16_t>(p));
        const auto pageRead = [&] {
            const DiagnoseType dg = dl.Diagnose();
            const LS_DiagType& a = dg.Nr[2 * p];
            const LS_DiagType& b = dg.Nr[2 * p + 1];
            return dl.Mode() == Diagnosemode && dl.Datensatznr() == p && a.DatenVorhanden
                   && a.Datum == QStringLiteral("20%1-%2-%3").arg(20 + p).arg(p + 1, 2, 10, QLatin1Char('0')).arg(10 + p)
                   && a.Params.Ir == p && b.Params.Ir == p + 1 && dg.Schaltspiele == 40 + p;
        };
        ASSERT_TRUE(waitFor(pageRead)) << "page " << p << " trip unit mode " << sim.mode() << " page " << sim.diagnosisPage();
    }
    EXPECT_EQ(sim.mode(), 1);
    EXPECT_EQ(dl.AktDaten(), liveBefore) << "diagnosis mode leaves the live data alone";

    const DiagnoseType dg = dl.Diagnose();
    const DiagnoseValType dv = dl.DiagnoseVal();
    for (int p = 0; p <= 4; ++p) {
        const LS_DiagType& a = dg.Nr[2 * p];
        EXPECT_EQ(a.Uhrzeit, QStringLiteral("%1:%2:%3").arg(p + 1).arg(2 * p, 2, 10, QLatin1Char('0')).arg(3 * p, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(a.Status.TripStatus, 1 << p);
        EXPECT_EQ(a.Status.AlarmStatus, p);
        EXPECT_EQ(a.Status.StatusBytes[2], p);
        EXPECT_EQ(a.Params, (ParameterType{uint8_t(p), uint8_t(p), uint8_t(p), uint8_t(p), uint8_t(p), 1, 2, 3}));
        EXPECT_EQ(dv.Nr[2 * p].Params_Val.Ir, dl.IrSet(uint8_t(p)));
        const LS_DiagType& b = dg.Nr[2 * p + 1];
        EXPECT_EQ(b.DatenVorhanden, p != 4) << p;
        EXPECT_EQ(b.Uhrzeit, "8:09:10");
        EXPECT_EQ(b.Status.TripStatus, 0x04);
        EXPECT_EQ(b.Status.StatusBytes[3], 0x01);
        EXPECT_EQ(b.Params.ParamByte, 2);
        EXPECT_TRUE(dv.Nr[2 * p + 1].Status_Val.bIr);
        EXPECT_EQ(dv.Nr[2 * p + 1].Status_Val.Phase1, "4");
        EXPECT_TRUE(dv.Nr[2 * p + 1].Params_Val.Asym);
    }
    EXPECT_EQ(dg.Nr[9].Datum, "2255-06-07") << "an empty record is still decoded";

    // Back to data mode: the trip unit leaves diagnosis and the live data flow again.
    const int commandsInDiagnosis = sim.commands().size();
    sim.setCurrents(77, 0, 0, 0, 0);
    dl.SendPageCommand(Datamode, 0);
    ASSERT_TRUE(waitFor([&] { return dl.Mode() == Datamode && dl.AktDaten().IEff1 == 77; }));
    EXPECT_EQ(sim.mode(), 0);

    const QList<quint8> commands = sim.commands();
    ASSERT_FALSE(commands.isEmpty());
    EXPECT_EQ(commands.first(), CDataLayer::CmdStartDiagnosis);
    // Leaving diagnosis goes first; the page command that follows its acknowledgement is
    // ignored in data mode.
    ASSERT_GT(commands.size(), commandsInDiagnosis);
    EXPECT_EQ(commands[commandsInDiagnosis], CDataLayer::CmdLeaveDiagnosis);
    for (quint8 page : {0x25, 0x26, 0x27})
        EXPECT_TRUE(commands.contains(page)) << int(page);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
    EXPECT_EQ(boxes.count(), 0);
}

namespace {

// One word of the data layer on the unit behind the port.
struct Told {
    UnitIdentity::State state;
    QString type;
    int32_t serial;
    bool operator==(const Told&) const = default;
};
void PrintTo(const Told& t, std::ostream* os)
{
    *os << "{" << int(t.state) << " " << t.type.toStdString() << " " << t.serial << "}";
}

} // namespace

// Which unit is behind the port is the data layer's word alone, told on every change: none on a
// new link, the unit once identified, the same unit awaited again after the link restarted by
// itself (a silence) and identified again, another unit after a silence. Normal running never
// changes it: a unit that sends its identification only every 5th cycle, or pauses in its blocks
// within the link's watchdog. The live values are current only while read from the unit
// identified: not once the link restarted, not while the unit reports its stored trip records.
TEST_F(TripUnitEvaluationTest, TheUnitBehindThePortIsTheDataLayersWord)
{
    using State = UnitIdentity::State;
    QList<Told> told;
    QList<quint64> numbers;
    QObject listening;  // ends with this test, before what its handler reaches
    QObject::connect(&dl, &CDataLayer::unitIdentityChanged, &listening, [&](const UnitIdentity& id) {
        EXPECT_EQ(id, dl.unitIdentity());
        told << Told{id.state, id.type, id.serial};
        numbers << id.number;
    });
    // Live values taken while the unit identified is not the one that sent them.
    QStringList wrong;
    QObject::connect(&dl, &CDataLayer::OnDataChanged, &listening, [&] {
        if (dl.liveCurrent() && dl.DeviceData().Seriennummer != sim.block(14)[0] * 65536 + sim.block(14)[1] * 256 + sim.block(14)[2])
            wrong << QStringLiteral("%1 under %2").arg(dl.AktDatenVal().IEff1abs).arg(dl.DeviceData().Seriennummer);
    });
    const auto cyclesPass = [&](int n) {
        const int until = sim.cycles() + n;
        return waitFor([&] { return sim.cycles() >= until; });
    };
    const auto silence = [&](const std::function<void()>& meanwhile) {
        bool restarted = false;
        QObject listening;
        QObject::connect(dl.pCommunication(), &clsLSCom::OnCommState2, &listening,
                         [&](ComState s) { restarted = restarted || s == comPortOpen; });
        sim.setSilent(true);
        EXPECT_TRUE(waitFor([&] { return restarted; }));
        EXPECT_EQ(dl.unitIdentity().state, State::Awaited);
        EXPECT_FALSE(dl.liveCurrent());
        meanwhile();
        sim.setSilent(false);
    };

    presentFrame2ThreePole();
    link();
    EXPECT_EQ(dl.unitIdentity().state, State::None);
    ASSERT_TRUE(waitFor([&] { return dl.liveCurrent(); }));
    EXPECT_EQ(told, (QList<Told>{{State::Identified, kQK2, 66051}}));

    // Normal running, however the unit sends.
    sim.sendOnlyEvery({14, 15}, 5);
    ASSERT_TRUE(cyclesPass(12));
    sim.sendOnlyEvery({14, 15}, 1);
    sim.pauseInBlocks(200, 3, {0, 1, 2, 3});
    ASSERT_TRUE(cyclesPass(3));
    sim.pauseInBlocks(0);
    EXPECT_EQ(told.size(), 1) << "normal running changed the unit";
    EXPECT_TRUE(dl.liveCurrent());

    // Its stored trip records instead of its currents, then its currents again.
    dl.SendPageCommand(Diagnosemode, 0);
    ASSERT_TRUE(waitFor([&] { return dl.Mode() == Diagnosemode && !dl.liveCurrent(); }));
    EXPECT_EQ(dl.Reported().state(ReportedValues::Live), ValueState::LastKnown);
    dl.SendPageCommand(Datamode, 0);
    ASSERT_TRUE(waitFor([&] { return dl.Mode() == Datamode && dl.liveCurrent(); }));
    EXPECT_EQ(told.size(), 1);

    // A silence: the same unit, then another.
    silence([] {});
    ASSERT_TRUE(waitFor([&] { return dl.liveCurrent(); }));
    silence([&] {
        presentFrame3EarthFault();
        sim.sendOnlyEvery({14, 15}, 4);
    });
    ASSERT_TRUE(waitFor([&] { return dl.liveCurrent(); }));
    EXPECT_EQ(told, (QList<Told>{{State::Identified, kQK2, 66051},
                                 {State::Awaited, kQK2, 66051},
                                 {State::Identified, kQK2, 66051},
                                 {State::Awaited, kQK2, 66051},
                                 {State::Identified, kQP3, 0xABCDEF}}));
    for (qsizetype i = 1; i < numbers.size(); ++i)
        EXPECT_NE(numbers[i], numbers[i - 1]) << i;
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(", ").toStdString();

    poll.stop();
    dl.Unlink();
    EXPECT_EQ(told.last(), (Told{State::Awaited, kQP3, 0xABCDEF}));
    EXPECT_FALSE(dl.liveCurrent());
    dl.Link();
    EXPECT_EQ(told.last(), (Told{State::None, {}, 0}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
}

TEST_F(TripUnitEvaluationTest, AnUnknownDeviceIsDroppedWithItsMessage)
{
    struct Case { quint8 transformer; quint8 type; const char* name; };
    const Case cases[] = {
        {0x02, 0x07, "DL4"},         // no entry for the type byte
        {0x05, 0x08, "QK2-400-3P"},  // a type key the catalogue has no device for
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        states.clear();
        messages.clear();
        initPages = 0;
        // A refused unit is never the unit behind the port, not even for a moment.
        QList<UnitIdentity::State> told;
        QObject listening;
        QObject::connect(&dl, &CDataLayer::unitIdentityChanged, &listening,
                         [&](const UnitIdentity& id) { told << id.state; });
        sim.setIdentification(66051, c.transformer, c.type, 0x49, 0x00, 0x00);
        link();
        ASSERT_TRUE(waitFor([&] { return !messages.isEmpty(); }));
        poll.stop();
        EXPECT_FALSE(told.contains(UnitIdentity::State::Identified) || told.contains(UnitIdentity::State::Awaited));
        EXPECT_EQ(dl.unitIdentity().state, UnitIdentity::State::None);
        EXPECT_EQ(messages, QStringList({QStringLiteral("DL10\r\nDL37 %1\r\nDL11").arg(QLatin1String(c.name))}));
        EXPECT_EQ(states.last(), Offline);
        EXPECT_EQ(initPages, 2) << "Link, then the refusal";
        EXPECT_FALSE(dl.pCommunication()->portOpen());
        EXPECT_FALSE(dl.m_bIdentificationData());
        EXPECT_EQ(dl.DeviceData().strBaugruppe, "DL4");
        EXPECT_EQ(dataChanged, 0);
        sim.stop();
    }
}

TEST_F(TripUnitEvaluationTest, FirmwareOutsideTheDevicesRangeIsDroppedWithItsMessage)
{
    presentFrame2ThreePole();
    sim.setIdentification(66051, 0x02, 0x08, 0x60, 0x00, 0x00);  // 1.4.0; the range ends at 1.3.7
    QList<UnitIdentity::State> told;
    QObject listening;  // ends with this test, before what its handler reaches
    QObject::connect(&dl, &CDataLayer::unitIdentityChanged, &listening, [&](const UnitIdentity& id) { told << id.state; });
    link();
    ASSERT_TRUE(waitFor([&] { return !messages.isEmpty(); }));
    poll.stop();
    // A refused unit is never the unit behind the port, not even for a moment.
    EXPECT_FALSE(told.contains(UnitIdentity::State::Identified) || told.contains(UnitIdentity::State::Awaited));
    EXPECT_EQ(dl.unitIdentity().state, UnitIdentity::State::None);
    EXPECT_EQ(messages, QStringList({QStringLiteral("Firmware 1.4.0 is not supported (1.4.0)\r\nDL37 QK2 160A-QK\r\nDL11")}));
    EXPECT_EQ(states.last(), Offline);
    EXPECT_EQ(initPages, 2);
    EXPECT_FALSE(dl.AktDaten().DatenVorhanden);
    EXPECT_FALSE(dl.pCommunication()->portOpen());
}

TEST_F(TripUnitEvaluationTest, ATripCommandIsDecodedInTheFollowingCycle)
{
    presentFrame2ThreePole();
    link();
    ASSERT_TRUE(waitFor([&] { return dl.AktDaten().DatenVorhanden && dl.DeviceData().strBaugruppe == kQK2; }));
    EXPECT_FALSE(dl.AktDatenVal().Status_Val.Com);

    QSignalSpy changed(&dl, &CDataLayer::OnDataChanged);
    dl.SendCommandNew(SetToTrip);
    ASSERT_TRUE(waitFor([&] { return dl.AktDatenVal().Status_Val.Com; }));
    EXPECT_EQ(dl.AktDaten().Status.TripStatus & 0x20, 0x20);
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(sim.commands(), QList<quint8>({CDataLayer::CmdTrip}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
}

// The trip unit changes page inside the cycle that carries the page command: the blocks it sent
// before the command still hold the page before, block 13 already reports the new one. On a
// paced line every cycle is evaluated on its own, so such a cycle would be filed whole.
TEST_F(TripUnitEvaluationTest, NoRowOfThePageBeforeIsFiledUnderTheNewPage)
{
    presentFrame3EarthFault();
    presentDiagnosisPages(sim);
    sim.setPaced(true);
    link();
    ASSERT_TRUE(waitFor([&] { return dl.AktDaten().DatenVorhanden && dl.DeviceData().strBaugruppe == kQP3; }));

    // Every evaluation that reports page p may hold page p's records, or none yet.
    QStringList wrong;
    QObject context;
    QObject::connect(&dl, &CDataLayer::OnDataChanged, &context, [&](bool) {
        if (dl.Mode() != Diagnosemode)
            return;
        const int p = dl.Datensatznr();
        const DiagnoseType dg = dl.Diagnose();
        const LS_DiagType& a = dg.Nr[2 * p];
        const LS_DiagType& b = dg.Nr[2 * p + 1];
        const QString date = QStringLiteral("20%1-%2-%3").arg(20 + p).arg(p + 1, 2, 10, QLatin1Char('0')).arg(10 + p);
        const bool ok = a.Datum == date && a.Uhrzeit.startsWith(QString::number(p + 1) + QLatin1Char(':'))
                        && a.Status.StatusBytes[2] == p && a.Params.Ir == p && a.Params.Idn == 1
                        && b.Datum == QStringLiteral("2%1-06-07").arg(p == 4 ? 255 : 30 + p, 3, 10, QLatin1Char('0'))
                        && b.Params.Ir == p + 1 && dg.Schaltspiele == 40 + p;
        if (!ok)
            wrong << QStringLiteral("page %1: %2 %3 Ir %4 | %5 Ir %6 | cycles %7")
                         .arg(p).arg(a.Datum, a.Uhrzeit).arg(a.Params.Ir).arg(b.Datum).arg(b.Params.Ir).arg(dg.Schaltspiele);
    });

    for (int round = 0; round < 2; ++round) {
        for (int p = 0; p <= 4; ++p) {
            dl.SendPageCommand(Diagnosemode, static_cast<int16_t>(p));
            const int changed = dataChanged;
            ASSERT_TRUE(waitFor([&] { return dl.Mode() == Diagnosemode && dl.Datensatznr() == p && dataChanged > changed + 1; }))
                << "page " << p << " trip unit mode " << sim.mode() << " page " << sim.diagnosisPage();
        }
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join("\n").toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
    EXPECT_EQ(boxes.count(), 0);
}

// Setting positions the type's lists do not hold are no value: nothing is worked out from them
// (no made-up Ir, no currents in percent of it), the box names them once for the link, and a
// setting the type lacks is not named. The reported values follow the link: current while it
// runs, last known after it ends, none once a new link starts.
TEST_F(TripUnitEvaluationTest, SettingPositionsOutsideTheTypesListAreNoValueAndToldOnce)
{
    presentFrame2ThreePole();
    sim.setSettings({20, 250, 2, 250, 4, 0, 0, 1});
    link();
    ASSERT_TRUE(waitFor([&] { return dl.AktDaten().DatenVorhanden && dl.DeviceData().strBaugruppe == kQK2; }))
        << messages.join(" | ").toStdString();
    const int changed = dataChanged;
    ASSERT_TRUE(waitFor([&] { return dataChanged > changed + 3; }));
    const ReportedValues& r = dl.Reported();
    EXPECT_EQ(r.state(ReportedValues::Identification), ValueState::Current);
    EXPECT_EQ(r.state(ReportedValues::Settings), ValueState::Current);
    EXPECT_EQ(r.state(ReportedValues::Live), ValueState::Current);
    EXPECT_FALSE(r.settingInList(Setting::Ir));
    EXPECT_FALSE(r.settingInList(Setting::Ii));
    EXPECT_TRUE(r.settingInList(Setting::Tr));
    EXPECT_TRUE(r.settingInList(Setting::Isd));  // the type has no Isd
    EXPECT_EQ(messages, QStringList({QStringLiteral("DL10650\r\nIr: 20, Ii: 250\r\nDL37 QK2 160A-QK\r\nDL10651")}));
    EXPECT_FLOAT_EQ(dl.AktParamVal().Ir, 0.0f);
    EXPECT_FLOAT_EQ(dl.AktParamVal().Ii, 0.0f);
    EXPECT_EQ(dl.AktParamVal().Tr, 6);
    EXPECT_FLOAT_EQ(dl.AktDatenVal().IEff1abs, 80.0f);
    EXPECT_FLOAT_EQ(dl.AktDatenVal().IEff1rel, 0.0f);

    poll.stop();
    dl.Unlink();
    EXPECT_EQ(r.state(ReportedValues::Settings), ValueState::LastKnown);
    EXPECT_EQ(r.state(ReportedValues::Live), ValueState::LastKnown);
    EXPECT_TRUE(r.liveReadTick());
    EXPECT_FLOAT_EQ(dl.AktDatenVal().IEff1abs, 80.0f);

    // A new link: nothing of the link before is reported; the box comes again for it.
    sim.setSettings({8, 1, 2, 3, 4, 0, 0, 1});
    messages.clear();
    dl.Link();
    EXPECT_EQ(r.state(ReportedValues::Settings), ValueState::NotReported);
    EXPECT_EQ(r.state(ReportedValues::Live), ValueState::NotReported);
    EXPECT_EQ(dl.AktDatenVal(), LS_DataValType{});
    poll.start();
    ASSERT_TRUE(waitFor([&] { return dl.AktDaten().DatenVorhanden && r.state(ReportedValues::Live) == ValueState::Current; }));
    EXPECT_TRUE(r.settingInList(Setting::Ir));
    EXPECT_FLOAT_EQ(dl.AktParamVal().Ir, 0.8f);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
}

// The settings home follows the link as the records do: current while the trip unit with the
// earth-fault module reports, last known (every setting announced) once the link ends, not
// reported once a new link starts; the module's settings are offered while that unit is known.
TEST_F(TripUnitEvaluationTest, TheSettingsHomeFollowsTheLink)
{
    presentFrame3EarthFault();
    link();
    const BreakerSettings& home = dl.settings();
    ASSERT_TRUE(waitFor([&] { return dl.AktDaten().DatenVorhanden && home[Setting::Idn].state == SettingState::Current; }))
        << messages.join(" | ").toStdString();
    EXPECT_TRUE(home.earthFaultModule());
    EXPECT_FALSE(home.heldWithoutLiveData());
    struct Expected {
        const char* name;
        SettingState state;
        bool available;
        bool identified;
    };
    auto check = [&](const Expected& e) {
        SCOPED_TRACE(e.name);
        for (Setting s : kAllSettings) {
            if (!home[s].offered)
                continue;
            EXPECT_EQ(home[s].state, e.state) << settingName(s).toStdString();
            EXPECT_EQ(home[s].available(), e.available) << settingName(s).toStdString();
        }
        EXPECT_EQ(home[Setting::Idn].offered, e.identified);
        EXPECT_EQ(home[Setting::Tvdn].offered, e.identified);
    };
    check({"linked", SettingState::Current, true, true});

    QSignalSpy changed(&home, &BreakerSettings::changed);
    poll.stop();
    dl.Unlink();
    check({"link ended", SettingState::LastKnown, true, true});
    ASSERT_GE(changed.count(), 1);
    EXPECT_EQ(changed.last().at(0).toUInt(), (1u << kSettingCount) - 1);
    EXPECT_TRUE(home.lastKnown());

    dl.Link();
    check({"new link", SettingState::NotReported, false, false});
    EXPECT_FALSE(home.held());
}

// Raw breaker records to display values and back, and the project-load take-over.

#include "datalayerfixture.h"

#include "testsupport/messagerecorder.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace selvanetest;

namespace {

// Each test gets its own data layer on the fake device database and texts, with traces off and
// language 1. boxes records every message box a conversion shows, so a test can require that none
// appear.
struct ConversionTest : ::testing::Test {
    FakeDevInfo db;
    FakeTexts texts;
    testsupport::MessageRecorder boxes;
    DataLayerProbe dl;

    ConversionTest()
    {
        dl.setDebugmessage(false);
        dl.setobKyrInfo(&db);
        dl.setobKyrResText(&texts);
        dl.setiLanguage(1);
    }

    // Changes only the rated current Iu and the transformer current RelativStrom. It starts from
    // the layer's own device record, because setDeviceData replaces the whole record.
    void setDevice(int16_t iu, float relativStrom)
    {
        DeviceDataType dev = dl.DeviceData();
        dev.Iu = iu;
        dev.RelativStrom = relativStrom;
        dl.setDeviceData(dev);
    }
};

// Builds a status record from the trip and alarm bytes, the phase level byte (StatusBytes[2]) and
// the tripped-phase byte (StatusBytes[3]); the other bytes keep their defaults.
StatusType statusOf(uint8_t trip, uint8_t alarm, uint8_t levels, uint8_t tripped)
{
    StatusType s;
    s.TripStatus = trip;
    s.AlarmStatus = alarm;
    s.StatusBytes[2] = levels;
    s.StatusBytes[3] = tripped;
    return s;
}

} // namespace

TEST_F(ConversionTest, PhaseTextsFromStatusBytesAndBack)
{
    StatusValType vals;
    // 0x1B holds two-bit level fields with phase 1 lowest: 3, 2, 1, 0. Bit 2 of 0x04 marks phase 3
    // as tripped, and a tripped phase reads "4" in place of its level.
    dl.SetStatusVals(statusOf(0, 0, 0x1B, 0x04), vals, false);
    EXPECT_EQ(vals.Phase1, "3");
    EXPECT_EQ(vals.Phase2, "2");
    EXPECT_EQ(vals.Phase3, "4");
    EXPECT_EQ(vals.Phase4, "0");

    // Written back over bytes of all ones, bytes 2 and 3 are rebuilt from the texts alone, while
    // bytes 4 and 5 keep their values.
    StatusType back = statusOf(0, 0, 0xFF, 0xFF);
    back.StatusBytes[4] = 9;
    back.StatusBytes[5] = 8;
    dl.SetStatus(back, vals);
    EXPECT_EQ(back.StatusBytes[2], 0x0B);  // phase 3's level field is 0 while it reads "4"
    EXPECT_EQ(back.StatusBytes[3], 0x04);
    EXPECT_EQ(back.StatusBytes[4], 9);
    EXPECT_EQ(back.StatusBytes[5], 8);

    // A phase text that is not a number writes level 0, so 0x0B loses its two low bits and becomes
    // 0x08.
    vals.Phase1 = "x";
    dl.SetStatus(back, vals);
    EXPECT_EQ(back.StatusBytes[2], 0x08);
}

TEST_F(ConversionTest, TripAndAlarmBits)
{
    struct Case { uint8_t trip; uint8_t alarm; bool i2t; StatusValType expected; };
    auto flags = [](std::initializer_list<bool StatusValType::*> set) {
        StatusValType v;
        for (auto f : set)
            v.*f = true;
        v.Phase1 = v.Phase2 = v.Phase3 = v.Phase4 = "0";
        return v;
    };
    // Trip bit 1 reads as I2t or as Isd depending on the i2t argument. 0x7D sets bits 0 and 2 to
    // 6, giving six flags, and alarm 0x1F sets five flags. The phase texts are "0" because the
    // level bytes are 0.
    const Case cases[] = {
        {0x02, 0, true, flags({&StatusValType::bI2T})},
        {0x02, 0, false, flags({&StatusValType::bIsd})},
        {0x7D, 0, false, flags({&StatusValType::bIi, &StatusValType::bIr, &StatusValType::bIdn, &StatusValType::HSel,
                                &StatusValType::Com, &StatusValType::Temp})},
        {0, 0x1F, false, flags({&StatusValType::Lastwng, &StatusValType::Ueberl1, &StatusValType::Ueberl2,
                                &StatusValType::HWErr, &StatusValType::Unsymm})},
        {0, 0, true, flags({})},
    };
    StatusValType vals;  // reused: every conversion starts from cleared flags
    for (const Case& c : cases) {
        dl.SetStatusVals(statusOf(c.trip, c.alarm, 0, 0), vals, c.i2t);
        EXPECT_EQ(vals, c.expected) << int(c.trip) << "/" << int(c.alarm);
    }

    // Back to bits: the I2t flag is not written back, all others are.
    StatusType back;
    // Ii, Isd and Temp become trip bits 0, 1 and 6 (0x43); Lastwng and Unsymm become alarm bits 0
    // and 4 (0x11).
    dl.SetStatus(back, flags({&StatusValType::bIi, &StatusValType::bIsd, &StatusValType::bI2T, &StatusValType::Temp,
                              &StatusValType::Lastwng, &StatusValType::Unsymm}));
    EXPECT_EQ(back.TripStatus, 0x43);
    EXPECT_EQ(back.AlarmStatus, 0x11);
    // I2t alone leaves TripStatus at 0, so only Isd sets the bit that the two flags share when
    // read.
    dl.SetStatus(back, flags({&StatusValType::bI2T}));
    EXPECT_EQ(back.TripStatus, 0);
}

TEST_F(ConversionTest, LiveCurrentsInPercentOfIrAndInAmperes)
{
    // Iu 160 with a transformer of 160. A reading is a percent of the transformer: IEff1 50 is 80
    // A and 50 / 0.8 = 62.5 % of Ir, IEff2 100 is 160 A and 125 %, and IdnEff 20 is 32 A and 20 /
    // 0.5 = 40 %.
    setDevice(160, 160);
    ParameterType p;
    p.Ir = 8;   // 0.8
    p.Idn = 3;  // 0.5
    dl.setAktParam(p);
    LS_DataType live;
    live.IEff1 = 50;
    live.IEff2 = 100;
    live.iMax = 100;
    live.IdnEff = 20;
    dl.setAktDaten(live);
    dl.SetAktDatenVals();
    LS_DataValType v = dl.AktDatenVal();
    EXPECT_EQ(v.IEff1rel, 62.5f);
    EXPECT_EQ(v.IEff1abs, 80.0f);
    EXPECT_EQ(v.IEff2rel, 125.0f);
    EXPECT_EQ(v.IEff2abs, 160.0f);
    EXPECT_EQ(v.Imaxrel, 125.0f);
    EXPECT_EQ(v.IdnEffrel, 40.0f);
    EXPECT_EQ(v.IdnEffabs, 32.0f);

    // A transformer of 250 A in a 160 A breaker: percent of Ir in amperes.
    setDevice(160, 250);
    // The percent is scaled by 250 / 160, so 50 / 0.8 × 1.5625 = 97.65625, and the amperes are 50
    // % of 250 = 125.
    dl.SetAktDatenVals();
    v = dl.AktDatenVal();
    EXPECT_FLOAT_EQ(v.IEff1rel, 97.65625f);
    EXPECT_EQ(v.IEff1abs, 125.0f);

    // No rated current yet: factor 1.
    setDevice(0, 160);
    // With Iu 0 the scaling is left out, so the result is 50 / 0.8 = 62.5 again.
    dl.SetAktDatenVals();
    EXPECT_EQ(dl.AktDatenVal().IEff1rel, 62.5f);

    // No Ir type in the database: the readings are taken against Ir = 1.
    db.types.remove("Ir");
    // Without an Ir type no Ir value is looked up, and the reading 50 is taken over as 50 %.
    dl.SetAktDatenVals();
    EXPECT_EQ(dl.AktDatenVal().IEff1rel, 50.0f);
}

// Without an Ir value the currents in percent of it are not worked out (0, no value); the
// amperes need no Ir and follow the reading, never the reading before.
TEST_F(ConversionTest, IrValueZeroLeavesThePercentUnworkedAndTheAmperesFollowTheReading)
{
    setDevice(160, 160);
    ParameterType p;
    p.Ir = 8;
    dl.setAktParam(p);
    LS_DataType live;
    live.IEff1 = 50;
    dl.setAktDaten(live);
    dl.SetAktDatenVals();

    // Position 8 of Ir now has the value 0. answersChanged tells the layer that the database
    // changed, so the next conversion reads the new value.
    db.values["Ir"][8] = "0";
    db.answersChanged();
    live.IEff1 = 99;
    dl.setAktDaten(live);
    dl.SetAktDatenVals();
    // The percent is 0 rather than the 62.5 of the first reading, because it is not divided by a
    // zero Ir. The amperes come from the new reading: 99 % of 160 = 158.4.
    EXPECT_EQ(dl.AktDatenVal().IEff1rel, 0.0f);
    EXPECT_FLOAT_EQ(dl.AktDatenVal().IEff1abs, 158.4f);
}

TEST_F(ConversionTest, LiveCurrentsRoundTripThroughTheDisplayForm)
{
    struct Case { int16_t iu; float relativStrom; };
    // Four device shapes, including a transformer larger than Iu and an Iu of 0, each converted to
    // display form and back; every raw field must return unchanged.
    for (const Case& c : {Case{160, 160}, Case{160, 250}, Case{630, 800}, Case{0, 400}}) {
        setDevice(c.iu, c.relativStrom);
        ParameterType p;
        p.Ir = 9;   // 0.85
        p.Idn = 1;  // 0.3
        dl.setAktParam(p);
        LS_DataType live;
        live.IEff1 = 37;
        live.IEff2 = 101;
        live.IEff3 = 250;
        live.IEff4 = 3;
        live.iMax = 250;
        live.IdnEff = 13;
        live.HW.Ir = 4;
        live.HW.Tsd = 2;
        live.HW.ParamByte = 3;
        live.Status = statusOf(0x05, 0x02, 0x1B, 0x04);
        dl.setAktDaten(live);
        dl.SetAktDatenVals();

        // The raw record is cleared before SetAktDaten, so every value compared afterwards was
        // rebuilt from the display record and not left over.
        dl.setAktDaten(LS_DataType{});
        dl.SetAktDaten();
        const LS_DataType back = dl.AktDaten();
        EXPECT_EQ(back.IEff1, 37) << c.iu << "/" << c.relativStrom;
        EXPECT_EQ(back.IEff2, 101);
        EXPECT_EQ(back.IEff3, 250);
        EXPECT_EQ(back.IEff4, 3);
        EXPECT_EQ(back.iMax, 250);
        EXPECT_EQ(back.IdnEff, 13);
        EXPECT_EQ(back.HW, live.HW);
        EXPECT_EQ(back.Status.TripStatus, 0x05);
        EXPECT_EQ(back.Status.AlarmStatus, 0x02);
        // The level byte comes back as 0x0B, not 0x1B, because phase 3 is tripped and its text "4"
        // carries no level.
        EXPECT_EQ(back.Status.StatusBytes[2], 0x0B);
    }
}

TEST_F(ConversionTest, ValuesToIndices)
{
    // p.Ir starts at 7, and because 0.77 matches no position SetParams leaves Ir as it is. Each
    // other value becomes the position whose list value it equals, and I2t together with Asym
    // gives flags byte 3.
    ParameterType p;
    p.Ir = 7;
    ParameterValType v;
    v.Ir = 0.77f;  // no index gives this value
    v.Ii = 4;
    v.Isd = 2.5f;
    v.Idn = 0.3f;
    v.Tr = 0;      // "o.Bi."
    v.Tsd = 150;
    v.Tvdn = 0;
    v.I2T = true;
    v.Asym = true;
    dl.SetParams(p, v);
    EXPECT_EQ(p.Ir, 7);
    EXPECT_EQ(p.Ii, 2);
    EXPECT_EQ(p.Isd, 2);
    EXPECT_EQ(p.Idn, 1);
    EXPECT_EQ(p.Tr, 0);
    EXPECT_EQ(p.Tsd, 3);
    EXPECT_EQ(p.Tvdn, 0);
    EXPECT_EQ(p.ParamByte, 3);

    // Several matching indices: the highest wins.
    db.values["Tsd"] = {"0", "50", "50", "50", "200", "250", "300", "400", "500"};
    db.answersChanged();
    v.Tsd = 50;
    dl.SetParams(p, v);
    EXPECT_EQ(p.Tsd, 3);
}

TEST_F(ConversionTest, DiagnosisIndexOutsideTheTenRecordsIsOnlyTraced)
{
    // Traces are turned on here so DebugPrint is emitted. Only indices 0 to 9 are valid; an index
    // outside them is traced, leaves the diagnosis values unchanged and shows no box.
    dl.setDebugmessage(true);
    QSignalSpy debug(&dl, &CDataLayer::DebugPrint);
    const DiagnoseValType before = dl.DiagnoseVal();
    dl.SetDiagnoseVals(10);
    dl.SetDiagnoseVals(-1);
    ASSERT_EQ(debug.count(), 2);
    EXPECT_EQ(debug[0][0].toString(), QString::fromUtf8("ungültiger Index für Diagnose: 10"));
    EXPECT_EQ(debug[1][0].toString(), QString::fromUtf8("ungültiger Index für Diagnose:-1"));
    EXPECT_EQ(dl.DiagnoseVal(), before);
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(ConversionTest, LoadDataDerivesTheRawRecordsAndReportsEveryBlock)
{
    // The display form of every block is set, and LoadData works out the raw records from it, as
    // when a project file is taken over.
    db.devParams["Baugroesse"] = "2";
    DeviceDataType dev;
    dev.strBaugruppe = "QJ 160";
    dev.Iu = 160;
    dev.RelativStrom = 250;
    dev.strGeraetetyp = "1";
    dev.strNullstrom = "DL1";
    dl.setDeviceData(dev);
    ParameterValType akt;
    akt.Ir = 0.8f;
    akt.Tr = 4;
    akt.I2T = true;
    dl.setAktParamVal(akt);
    ParameterValType soll;
    soll.Ir = 1.0f;
    soll.Tsd = 500;
    dl.setSollParamVal(soll);
    LS_DataValType live;
    live.IEff1rel = 97.65625f;  // 50 % of a 250 A transformer against Ir 0.8 × 160 A
    live.Status_Val.Phase2 = "4";
    dl.setAktDatenVal(live);
    DiagnoseType diag;
    diag.Nr[2].DatenVorhanden = true;
    dl.setDiagnose(diag);
    DiagnoseValType diagVal;
    diagVal.Nr[2].Params_Val.Ir = 0.5f;
    diagVal.Nr[2].Status_Val.bIr = true;
    diagVal.Nr[4].Params_Val.Ir = 0.5f;  // record without data: not derived
    dl.setDiagnoseVal(diagVal);
    // The layer reports diagnosis mode before the load, and LoadData returns it to data mode.
    dl.m_reportedMode = Diagnosemode;

    QSignalSpy loaded(&dl, &CDataLayer::OnLoadData);
    dl.LoadData();

    EXPECT_EQ(loaded.count(), 1);
    // Baugroesse comes from the database's device parameter "2", and the device type comes from
    // the text "1".
    EXPECT_EQ(dl.DeviceData().Baugroesse, 2);
    EXPECT_EQ(dl.DeviceData().iWandlertyp, BG2_160A);
    EXPECT_EQ(dl.DeviceData().iGeraetetyp, 1);
    // Ir 0.8 is position 8 and Tr 4 is position 2, and I2t gives flags byte 1. In the wanted
    // settings, Ir 1.0 is position 12 and Tsd 500 is position 8.
    EXPECT_EQ(dl.AktParam().Ir, 8);
    EXPECT_EQ(dl.AktParam().Tr, 2);
    EXPECT_EQ(dl.AktParam().ParamByte, 1);
    EXPECT_EQ(dl.SollParam().Ir, 12);
    EXPECT_EQ(dl.SollParam().Tsd, 8);
    // 97.65625 % of Ir, with a 250 A transformer in a 160 A breaker, gives the reading 50 back.
    // Phase2 "4" marks phase 2 as tripped, which is bit 1 (0x02).
    EXPECT_EQ(dl.AktDaten().IEff1, 50);
    EXPECT_EQ(dl.AktDaten().Status.StatusBytes[3], 0x02);
    // Record 2 holds data: Ir 0.5 is position 2, and bIr is trip bit 2 (0x04). Record 4 holds no
    // data, so its raw Ir stays 0.
    EXPECT_EQ(dl.Diagnose().Nr[2].Params.Ir, 2);
    EXPECT_EQ(dl.Diagnose().Nr[2].Status.TripStatus, 0x04);
    EXPECT_EQ(dl.Diagnose().Nr[4].Params.Ir, 0);
    EXPECT_EQ(dl.Mode(), Datamode);
    bool any = false;
    CDataLayer::BlockFlags flags{};
    dl.IsBlockChanged(any, flags);
    EXPECT_TRUE(any);
    for (bool f : flags)
        EXPECT_TRUE(f);
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(ConversionTest, AFailingLookupIsReportedByTheConversionThatMadeIt)
{
    // Without the device database every lookup fails. Each conversion then shows one box titled
    // with its own name, so two conversions give two boxes in the order they were called.
    dl.setobKyrInfo(nullptr);
    ParameterValType vals;
    dl.SetParamVals(ParameterType{}, vals);
    dl.SetAktDatenVals();
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_EQ(boxes.messages()[0].title, "SetParamVals");
    EXPECT_EQ(boxes.messages()[1].title, "SetAktDatenVals");
    // The text of the live conversion's box ends with the suffix " Zeile: 2".
    EXPECT_TRUE(boxes.messages()[1].text.endsWith(" Zeile: 2")) << boxes.messages()[1].text.toStdString();
}

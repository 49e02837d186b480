// Records, start values, value tables, firmware texts, device completion and demo members.

#include "datalayerfixture.h"

#include "testsupport/messagerecorder.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace selvanetest;

namespace {

// Each test gets a fresh fake database, fake texts, message recorder and probe. The constructor
// wires the probe to the fake database and texts before any test body runs, so every lookup a test
// makes goes to these fakes.
struct DataLayerTest : ::testing::Test {
    FakeDevInfo db;
    FakeTexts texts;
    testsupport::MessageRecorder boxes;
    DataLayerProbe dl;

    DataLayerTest()
    {
        dl.setDebugmessage(false);
        dl.setobKyrInfo(&db);
        dl.setobKyrResText(&texts);
    }
};

} // namespace

// StatusBytes takes indices 2 to 5 and stores them in items[0] to items[3]. An index outside that
// range throws a VbError numbered ErrSubscriptOutOfRange, and ADD_FAILURE marks the case if
// nothing is thrown.
TEST(BreakerRecords, StatusBytesAreIndexedTwoToFive)
{
    StatusType s;
    s.StatusBytes[2] = 0x1B;
    s.StatusBytes[5] = 7;
    EXPECT_EQ(s.StatusBytes.items[0], 0x1B);
    EXPECT_EQ(s.StatusBytes.items[3], 7);
    // 1 and 6 lie just outside the accepted range 2..5 on either side.
    for (int bad : {1, 6}) {
        try {
            (void)s.StatusBytes[bad];
            ADD_FAILURE() << "index " << bad << " accepted";
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.number(), vb::ErrSubscriptOutOfRange);
        }
    }
}

// Every record is filled with non-default values first, so the checks after InitRecords show
// exactly which values the reset keeps.
TEST_F(DataLayerTest, ResetKeepsVoltagesCycleCountTransformerAndRequestedSettings)
{
    dl.setiLanguage(1);
    DeviceDataType dev;
    dev.Seriennummer = 4711;
    dev.strBaugruppe = "QJ 160";
    dev.iGeraetetyp = 2;
    dev.Iu = 160;
    dev.RelativStrom = 250;
    dev.bMitIdnModul = true;
    dl.setDeviceData(dev);
    dl.set_m_bIdentificationData(true);
    LS_DataType live;
    live.DatenVorhanden = true;
    live.IEff1 = 55;
    live.UEff12 = 400;
    live.UEff3N = 230;
    live.Datum = "2008-03-01";
    live.Status.TripStatus = 4;
    dl.setAktDaten(live);
    DiagnoseType diag;
    diag.Nr[3].DatenVorhanden = true;
    diag.Schaltspiele = 17;
    dl.setDiagnose(diag);
    ParameterType p;
    p.Ir = 5;
    dl.setNewParam(p);
    dl.setSollParam(p);
    dl.setAktParam(p);

    // With false, the device, live, diagnosis and reported-settings records are reset. The
    // voltages, the switching-cycle count, RelativStrom and the requested settings NewParam and
    // SollParam are kept.
    dl.InitRecords(false);

    // The device record returns to its defaults: serial, Iu, type and module flag are gone, the
    // names take the unknown-device text "DL4" from the fake texts, and RelativStrom keeps 250.
    DeviceDataType expectedDev;
    expectedDev.strBaugruppe = "DL4";
    expectedDev.strGeraet = "DL4";
    expectedDev.RelativStrom = 250;
    EXPECT_EQ(dl.DeviceData(), expectedDev);
    // The reset values are "-1" for the type text, -1 for the transformer and "-" for the
    // earth-current text.
    EXPECT_EQ(dl.DeviceData().strGeraetetyp, "-1");
    EXPECT_EQ(dl.DeviceData().iWandlertyp, -1);
    EXPECT_EQ(dl.DeviceData().strNullstrom, "-");
    EXPECT_FALSE(dl.m_bIdentificationData());
    // Only UEff12 and UEff3N survive in the live record; the current, date, trip status and
    // DatenVorhanden are cleared.
    LS_DataType expectedLive;
    expectedLive.UEff12 = 400;
    expectedLive.UEff3N = 230;
    EXPECT_EQ(dl.AktDaten(), expectedLive);
    EXPECT_FALSE(dl.Diagnose().Nr[3].DatenVorhanden);
    EXPECT_EQ(dl.Diagnose().Schaltspiele, 17);
    EXPECT_EQ(dl.AktParam(), ParameterType{});
    EXPECT_EQ(dl.NewParam().Ir, 5);
    EXPECT_EQ(dl.SollParam().Ir, 5);

    // With true, the requested settings are cleared as well, so all three settings records are
    // empty.
    dl.InitRecords(true);
    EXPECT_EQ(dl.NewParam(), ParameterType{});
    EXPECT_EQ(dl.SollParam(), ParameterType{});
}

// Before any language is chosen, the unknown-device text is empty. Choosing language 0 at the
// start looks up nothing. Each later change of language looks up four texts, and choosing the
// current language again looks up none.
TEST_F(DataLayerTest, UnknownDeviceTextIsEmptyUntilTextsAreCached)
{
    EXPECT_EQ(dl.DeviceData().strBaugruppe, "");
    dl.setiLanguage(0);
    EXPECT_EQ(texts.lookups, 0);
    dl.setiLanguage(1);
    const int once = texts.lookups;
    EXPECT_EQ(once, 4);
    dl.setiLanguage(0);
    EXPECT_EQ(texts.lookups, 2 * once);
    dl.setiLanguage(0);
    EXPECT_EQ(texts.lookups, 2 * once);
}

// Ir accepts indices up to 12 and the other tables up to 8, so 13 and 9 fall outside. They yield
// fixed defaults without asking the database, which valueLookups == 0 proves.
TEST_F(DataLayerTest, OutOfRangeIndicesGiveTheDefaultsWithoutALookup)
{
    EXPECT_EQ(dl.IrSet(13), 0.5f);
    EXPECT_EQ(dl.IiSet(9), 2.0f);
    EXPECT_EQ(dl.IsdSet(9), 2.0f);
    EXPECT_EQ(dl.IdnSet(9), 0.2f);
    EXPECT_EQ(dl.TrSet(9), 2);
    EXPECT_EQ(dl.TsdSet(9), 0);
    EXPECT_EQ(dl.TvdnSet(9), 0);
    EXPECT_EQ(dl.TsdSetText(9), "0 s");
    EXPECT_EQ(dl.TvdnSetText(9), "0 s");
    EXPECT_EQ(db.valueLookups, 0);
}

// The values come from the fake database's lists. A Tr entry that is not a number gives 0, an
// empty entry gives the default 2, and "12.5" gives 12 because halves round to even. The text
// members append the unit, and Tr index 0 is shown as text DL12.
TEST_F(DataLayerTest, InRangeIndicesReadTheValueLists)
{
    dl.setiLanguage(1);
    EXPECT_EQ(dl.IrSet(8), 0.8f);
    EXPECT_EQ(dl.IrSet(12), 1.0f);
    EXPECT_EQ(dl.IiSet(7), 10.0f);
    EXPECT_EQ(dl.IsdSet(2), 2.5f);
    EXPECT_EQ(dl.IdnSet(1), 0.3f);
    EXPECT_EQ(dl.TrSet(0), 0);   // "o.Bi."
    EXPECT_EQ(dl.TrSet(3), 2);   // empty entry
    EXPECT_EQ(dl.TrSet(5), 12);  // "12.5", halves to even
    EXPECT_EQ(dl.TsdSet(2), 100);
    EXPECT_EQ(dl.TvdnSet(8), 800);

    EXPECT_EQ(dl.IrSetText(8), "0.8 In");
    EXPECT_EQ(dl.IsdSetText(0), "1.5 Ir");
    EXPECT_EQ(dl.TrSetText(0), "DL12");
    EXPECT_EQ(dl.TrSetText(3), "");
    EXPECT_EQ(dl.TrSetText(1), "2 s");
    EXPECT_EQ(dl.TsdSetText(1), "50 ms");
    EXPECT_EQ(dl.TvdnSetText(2), "200 ms");

    // The text members pass any index on to the database.
    db.valueLookups = 0;
    // Index 13 has no entry, so the text is only the unit suffix. The lookup count shows the
    // database was still asked.
    EXPECT_EQ(dl.IrSetText(13), " In");
    EXPECT_EQ(db.valueLookups, 1);
}

// Without a database, an in-range index throws a VbError. An out-of-range index still returns its
// default because it never reaches the database.
TEST_F(DataLayerTest, ValueLookupWithoutDatabaseIsAnErrorOfTheCall)
{
    dl.setobKyrInfo(nullptr);
    EXPECT_THROW(dl.IrSet(0), vb::VbError);
    EXPECT_EQ(dl.IrSet(13), 0.5f);
}

// Each case converts both ways. The pairs fit a byte holding the major part in the top two bits
// and the two other parts in three bits each: 0x49 = 01 001 001 gives "1.1.1", and 0xFF gives
// "3.7.7".
TEST_F(DataLayerTest, FirmwareTextsBothWays)
{
    struct Case { uint8_t byte; const char* text; };
    for (const Case& c : {Case{0x49, "1.1.1"}, Case{0x4A, "1.1.2"}, Case{0xFF, "3.7.7"}, Case{0x00, "0.0.0"}}) {
        EXPECT_EQ(dl.FWByteToString(c.byte), c.text);
        EXPECT_EQ(dl.FWStringToByte(c.text), c.byte) << c.text;
    }
    // An empty text gives 0 without a message box.
    EXPECT_EQ(dl.FWStringToByte(""), 0);
    EXPECT_EQ(boxes.count(), 0);

    // A part over 3 or over 7, too few or too many parts, or a non-number each give 0 and exactly
    // one box titled FWStringToByte whose text starts with "Error(".
    for (const char* bad : {"4.0.0", "1.8.0", "1.1", "a.b.c", "1.1.1.1"}) {
        boxes.clear();
        EXPECT_EQ(dl.FWStringToByte(bad), 0) << bad;
        ASSERT_EQ(boxes.count(), 1) << bad;
        EXPECT_EQ(boxes.messages()[0].title, "FWStringToByte");
        EXPECT_TRUE(boxes.messages()[0].text.startsWith("Error(")) << boxes.messages()[0].text.toStdString();
    }
}

// Get_ParamByte puts its first flag in bit 0 and its second in bit 1. Get_I2T reads bit 0 and
// Get_Asym reads bit 1, so the other bits of 0xFD do not matter.
TEST_F(DataLayerTest, ParamByteFlags)
{
    EXPECT_EQ(dl.Get_ParamByte(true, true), 3);
    EXPECT_EQ(dl.Get_ParamByte(false, true), 2);
    EXPECT_EQ(dl.Get_ParamByte(true, false), 1);
    EXPECT_FALSE(dl.Get_I2T(2));
    EXPECT_TRUE(dl.Get_Asym(2));
    EXPECT_TRUE(dl.Get_I2T(0xFD));
    EXPECT_FALSE(dl.Get_Asym(0xFD));
}

// Setting the target settings recomputes their values: Ir index 8 gives 0.8, Tsd index 2 gives
// 100, and ParamByte 1 sets I2T. Setting the reported settings leaves AktParamVal at its defaults.
TEST_F(DataLayerTest, TargetSettingsLetRecomputesValuesReportedSettingsLetDoesNot)
{
    ParameterType p;
    p.Ir = 8;
    p.Tsd = 2;
    p.ParamByte = 1;
    dl.setSollParam(p);
    EXPECT_EQ(dl.SollParamVal().Ir, 0.8f);
    EXPECT_EQ(dl.SollParamVal().Tsd, 100);
    EXPECT_TRUE(dl.SollParamVal().I2T);

    dl.setAktParam(p);
    EXPECT_EQ(dl.AktParamVal(), ParameterValType{});
}

// SetDevData derives the transformer from Iu and the frame the database gives. A pair with no
// transformer, such as 250 A in frame 4 or 630 A in frame 2, gives -1 and overwrites the preset 9.
// It also parses the type text into iGeraetetyp and sets bNullstrom, because the earth-current
// text is not "-".
TEST_F(DataLayerTest, DeviceCompletionAfterAProjectLoad)
{
    struct Case { int16_t iu; const char* frame; int16_t expected; };
    const Case cases[] = {
        {63, "2", 0}, {160, "2", 2}, {250, "2", 3}, {250, "3", 4}, {250, "4", -1},
        {630, "3", 6}, {630, "4", 7}, {630, "2", -1}, {1600, "4", 11}, {500, "3", 9},
    };
    for (const Case& c : cases) {
        DeviceDataType dev;
        dev.Iu = c.iu;
        dev.iWandlertyp = 9;
        dev.strGeraetetyp = "3";
        dev.strNullstrom = "DL2";
        dl.setDeviceData(dev);
        // The fake database returns this text for the device's "Baugroesse" parameter, and the
        // frame number is parsed from it.
        db.devParams["Baugroesse"] = c.frame;
        dl.SetDevData();
        EXPECT_EQ(dl.DeviceData().iWandlertyp, c.expected) << c.iu << " frame " << c.frame;
        EXPECT_EQ(dl.DeviceData().Baugroesse, QString(c.frame).toInt());
        EXPECT_EQ(dl.DeviceData().iGeraetetyp, 3);
        EXPECT_TRUE(dl.DeviceData().bNullstrom);
    }
    EXPECT_EQ(boxes.count(), 0);

    // A type text that is no number is reported; the other steps still run.
    DeviceDataType dev;
    // The frame is still "3" from the last loop case, so 400 A gives transformer 5.
    dev.Iu = 400;
    dev.strGeraetetyp = "QJ";
    dev.iGeraetetyp = 1;
    dev.strNullstrom = "-";
    dev.bNullstrom = true;
    dl.setDeviceData(dev);
    // The type text "QJ" raises one box titled SetDevData, and iGeraetetyp keeps 1. The
    // transformer is still set, and the earth-current text "-" clears bNullstrom.
    dl.SetDevData();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.messages()[0].title, "SetDevData");
    EXPECT_EQ(dl.DeviceData().iWandlertyp, 5);
    EXPECT_FALSE(dl.DeviceData().bNullstrom);
    EXPECT_EQ(dl.DeviceData().iGeraetetyp, 1);
}

TEST_F(DataLayerTest, DemoSettersStoreAndMarkTheirBlocks)
{
    dl.setDemoMode(true);
    bool any = false;
    CDataLayer::BlockFlags flags{};
    // IsBlockChanged reports which of the 16 blocks changed since the last call and clears the
    // marks, so this first call starts the test from no marks.
    dl.IsBlockChanged(any, flags);

    // Codes 0 to 7 map to fields. Ii, Isd, Ir and Tr mark block 12; Idn, Tsd, Tvdn and ParamByte
    // mark block 13.
    struct Case { int16_t param; uint8_t ParameterType::*field; int block; };
    const Case params[] = {
        {0, &ParameterType::Ii, 12}, {1, &ParameterType::Isd, 12}, {2, &ParameterType::Idn, 13},
        {3, &ParameterType::Ir, 12}, {4, &ParameterType::Tsd, 13}, {5, &ParameterType::Tvdn, 13},
        {6, &ParameterType::Tr, 12}, {7, &ParameterType::ParamByte, 13},
    };
    for (const Case& c : params) {
        dl.demo().SetDemoParam(c.param, 7);
        EXPECT_EQ(dl.demo().DemoAktParam().*c.field, 7) << c.param;
        dl.IsBlockChanged(any, flags);
        for (int b = 0; b < 16; ++b)
            EXPECT_EQ(flags[b], b == c.block) << "param " << c.param << " block " << b;
        // Resetting through setDemoAktParam marks no block, because the next case expects exactly
        // one marked block.
        dl.demo().setDemoAktParam(ParameterType{});
    }
    // The simulation names the setting (or ParamByte) instead of its code: the same field, the
    // same block.
    struct Named { Setting setting; uint8_t ParameterType::*field; int block; };
    const Named named[] = {
        {Setting::Ir, &ParameterType::Ir, 12},   {Setting::Ii, &ParameterType::Ii, 12},
        {Setting::Tr, &ParameterType::Tr, 12},   {Setting::Isd, &ParameterType::Isd, 12},
        {Setting::Tsd, &ParameterType::Tsd, 13}, {Setting::Idn, &ParameterType::Idn, 13},
        {Setting::Tvdn, &ParameterType::Tvdn, 13},
    };
    for (const Named& c : named) {
        SCOPED_TRACE(settingName(c.setting).toStdString());
        dl.demo().SetDemoParam(c.setting, 9);
        ParameterType expected{};
        expected.*c.field = 9;
        EXPECT_EQ(dl.demo().DemoAktParam(), expected);
        dl.IsBlockChanged(any, flags);
        for (int b = 0; b < 16; ++b)
            EXPECT_EQ(flags[b], b == c.block) << "block " << b;
        dl.demo().setDemoAktParam(ParameterType{});
    }
    dl.demo().SetDemoParamByte(3);
    EXPECT_EQ(dl.demo().DemoAktParam().ParamByte, 3);
    dl.IsBlockChanged(any, flags);
    EXPECT_TRUE(flags[13]);
    dl.demo().setDemoAktParam(ParameterType{});

    // Out of range: nothing stored, nothing marked; the display record is the simulation's own.
    dl.demo().SetDemoParam(8, 5);
    // Codes outside 0..7 and currents outside 1..5 are ignored.
    dl.demo().SetDemoParam(-1, 5);
    dl.demo().SetDemoStroeme(0, 50);
    dl.demo().SetDemoStroeme(6, 50);
    dl.IsBlockChanged(any, flags);
    EXPECT_EQ(flags, CDataLayer::BlockFlags{});
    EXPECT_EQ(dl.demo().DemoAktParam(), ParameterType{});
    EXPECT_EQ(dl.demo().DemoAktParamVal(), ParameterValType{});

    // Currents 1 and 2 mark block 0, currents 3 and 4 mark block 1, and current 5 marks block 2.
    const int currentBlocks[] = {0, 0, 1, 1, 2};
    for (int16_t i = 1; i <= 5; ++i) {
        dl.demo().SetDemoStroeme(i, 42.5f);
        dl.IsBlockChanged(any, flags);
        for (int b = 0; b < 16; ++b)
            EXPECT_EQ(flags[b], b == currentBlocks[i - 1]) << "current " << i << " block " << b;
    }

    // Replacing the live record marks blocks 9 and 10, and replacing its display record marks
    // blocks 10 and 11. A third call then finds nothing pending.
    dl.demo().setDemoAktDaten(LS_DataType{});
    dl.IsBlockChanged(any, flags);
    EXPECT_TRUE(flags[9] && flags[10] && !flags[11]);
    dl.demo().setDemoAktDatenVal(LS_DataValType{});
    dl.IsBlockChanged(any, flags);
    EXPECT_TRUE(!flags[9] && flags[10] && flags[11]);
    dl.IsBlockChanged(any, flags);
    EXPECT_EQ(flags, CDataLayer::BlockFlags{});
}

// An empty queue gives Status_Ok. Queued codes come out in order, and once only one remains it is
// handed out again on every call.
TEST_F(DataLayerTest, StatusChangeQueueHandsOutCodesInOrderThenTheLastOne)
{
    EXPECT_EQ(dl.demo().StatusAenderung(), Status_Ok);
    dl.demo().setStatusAenderung(Status_Ir);
    dl.demo().setStatusAenderung(Status_Lastw);
    EXPECT_EQ(dl.demo().StatusAenderung(), Status_Ir);
    EXPECT_EQ(dl.demo().StatusAenderung(), Status_Lastw);
    EXPECT_EQ(dl.demo().StatusAenderung(), Status_Lastw);
}

// The row maps: what the send rows carry per band, what a received table copies in, and the
// verification of a download's read-back.

#include "ixo/ixorowmaps.h"

#include "fakeixodb.h"
#include "interfaces/textlookup.h"
#include "platform/clock.h"
#include "testsupport/messagerecorder.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace ixo;

namespace {

// Two resource numbers get real templates with placeholders. Every other lookup comes back as
// "object number", which is why the expected box texts read like "DataLayerIxo 45".
struct RowMapTexts : ITextLookup {
    QString GetResourceText(const QString& object, int number) override
    {
        if (object == QLatin1String("DataLayerIxo") && number == 41)
            return QStringLiteral("Line ;n");
        if (object == QLatin1String("DataLayerIxo") && number == 10601)
            return QStringLiteral(";f: ;v (;a..;b)");
        return QStringLiteral("%1 %2").arg(object).arg(number);
    }
};

// Each given row overwrites a whole row of the initial table. Its index is the first byte minus
// 0x10, so 0x1B lands in row 11 and rows not given keep their initial bytes.
ReceiveTable rowsOf(std::initializer_list<std::array<uint8_t, 5>> rows)
{
    ReceiveTable t = initialReceiveTable();
    for (const auto& r : rows) {
        const int n = r[0] - 0x10;
        for (int c = 0; c < 5; ++c)
            t[n][c] = r[c];
    }
    return t;
}

// What a device that took the rows over reads back.
ReceiveTable echo(const SendTable& s)
{
    // All 16 rows are copied with all five bytes, including the leading row byte.
    ReceiveTable t = initialReceiveTable();
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 5; ++c)
            t[r][c] = s[r][c];
    return t;
}

class RowMaps : public ::testing::Test {
protected:
    testsupport::MessageRecorder boxes;
    FakeIxoDb db;
    RowMapTexts texts;
    // Members are built in declaration order (boxes, db, texts, maps, send) before this body runs,
    // so maps already exists when init hands it the fixture's db and texts. Because maps is
    // destroyed before them, those pointers stay valid for its whole life.
    RowMaps() { init(); }
    IxoRowMaps maps;
    SendTable send = initialSendTable();

    void init()
    {
        maps.setDevices(&db);
        maps.setTexts(&texts);
    }

    // Sends NewIxoParam and copies the echo back in as a download's read-back.
    bool roundTrip()
    {
        // The read-back is the echo of what was just loaded, copied in with after set to true.
        // Queued boxes are shown before Download_ok so the recorder has seen them.
        EXPECT_TRUE(maps.LadeNeueIxoParameter(send));
        bool after = true;
        EXPECT_TRUE(maps.KopiereAktuelleIxoParameter(echo(send), after));
        MessageService::showQueued();
        return maps.Download_ok();
    }
};

} // namespace

TEST_F(RowMaps, UploadExample)
{
    // Worked values: 0x58 = 88 = firmware 1.3.0, 0x04D2 = 1234, 0x000C = 12, 0x1E = 30, 0x2D = 45
    // and 0x1A = 26. In row 0x16, byte 3 is seconds and byte 4 is minutes.
    const ReceiveTable rows = rowsOf({
        {0x10, 0x01, 0x58, 0x02, 0x01},  // HW 1, firmware 1.3.0, language 2, absolute display
        {0x11, 0x03, 0x01, 0x00, 0x00},  // profile 3, start-up stop
        {0x12, 0x04, 0xD2, 0x01, 0x00},  // password 1234, daylight saving
        {0x13, 0x05, 0x06, 0x07, 0x08},  // IR II TR ISD
        {0x14, 0x09, 0x0A, 0x0B, 0x01},  // TSD IDN TVDN ParamByte
        {0x15, 0x00, 0x0C, 0x01, 0x00},  // changeover 12, switching element 1
        {0x16, 0x00, 0x00, 0x1E, 0x2D},  // 30 s, 45 min
        {0x17, 0x0B, 0x19, 0x03, 0x1A},  // 11 h, 25.03.26
        {0x18, 0x00, 0x12, 0x34, 0x56},  // serial number
        {0x19, 0x29, 0x02, 0x03, 0x04},  // Q0 (motor function 101) .. Q3
        {0x1A, 0x15, 0x15, 0x01, 0x02},  // Q4 Q5 (input selection), lines 0 1
        {0x1B, 0x03, 0x04, 0x05, 0x06},  // lines 2..5
    });
    QSignalSpy received(&maps, &IxoRowMaps::OnDataReceived);
    // Set so the assertion further down shows that a copy-in zeroes NewIxoParam's profile.
    maps.NewIxoParam.ProfibusProfil = 5;
    // false marks a first read, not the read-back of a download.
    bool after = false;
    ASSERT_TRUE(maps.KopiereAktuelleIxoParameter(rows, after));

    const Ixo_ParameterType& a = maps.AktIxoParam;
    EXPECT_EQ(a.Uebernahme, -1);
    EXPECT_EQ(a.HWVersion, 1);
    EXPECT_EQ(a.SWVersion, 88);
    EXPECT_EQ(a.LanguageID, 2);
    EXPECT_EQ(a.DarstellungAbsolut, 1);
    EXPECT_EQ(a.ProfibusProfil, 3);
    EXPECT_EQ(a.AnlaufHalt, 1);
    EXPECT_EQ(a.Passwort, 1234);
    EXPECT_EQ(a.Sommerzeit, 1);
    EXPECT_EQ((std::array<int, 8>{a.IR, a.II, a.TR, a.ISD, a.TSD, a.IDN, a.TVDN, a.ParamByte}),
              (std::array<int, 8>{5, 6, 7, 8, 9, 10, 11, 1}));
    EXPECT_EQ(a.Umschaltzeit, 12);
    EXPECT_EQ(a.SchaltelementTyp, 1);
    EXPECT_EQ(a.Motorfunktion, 101);
    // Q0 takes the motor function 101 itself. Q4 and Q5 hold 21, and SelektEingaenge reads 1.
    EXPECT_EQ(a.Ausgangbedingung, (std::array<uint8_t, 6>{101, 2, 3, 4, 21, 21}));
    EXPECT_EQ(a.SelektEingaenge, 1);
    EXPECT_EQ(a.Zeile, (std::array<uint8_t, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ((std::array<int, 6>{a.Sekunden, a.Minuten, a.Stunden, a.Tag, a.Monat, a.Jahr}),
              (std::array<int, 6>{30, 45, 11, 25, 3, 26}));
    // The serial number is big-endian over the four data bytes: 0x00 << 24 | 0x12 << 16 | 0x34 <<
    // 8 | 0x56 = 1193046.
    EXPECT_EQ(a.Seriennr_Start, 1193046);
    EXPECT_EQ(maps.SWVersion, 88);
    EXPECT_EQ(maps.NewIxoParam.ProfibusProfil, 0);
    // Sprache[4] gets resource number 5, one above its index, and Sprache[5] stays empty.
    EXPECT_EQ(maps.Sprache[4], QStringLiteral("SprachenIxo 5"));
    EXPECT_TRUE(maps.Sprache[5].isEmpty());
    // An accepted copy-in emits OnDataReceived once and raises no box.
    EXPECT_EQ(received.count(), 1);
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(RowMaps, UnknownCodesAreReportedAndTheRestIsKept)
{
    ReceiveTable rows = rowsOf({{0x10, 0x01, 0x58, 0x00, 0x00},
                                {0x13, 0x05, 0x06, 0x07, 0x08},
                                {0x15, 0x00, 0x0C, 0x00, 0x00},
                                {0x19, 0x01, 0x02, 0x23, 0x04},     // Q2 code 35: unknown
                                {0x1A, 0x05, 0x06, 0x32, 0x02}});   // line 0 code 50: unknown
    bool after = false;
    ASSERT_TRUE(maps.KopiereAktuelleIxoParameter(rows, after));
    MessageService::showQueued();
    const Ixo_ParameterType& a = maps.AktIxoParam;
    // Only the unknown entries are replaced, by DefaultOutput and DefaultDisplay. Every other
    // field, such as IR, is taken as read.
    EXPECT_EQ(a.Ausgangbedingung, (std::array<uint8_t, 6>{1, 2, IxoRowMaps::DefaultOutput, 4, 5, 6}));
    EXPECT_EQ(a.Zeile[0], IxoRowMaps::DefaultDisplay);
    EXPECT_EQ(a.Zeile[1], 2);
    EXPECT_EQ(a.IR, 5);
    // The line entry comes from the "Line ;n" template with ;n set to the line index 0.
    EXPECT_EQ(maps.unknownCodes(), (QStringList{QStringLiteral("Q2: 35"), QStringLiteral("Line 0: 50")}));
    // Both unknown codes are reported in a single box.
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.contains(QStringLiteral("Q2: 35")));
    EXPECT_TRUE(boxes.contains(QStringLiteral("Line 0: 50")));

    // In a read-back the unknown code is a mismatch, also where the fallback equals what was sent.
    maps.NewIxoParam.SWVersion = 88;
    maps.NewIxoParam.Ausgangbedingung = {1, 2, 15, 4, 5, 6};
    maps.SWVersion = 88;
    ASSERT_TRUE(maps.LadeNeueIxoParameter(send));
    rows = echo(send);
    // Row 9 is the 0x19 row, and byte 3 is Q2.
    rows[9][3] = 35;
    after = true;
    ASSERT_TRUE(maps.KopiereAktuelleIxoParameter(rows, after));
    EXPECT_FALSE(maps.Download_ok());
    // In a read-back an unknown code compares as -1, so the check fails even though its fallback,
    // 15, equals the 15 that was sent.
    EXPECT_EQ(maps.strFehlerListe, QStringLiteral("Q2: Soll: 15<> Ist: -1"));
}

TEST_F(RowMaps, AVersionOutsideTheRangeIsRefusedAndChangesNothing)
{
    // The database minimum 1.2.0 is byte 80. The first copy-in's 0x49 = 73 = 1.1.1 is below it.
    db.minVersion = QStringLiteral("1.2.0");
    QSignalSpy received(&maps, &IxoRowMaps::OnDataReceived);
    const Ixo_ParameterType before = maps.AktIxoParam;
    bool after = false;
    EXPECT_FALSE(maps.KopiereAktuelleIxoParameter(rowsOf({{0x10, 0x01, 0x49, 0x00, 0x00}}), after));
    // A read-back from a device whose version changed since the version read.
    maps.SWVersion = 88;
    after = true;
    EXPECT_FALSE(maps.KopiereAktuelleIxoParameter(rowsOf({{0x10, 0x01, 0x59, 0x00, 0x00}}), after));
    MessageService::showQueued();
    // Neither refusal changes AktIxoParam or emits a signal, but each raises its own box.
    EXPECT_EQ(maps.AktIxoParam, before);
    EXPECT_EQ(received.count(), 0);
    ASSERT_EQ(boxes.count(), 2);
    // The first box joins template 1 with template 2 followed by the refused version's dotted
    // text.
    EXPECT_EQ(boxes.messages()[0].text, QStringLiteral("DataLayerIxo 1\r\nDataLayerIxo 2 1.1.1"));
    EXPECT_EQ(boxes.messages()[1].title, QStringLiteral("Kyr-Uvo-Soft"));
}

TEST(IxoRowMapsTables, FreeOutputsUnderEachMotorFunction)
{
    const struct {
        int f;
        const char* free;
    } cases[] = {{99, "012345"}, {100, "12345"}, {101, "2345"}, {102, "145"}, {103, "45"}, {0, "012345"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.f);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(IsAusgangsbedingungEnabled(c.f, i), QByteArray(c.free).contains(char('0' + i))) << i;
    }
}

TEST(IxoRowMapsTables, Band11DisplayAddresses)
{
    const struct {
        uint8_t version;
        int code;
        uint32_t address;
    } cases[] = {
        {73, 0, 0xFF1FD7}, {74, 0, 0xFF2106}, {73, 7, 0xFF1FD7 + 140}, {73, 8, 0xFF209F}, {72, 8, 0xFF21CE},
        {73, 13, 0xFF221B}, {79, 14, 0xFF234A + 20}, {73, 15, 0xFF212B}, {74, 16, 0xFF225A + 20},
        {73, 17, 0xFF21B7}, {74, 19, 0xFF22E6 + 40}, {73, 20, 0}, {74, 25, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.version) << " code " << c.code);
        EXPECT_EQ(displayAddress(c.version, c.code), c.address);
    }
    // Codes 0 to 19 map back from their address. Address 0 maps to code 20.
    for (uint8_t v : {uint8_t(73), uint8_t(74)}) {
        for (int k = 0; k < 20; ++k)
            EXPECT_EQ(displayCodeOfAddress(v, displayAddress(v, k)), k);
        EXPECT_EQ(displayCodeOfAddress(v, 0), 20);
    }
    // An address of the other version's layout is no display content here.
    EXPECT_EQ(displayCodeOfAddress(74, 0xFF1FD7), 20);
}

TEST_F(RowMaps, Band11DisplayLineZeroGoesOutAsTheVersionsAddress)
{
    for (const auto& [version, b1, b2, b3] : {std::tuple{73, 0xFF, 0x1F, 0xD7}, std::tuple{74, 0xFF, 0x21, 0x06}}) {
        SCOPED_TRACE(version);
        maps.NewIxoParam.SWVersion = uint8_t(version);
        maps.NewIxoParam.Zeile = {1, 0, 0, 0, 0, 0};  // device code 1 = display code 0; 0 = none
        ASSERT_TRUE(maps.LadeNeueIxoParameter(send));
        EXPECT_EQ((std::array<int, 3>{send[9][1], send[9][2], send[9][3]}), (std::array<int, 3>{b1, b2, b3}));
        EXPECT_EQ((std::array<int, 3>{send[10][1], send[10][2], send[10][3]}), (std::array<int, 3>{0, 0, 0}));
    }
}

TEST_F(RowMaps, Band11MotorFunctionAndOutputFlags)
{
    Ixo_ParameterType& p = maps.NewIxoParam;
    // Changeover time 300 = 1*256 + 44 goes out as bytes 1 and 44. Byte 3 carries 40 with 128
    // added for switching element 1. Only row 9's output byte gets 224 added, and row 15 stays
    // empty.
    p.SWVersion = 74;
    p.Motorfunktion = 100;
    p.SchaltelementTyp = 1;
    p.Umschaltzeit = 300;
    p.Ausgangbedingung = {3, 3, 3, 3, 3, 3};
    ASSERT_TRUE(maps.LadeNeueIxoParameter(send));
    EXPECT_EQ(send[5][1], 1);
    EXPECT_EQ(send[5][2], 44);
    EXPECT_EQ(send[5][3], 40 + 128);
    EXPECT_EQ(send[9][4], 3 + 224);
    for (int r = 10; r <= 14; ++r)
        EXPECT_EQ(send[r][4], 3) << r;
    EXPECT_EQ(send[15], (SendRow{0x1F, 0, 0, 0, 0}));

    // Read back: flags and the switching element come off again.
    bool after = false;
    // Copying the echo back strips the added flags and restores the motor function, the switching
    // element, the time and the outputs unchanged.
    ASSERT_TRUE(maps.KopiereAktuelleIxoParameter(echo(send), after));
    EXPECT_EQ(maps.AktIxoParam.Motorfunktion, 100);
    EXPECT_EQ(maps.AktIxoParam.SchaltelementTyp, 1);
    EXPECT_EQ(maps.AktIxoParam.Umschaltzeit, 300);
    EXPECT_EQ(maps.AktIxoParam.Ausgangbedingung, p.Ausgangbedingung);
}

TEST_F(RowMaps, Band12LanguageAboveFourGoesOutAsOne)
{
    maps.NewIxoParam.SWVersion = 88;
    maps.NewIxoParam.LanguageID = 5;
    // Pre-filled so the assertion further down shows that loading clears rows 12 to 15 back to
    // just their row byte.
    send[13] = {0x1D, 9, 9, 9, 9};
    ASSERT_TRUE(maps.LadeNeueIxoParameter(send));
    // A language above 4 is sent as 1, and NewIxoParam itself is changed to 1 as well.
    EXPECT_EQ(maps.NewIxoParam.LanguageID, 1);
    EXPECT_EQ(send[0][3], 1);
    for (int r = 12; r < 16; ++r)
        EXPECT_EQ(send[r], (SendRow{uint8_t(0x10 + r), 0, 0, 0, 0}));
}

TEST_F(RowMaps, BeforeBand11TheMotorRowsStayUntouched)
{
    // Version 64 is before Band11, so loading leaves row 5 and rows 9 to 15 empty. Copying in
    // leaves the motor function, changeover time and lines as they were.
    maps.NewIxoParam.SWVersion = 64;
    maps.NewIxoParam.Motorfunktion = 101;
    maps.NewIxoParam.Umschaltzeit = 50;
    ASSERT_TRUE(maps.LadeNeueIxoParameter(send));
    EXPECT_EQ(send[5], (SendRow{0x15, 0, 0, 0, 0}));
    for (int r = 9; r < 16; ++r)
        EXPECT_EQ(send[r], (SendRow{uint8_t(0x10 + r), 0, 0, 0, 0}));

    maps.AktIxoParam.Motorfunktion = 102;
    maps.AktIxoParam.Umschaltzeit = 7;
    maps.AktIxoParam.Zeile = {9, 9, 9, 9, 9, 9};
    bool after = false;
    ASSERT_TRUE(maps.KopiereAktuelleIxoParameter(echo(send), after));
    EXPECT_EQ(maps.AktIxoParam.Motorfunktion, 102);
    EXPECT_EQ(maps.AktIxoParam.Umschaltzeit, 7);
    EXPECT_EQ(maps.AktIxoParam.Zeile, (std::array<uint8_t, 6>{9, 9, 9, 9, 9, 9}));
}

TEST_F(RowMaps, APasswordBeyondSixteenBitsEndsTheSendWithAnErrorBox)
{
    // 70000 does not fit the 16 bits of 65535, so loading stops with a box titled after the
    // method.
    maps.NewIxoParam.Passwort = 70000;
    EXPECT_FALSE(maps.LadeNeueIxoParameter(send));
    MessageService::showQueued();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.messages()[0].title, QStringLiteral("LadeNeueIxoParameter"));
    EXPECT_EQ(boxes.messages()[0].text, QStringLiteral("Error(6): Overflow"));
    // Rows are filled in order. Row 1 was already written when the password in row 2 failed, and
    // row 3 was never reached.
    EXPECT_EQ(send[1][1], 7);        // written before the password
    EXPECT_EQ(send[3], (SendRow{0x13, 0, 0, 0, 0}));  // not reached
}

// ---------------------------------------------------------------------------------------------
// Verification

TEST_F(RowMaps, ComparisonLimits)
{
    // Arguments are name, sent value, read value, minimum and maximum. Values that are both below
    // the minimum or both above the maximum count as equal. A read value at the maximum matches a
    // sent value above it. Each mismatch adds one "name: Soll: s<> Ist: i" line, with lines joined
    // by \r\n.
    const struct {
        qint64 soll, ist;
        bool equal;
    } cases[] = {
        {5, 5, true},
        {5, 6, false},
        {-1, -2, true},   // both below the range: not compared
        {-1, 0, false},
        {20, 30, true},   // both above
        {20, 15, true},   // the device limited the value to max
        {20, 14, false},
        {15, 20, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.soll << " / " << c.ist);
        maps.strFehlerListe.clear();
        EXPECT_EQ(maps.VergleichData(QStringLiteral("X"), c.soll, c.ist, 0, 15, true), c.equal);
        EXPECT_EQ(maps.strFehlerListe.isEmpty(), c.equal);
    }
    maps.strFehlerListe.clear();
    EXPECT_FALSE(maps.VergleichData(QStringLiteral("A"), 1, 2, 0, 15, true));
    EXPECT_FALSE(maps.VergleichData(QStringLiteral("B"), 3, 4, 0, 15, false));
    EXPECT_EQ(maps.strFehlerListe, QStringLiteral("A: Soll: 1<> Ist: 2\r\nB: Soll: 3<> Ist: 4"));
}

TEST_F(RowMaps, AFaithfulReadBackVerifiesInEveryBand)
{
    // Band 1.2+ with a fieldbus profile (the copy-in zeroes NewIxoParam's profile), band 1.1 with
    // an input selection the band does not carry, and before 1.1 with a changeover time that
    // differs from the one read before (that band does not carry it).
    for (uint8_t version : {uint8_t(88), uint8_t(74), uint8_t(64)}) {
        SCOPED_TRACE(int(version));
        Ixo_ParameterType& p = maps.NewIxoParam;
        p = Ixo_ParameterType{};
        p.SWVersion = version;
        p.ProfibusProfil = 3;
        p.Passwort = 4321;
        // Band11 does not carry the input selection, so only version 74 sets it, to show that it
        // is not compared.
        p.SelektEingaenge = version == 74 ? 1 : 0;
        p.Umschaltzeit = 250;
        p.Motorfunktion = version == 64 ? 99 : 102;
        p.Ausgangbedingung = {1, 2, 3, 4, 5, 6};
        // In band 1.2 and later Q0 carries the motor function, so Q0 must equal it for a faithful
        // echo.
        if (version == 88)
            p.Ausgangbedingung[0] = 102;  // Q0 carries the motor function
        p.Zeile = {0, 1, 2, 3, 4, 5};
        p.IR = 9;
        p.Tag = 3;
        p.Monat = 4;
        p.Jahr = 26;
        p.Stunden = 10;
        // The earlier changeover time differs from the one sent. Version 64 does not carry it, so
        // it must not cause a failure.
        maps.AktIxoParam.Umschaltzeit = 12;
        // SWVersion must match the version byte of the echo, or the read-back is refused.
        maps.SWVersion = version;
        EXPECT_TRUE(roundTrip()) << maps.strFehlerListe.toStdString();
        EXPECT_TRUE(maps.strFehlerListe.isEmpty());
    }
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(RowMaps, TheReadBackClockMayHaveRunOnSinceSending)
{
    ManualClock clock;
    // install returns the clock it replaced, and that clock is put back at the end of the test.
    Clock* previous = Clock::install(&clock);
    Ixo_ParameterType& p = maps.NewIxoParam;
    p.SWVersion = 88;
    // Sent one second before the new year; read back two seconds later.
    p.Jahr = 26, p.Monat = 12, p.Tag = 31, p.Stunden = 23, p.Minuten = 59, p.Sekunden = 59;
    maps.SWVersion = 88;
    ASSERT_TRUE(maps.LadeNeueIxoParameter(send));
    // Reads back as 00:00:01 on 1.1.27, two seconds after the 23:59:59 on 31.12.26 that was sent.
    // This matches the 2000 ms the clock is advanced.
    send[6] = {0x16, 0, 0, 1, 0};
    send[7] = {0x17, 0, 1, 1, 27};
    clock.advance(2000);
    bool after = true;
    ASSERT_TRUE(maps.KopiereAktuelleIxoParameter(echo(send), after));
    EXPECT_TRUE(maps.Download_ok()) << maps.strFehlerListe.toStdString();

    // A clock an hour off is a mismatch.
    send[7] = {0x17, 1, 1, 1, 27};
    ASSERT_TRUE(maps.KopiereAktuelleIxoParameter(echo(send), after));
    EXPECT_FALSE(maps.Download_ok());
    // Hour 1 instead of 0 is beyond the run-on, and the line is named by the hour's template.
    EXPECT_TRUE(maps.strFehlerListe.contains(QStringLiteral("DataLayerIxo 45: Soll: 23<> Ist: 1")));
    Clock::install(previous);
}

TEST_F(RowMaps, TheFailureListNeverShowsThePassword)
{
    maps.NewIxoParam.SWVersion = 88;
    maps.NewIxoParam.Passwort = 4711;
    maps.SWVersion = 88;
    ASSERT_TRUE(maps.LadeNeueIxoParameter(send));
    // The password 4711 = 0x1267 becomes 0x1067 = 4199 in the echo.
    send[2][1] = 0x10;  // 4096 + 0x67
    send[3][1] = 3;     // IR sent 0, read back 3
    bool after = true;
    ASSERT_TRUE(maps.KopiereAktuelleIxoParameter(echo(send), after));
    EXPECT_FALSE(maps.Download_ok());
    EXPECT_EQ(maps.strFehlerListe,
              QStringLiteral("KyrIxoControl 280: Soll: ****<> Ist: ****\r\nKyrIxoControl 180: Soll: 0<> Ist: 3"));
    EXPECT_FALSE(maps.strFehlerListe.contains(QStringLiteral("4711")));
}

TEST_F(RowMaps, OutputsAreComparedOnlyWhereTheyAreFree)
{
    // The first copy-in captures the input selection: Q4 and Q5 are inputs from then on, even
    // after the user switched the selection off.
    Ixo_ParameterType& p = maps.NewIxoParam;
    p.SelektEingaenge = 1;
    bool after = false;
    // This first copy-in records iSelektAtFirstCopy as 1 while SelektEingaenge is 1. Q4 and Q5
    // count as inputs from then on.
    ASSERT_TRUE(maps.KopiereAktuelleIxoParameter(rowsOf({{0x10, 0x01, 0x58, 0x00, 0x00}, {0x15, 0x00, 0x0C, 0x00, 0x00}}), after));
    EXPECT_EQ(maps.iSelektAtFirstCopy, 1);
    p.SelektEingaenge = 0;

    p.SWVersion = 88;
    p.Motorfunktion = 101;  // takes Q0 and Q1; Q0 carries the motor function
    p.Ausgangbedingung = {101, 2, 3, 4, 5, 6};
    ASSERT_TRUE(maps.LadeNeueIxoParameter(send));
    send[9][2] = 7;   // Q1 differs: taken by the motor function
    send[10][1] = 7;  // Q4 differs: an input
    send[9][3] = 7;   // Q2 differs: compared
    after = true;
    ASSERT_TRUE(maps.KopiereAktuelleIxoParameter(echo(send), after));
    // Only Q2 is listed. Q1, taken by motor function 101, and Q4, an input, are skipped even
    // though they differ.
    EXPECT_EQ(maps.strFehlerListe, QStringLiteral("Q2: Soll: 3<> Ist: 7"));
}

TEST_F(RowMaps, ALimitTheDatabaseDoesNotGiveEndsTheVerification)
{
    // GetMax returns an empty text for every field.
    struct NoLimits : FakeIxoDb {
        QString GetMax(const QString&, const QString&) override { return {}; }
    } noLimits;
    maps.setDevices(&noLimits);
    maps.NewIxoParam.SWVersion = 88;
    maps.SWVersion = 88;
    ASSERT_TRUE(maps.LadeNeueIxoParameter(send));
    bool after = true;
    ASSERT_TRUE(maps.KopiereAktuelleIxoParameter(echo(send), after));
    MessageService::showQueued();
    // The missing limit fails the verification and raises a single box titled DatenUebertragen.
    EXPECT_FALSE(maps.Download_ok());
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.messages()[0].title, QStringLiteral("DatenUebertragen"));
}

namespace {

// A valid record of firmware 1.3.0 (the upload example's rows).
ReceiveTable validRows()
{
    return rowsOf({
        {0x10, 0x01, 0x58, 0x02, 0x01},
        {0x11, 0x03, 0x01, 0x00, 0x00},
        {0x12, 0x04, 0xD2, 0x01, 0x00},
        {0x13, 0x05, 0x06, 0x07, 0x08},
        {0x14, 0x09, 0x0A, 0x0B, 0x01},
        {0x15, 0x00, 0x0C, 0x01, 0x00},
        {0x16, 0x00, 0x00, 0x1E, 0x2D},
        {0x17, 0x0B, 0x19, 0x03, 0x1A},
        {0x18, 0x00, 0x12, 0x34, 0x56},
        {0x19, 0x29, 0x02, 0x03, 0x04},
        {0x1A, 0x15, 0x15, 0x01, 0x02},
        {0x1B, 0x03, 0x04, 0x05, 0x06},
    });
}

} // namespace

// A record with a value outside its field's range is refused whole before anything of it is taken
// over: one box names the field and the value (the password's masked); the device's record, the
// record to write and the language names keep what they held, and no record is announced. The
// limits themselves, and an unset clock, are taken.
TEST_F(RowMaps, ARecordOutOfRangeIsRefusedWhole)
{
    struct Case {
        const char* what;
        int row;
        // The four bytes replace bytes 1 to 4 of table row `row`, where row 0 is the 0x10 row.
        std::array<uint8_t, 4> data;
        const char* line;  // field name and value as the box names them
    };
    const Case refused[] = {
        {"serial number from 2^31", 8, {0x80, 0x00, 0x00, 0x00}, "Druckvorlage 12: 2147483648"},
        {"serial number beyond 24 bits", 8, {0x01, 0x00, 0x00, 0x00}, "Druckvorlage 12: 16777216"},
        {"password 65535", 2, {0xFF, 0xFF, 0x01, 0x00}, "KyrIxoControl 280: ****"},
        {"password 10000", 2, {0x27, 0x10, 0x01, 0x00}, "KyrIxoControl 280: ****"},
        {"Ir position 250", 3, {250, 0x06, 0x07, 0x08}, "KyrIxoControl 180: 250"},
        {"Tsd position 250", 4, {250, 0x0A, 0x0B, 0x01}, "KyrIxoControl 185: 250"},
        {"display language 6", 0, {0x01, 0x58, 0x06, 0x01}, "KyrIxoControl 70: 6"},
        {"absolute display 2", 0, {0x01, 0x58, 0x02, 0x02}, "KyrIxoControl 605: 2"},
        {"profile 8", 1, {0x08, 0x01, 0x00, 0x00}, "Druckvorlage 9: 8"},
        {"start-up stop 2", 1, {0x03, 0x02, 0x00, 0x00}, "KyrIxoControl 82: 2"},
        {"changeover time 0", 5, {0x00, 0x00, 0x01, 0x00}, "KyrIxoControl 239: 0"},
        {"changeover time 1000", 5, {0x03, 0xE8, 0x01, 0x00}, "KyrIxoControl 239: 1000"},
        {"changeover time 40000", 5, {0x9C, 0x40, 0x01, 0x00}, "KyrIxoControl 239: 40000"},
        {"switching element 2", 5, {0x00, 0x0C, 0x02, 0x00}, "KyrIxoControl 236: 2"},
        {"month 13", 7, {0x0B, 0x19, 0x0D, 0x1A}, "DataLayerIxo 43: 13"},
        {"hour 24", 7, {0x18, 0x19, 0x03, 0x1A}, "DataLayerIxo 45: 24"},
        {"minute 60", 6, {0x00, 0x00, 0x1E, 0x3C}, "DataLayerIxo 10602: 60"},
    };
    // The valid record with the case's row replaced, taken over; the boxes it raised are shown.
    const auto takeOver = [&](const Case& c) {
        // Boxes are cleared per case so each case's count covers only its own copy-in.
        ReceiveTable rows = validRows();
        for (int i = 0; i < 4; ++i)
            rows[c.row][i + 1] = c.data[i];
        boxes.clear();
        bool after = false;
        const bool taken = maps.KopiereAktuelleIxoParameter(rows, after);
        MessageService::showQueued();
        return taken;
    };
    QSignalSpy received(&maps, &IxoRowMaps::OnDataReceived);
    const Ixo_ParameterType aktBefore = maps.AktIxoParam;
    const Ixo_ParameterType newBefore = maps.NewIxoParam;
    const auto languagesBefore = maps.Sprache;
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(takeOver(c));
        EXPECT_EQ(maps.AktIxoParam, aktBefore);
        EXPECT_EQ(maps.NewIxoParam, newBefore);
        EXPECT_EQ(maps.Sprache, languagesBefore);
        EXPECT_EQ(received.count(), 0);
        ASSERT_EQ(boxes.count(), 1);
        // Each box starts with resource 10600's text. The password is masked, so 65535 never
        // appears.
        EXPECT_TRUE(boxes.messages()[0].text.startsWith(QStringLiteral("DataLayerIxo 10600"))) << boxes.messages()[0].text.toStdString();
        EXPECT_TRUE(boxes.contains(QLatin1String(c.line))) << boxes.messages()[0].text.toStdString();
        EXPECT_FALSE(boxes.contains(QStringLiteral("65535")));
    }

    // The line field is not checked for these cases. An all-zero row 7 means an unset clock and is
    // accepted.
    const Case taken[] = {
        {"limits", 2, {0x27, 0x0F, 0x01, 0x00}, "9999"},
        {"serial number 2^24 - 1", 8, {0x00, 0xFF, 0xFF, 0xFF}, "16777215"},
        {"changeover time 999", 5, {0x03, 0xE7, 0x01, 0x00}, "999"},
        {"unset clock", 7, {0x00, 0x00, 0x00, 0x00}, "0"},
    };
    for (const Case& c : taken) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(takeOver(c));
        EXPECT_EQ(boxes.count(), 0);
    }
    // The four accepted copy-ins emit once each, and the refused ones not at all.
    EXPECT_EQ(received.count(), 4);
}

// The evaluation of received cycles through the data layer's public calls: identification,
// the conversion of the decoded records, the mode and page commands, the demo evaluation and the
// re-entrancy guard of the evaluation. The decoding itself is tested in cycledecoder_test.cpp.

#include "datalayerfixture.h"

#include "device_db/kyrdevinfo.h"
#include "platform/clock.h"
#include "platform/vb.h"
#include "testsupport/messagerecorder.h"
#include "testsupport/pty.h"

#include <QSignalSpy>
#include <QStringList>
#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace selvanetest;

namespace {

using Blocks = std::vector<std::pair<int, std::array<uint8_t, 4>>>;

// A receive cycle in which the given blocks arrived with the given data bytes.
CDataLayer::ReceiveMatrix cycleOf(const Blocks& blocks)
{
    CDataLayer::ReceiveMatrix m{};
    for (const auto& [b, d] : blocks)
        m[b] = {static_cast<uint8_t>(0x80 | b), d[0], d[1], d[2], d[3]};
    return m;
}

// The link hands the cycle to the data layer twice, then the host's poll step runs. True when the
// records were brought up to date (OnDataChanged).
bool poll(CDataLayer& dl, const Blocks& blocks)
{
    QSignalSpy changed(&dl, &CDataLayer::OnDataChanged);
    CDataLayer::ReceiveMatrix m = cycleOf(blocks);
    // As a trip unit sends them: every cycle again (what changes rarely is taken from the second).
    emit dl.pCommunication()->Datenuebernahme(m);
    emit dl.pCommunication()->Datenuebernahme(m);
    dl.NewData();
    return changed.count() == 1;
}

// The identification blocks of a trip unit: serial 66051 and the transformer in block 14, type,
// firmware 1.1.1 and module in block 15, the variant number (when not 0) in block 2.
Blocks identification(uint8_t type, uint8_t wandler, uint8_t module, int32_t variant = 0)
{
    Blocks b{{14, {1, 2, 3, wandler}}, {15, {type, 0x49, module, 0}}};
    if (variant != 0)
        b.push_back({2, {static_cast<uint8_t>(variant & 0xFF), static_cast<uint8_t>(variant >> 8), 0, 0}});
    return b;
}

Blocks operator+(Blocks a, const Blocks& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Counts the device-name lookups and answers them only while `known` is set.
class IdentDb : public FakeDevInfo {
public:
    IdentDb()
    {
        keys.clear();
        keys[QStringLiteral("typ_52")] = {QStringLiteral("QW4-#-3P"), QStringLiteral("-")};
        keys[QStringLiteral("typ_20")] = {QStringLiteral("QW4-#-3P"), QStringLiteral("-")};
        keys[QStringLiteral("typ_19")] = {QStringLiteral("QP3-#-4P"), QStringLiteral("60")};
        keys[QStringLiteral("typ_83")] = {QStringLiteral("QP3-#-4PG"), QStringLiteral("100")};
        keys[QStringLiteral("typ_9")] = {QStringLiteral("QP3-#-4P"), QStringLiteral("50")};
        keys[QStringLiteral("typ_42")] = {QStringLiteral("QPX3-#-3P"), QStringLiteral("-")};
        keys[QStringLiteral("typ_8")] = {QStringLiteral("QK2-#-3P"), QStringLiteral("-")};
        keys[QStringLiteral("typ_60")] = {QStringLiteral("XY3-#-3P"), QStringLiteral("-")};
        keys[QStringLiteral("typ_99")] = {QStringLiteral("DL4"), QStringLiteral("-")};
        keys[QStringLiteral("wandler_3")] = {QStringLiteral("250"), QStringLiteral("2")};
        keys[QStringLiteral("wandler_4")] = {QStringLiteral("250"), QStringLiteral("3")};
        keys[QStringLiteral("wandler_7")] = {QStringLiteral("630"), QStringLiteral("4")};
        devParams[QStringLiteral("Nennstrom")] = QStringLiteral("250");
        devParams[QStringLiteral("Wandlerstrom")] = QStringLiteral("250.5");
        devParams[QStringLiteral("Pole")] = QStringLiteral("4");
        devParams[QStringLiteral("Norm")] = QStringLiteral("IEC 60947-2");
    }
    bool known = true;
    QStringList asked;
    QString GetDevTypeStr(const QString& hwtyp) override
    {
        asked << hwtyp;
        return known ? QStringLiteral("Dev ") + hwtyp : QString();
    }
};

// A manual clock that is the program's clock for as long as it lives; the clock before it is again
// after.
class InstalledClock : public ManualClock {
public:
    InstalledClock() : m_before(Clock::install(this)) {}
    ~InstalledClock() override { Clock::install(m_before); }
    InstalledClock(const InstalledClock&) = delete;
    InstalledClock& operator=(const InstalledClock&) = delete;

private:
    Clock* m_before;
};

// A known frame-2 device ("Dev QK2-250-3P") in every cycle that carries these blocks.
const Blocks kKnownDevice = identification(0x08, 3, 0x00);

// A data layer with this database and these texts, English, its port the pty's far end; no
// trace lines.
void prepare(CDataLayer& dl, IDeviceLookup& db, ITextLookup& texts, const testsupport::PtyPair& pty)
{
    dl.setDebugmessage(false);
    dl.setobKyrInfo(&db);
    dl.setobKyrResText(&texts);
    dl.setiLanguage(1);
    dl.pCommunication()->setDevicePath(pty.slavePath());
}

// The data layer on a silent pseudo-terminal, with the small database and texts; messages are
// logged. Not linked yet.
struct EvaluationTest : ::testing::Test {
    IdentDb db;
    FakeTexts texts;
    testsupport::MessageRecorder boxes;
    testsupport::PtyPair pty;
    CDataLayer dl;
    QStringList messages;

    EvaluationTest()
    {
        prepare(dl, db, texts, pty);
        QObject::connect(&dl, &CDataLayer::Message, [this](const QString& m) { messages << m; });
    }
    ~EvaluationTest() override { dl.Unlink(); }

    // A new link: the records start afresh.
    void relink()
    {
        dl.Unlink();
        dl.Link();
    }
    bool poll(const Blocks& blocks) { return ::poll(dl, blocks); }
    uint8_t pendingCommand() const { return dl.pCommunication()->protocol().pendingCommand(); }
};

// The same, linked.
struct CycleTest : EvaluationTest {
    CycleTest() { dl.Link(); }
};

QString refusal(const QString& deviceName)
{
    return QStringLiteral("DL10\r\nDL37 ") + deviceName + QStringLiteral("\r\nDL11");
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Identification

TEST_F(EvaluationTest, IdentificationExpandsTheTypeKeyAndReadsTheDevice)
{
    struct Case {
        uint8_t type, wandler, module;
        int32_t variant;
        const char* key;         // expanded key asked of the database
        const char* nullstrom;
        bool bNullstrom;
        int geraetetyp;
        const char* familie;
        bool modul, idnModul, na;
    };
    const Case cases[] = {
        {0x34, 7, 0x00, 0, "QW4-630-3P-0", "-", false, 6, "4", false, false, true},  // NA, no variant seen yet
        {0x34, 7, 0x12, 3, "QW4-630-3P-3", "-", false, 6, "4", true, true, true},
        {0x14, 7, 0x00, 5, "QW4-630-3P", "-", false, 2, "4", false, false, false},   // same key, no NA bit
        {0x13, 4, 0x12, 0, "QP3-250/60-4P", "DL2", true, 2, "3", true, true, false},
        {0x53, 4, 0x22, 0, "QP3-250-4PG", "DL1", true, 2, "3", true, false, false},
        {0x09, 4, 0xFF, 0, "QP3-250-4P", "-", false, 1, "3", false, false, false},  // neutral "50"
        {0x13, 4, 0x00, 0, "QP3-250/60-4P", "DL2", true, 2, "3", false, false, false},
        {0x2A, 4, 0x00, 1, "QPX3-250-3P-1", "-", false, 5, "3", false, false, true},
        {0x08, 3, 0x12, 0, "QK2-250-3P", "-", false, 1, "2", false, false, false},  // no modules on frame 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        db.asked.clear();
        relink();
        ASSERT_TRUE(poll(identification(c.type, c.wandler, c.module, c.variant)));
        EXPECT_EQ(db.asked, QStringList({QLatin1String(c.key)}));
        const DeviceDataType dev = dl.DeviceData();
        const CDataLayer::IdentificationState id = dl.identificationState();
        EXPECT_EQ(dev.strBaugruppe, QStringLiteral("Dev ") + QLatin1String(c.key));
        EXPECT_EQ(id.deviceName, dev.strBaugruppe);
        EXPECT_EQ(dev.strNullstrom, QLatin1String(c.nullstrom));
        EXPECT_EQ(dev.bNullstrom, c.bNullstrom);
        EXPECT_EQ(dev.iGeraetetyp, c.geraetetyp);
        EXPECT_EQ(dev.strGeraetetyp, QLatin1String(c.familie));
        EXPECT_EQ(dev.bMitModul, c.modul);
        EXPECT_EQ(dev.bMitIdnModul, c.idnModul);
        EXPECT_EQ(id.northAmerican, c.na);
        EXPECT_EQ(dev.iWandlertyp, c.wandler);
        EXPECT_EQ(dev.Iu, 250);
        EXPECT_FLOAT_EQ(dev.RelativStrom, 250.5f);
        EXPECT_EQ(dev.Polzahl, 4);
        EXPECT_EQ(dev.strGeraet, "IEC 60947-2");
        EXPECT_TRUE(id.deviceKnown);
        EXPECT_TRUE(dl.m_bIdentificationData());
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(CycleTest, TheLastVariantNumberStandsInForAMissingOne)
{
    ASSERT_TRUE(poll(identification(0x34, 7, 0, 7)));
    ASSERT_TRUE(poll(identification(0x34, 7, 0)));
    EXPECT_EQ(dl.identificationState().lastVariant, 7);
    EXPECT_EQ(dl.DeviceData().strBaugruppe, "Dev QW4-630-3P-7");
    // A reset of the records forgets it.
    relink();
    ASSERT_TRUE(poll(identification(0x34, 7, 0)));
    EXPECT_EQ(db.asked.last(), "QW4-630-3P-0");
}

TEST_F(EvaluationTest, AnUnknownDeviceResetsTheRecordsAndKeepsTheRequestedSettings)
{
    struct Case { uint8_t type, wandler; bool inDatabase; const char* deviceName; bool asked; };
    const Case cases[] = {
        {0x07, 4, true, "DL4", false},          // no type key
        {0x08, 9, true, "DL4", false},          // no transformer key: frame 0
        {0x3C, 4, true, "XY3-250-3P", false},   // no model family in the key
        {0x08, 3, false, "QK2-250-3P", true},   // the database has no such device
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deviceName);
        relink();
        messages.clear();
        ASSERT_TRUE(poll(identification(0x13, 4, 0x12)));  // a known device first
        db.known = c.inDatabase;
        db.asked.clear();
        dl.setAktParam(ParameterType{1, 2, 3, 4, 5, 6, 7, 1});
        dl.setNewParam(ParameterType{7, 6, 5, 4, 3, 2, 1, 0});
        EXPECT_FALSE(poll(identification(c.type, c.wandler, 0, 5)));
        const CDataLayer::IdentificationState id = dl.identificationState();
        EXPECT_EQ(id.deviceName, QLatin1String(c.deviceName));
        EXPECT_EQ(messages, QStringList({refusal(QLatin1String(c.deviceName))}));
        EXPECT_FALSE(dl.pCommunication()->portOpen());
        EXPECT_EQ(db.asked.isEmpty(), !c.asked);
        EXPECT_FALSE(id.deviceKnown);
        EXPECT_FALSE(dl.m_bIdentificationData());
        EXPECT_EQ(dl.DeviceData().strBaugruppe, "DL4");
        EXPECT_EQ(dl.DeviceData().iGeraetetyp, Geraetetype_undef);
        EXPECT_EQ(dl.DeviceData().strGeraetetyp, "-1");
        EXPECT_EQ(dl.AktParam(), ParameterType{});
        EXPECT_EQ(dl.NewParam(), (ParameterType{7, 6, 5, 4, 3, 2, 1, 0}));
        EXPECT_EQ(id.lastVariant, 0);
        db.known = true;
    }
}

TEST_F(CycleTest, AKeyThatIsTheUnknownDeviceTextEndsTheIdentificationAsKnown)
{
    EXPECT_TRUE(poll(identification(99, 4, 0)));
    EXPECT_TRUE(db.asked.isEmpty());
    EXPECT_FALSE(dl.identificationState().deviceKnown);
    EXPECT_EQ(dl.identificationState().deviceName, "DL4");
    // A later cycle that is not taken over refuses the device by that name.
    EXPECT_FALSE(poll(identification(99, 4, 0) + Blocks{{13, {0, 0, 0, 0x10}}}));
    EXPECT_EQ(messages, QStringList({refusal(QStringLiteral("DL4"))}));
}

// ---------------------------------------------------------------------------------------------
// Taking the decoded records over

// Live data of a breaker not yet identified (blocks 14 and 15 lost on the line) are decoded but
// are no live data to show or record: their currents and settings need the identification.
TEST_F(CycleTest, DecodedLiveDataWaitForTheIdentification)
{
    const Blocks live{{0, {0x10, 0x27, 5, 0}}, {1, {0, 1, 0xFF, 0xFF}}, {2, {9, 9, 3, 0}}, {9, {8, 3, 0, 7}}, {10, {5, 9, 0x21, 0x12}}};
    ASSERT_TRUE(poll(live));
    LS_DataType d = dl.AktDaten();
    EXPECT_FALSE(d.DatenVorhanden);
    EXPECT_EQ((QList<int>{d.IEff1, d.IEff2, d.IEff3, d.IEff4, d.iMax, d.IdnEff}), (QList<int>{10000, 5, 256, 65535, 65535, 3}));
    EXPECT_EQ(dl.AktDatenVal().IEff1abs, 0.0f);
    EXPECT_EQ(dl.AktDatenVal().IEff1rel, 0.0f);
    EXPECT_TRUE(db.asked.isEmpty()) << "no identification without blocks 14 and 15";

    ASSERT_TRUE(poll(kKnownDevice + live));
    d = dl.AktDaten();
    EXPECT_TRUE(d.DatenVorhanden);
    EXPECT_EQ(d.Datum, "2008-03-00");
    EXPECT_EQ(d.Uhrzeit, "7:05:09");
    EXPECT_TRUE(dl.AktDatenVal().Status_Val.Com);
    EXPECT_GT(dl.AktDatenVal().IEff1abs, 0.0f);
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(CycleTest, Block10AloneDecodesClockAndStatusWithTheStoredBlock9)
{
    ASSERT_TRUE(poll({{9, {26, 12, 24, 18}}, {10, {30, 0, 0, 0}}}));
    ASSERT_TRUE(poll({{10, {31, 15, 0x04, 0x01}}}));
    const LS_DataType d = dl.AktDaten();
    EXPECT_EQ(d.Datum, "2026-12-24");
    EXPECT_EQ(d.Uhrzeit, "18:31:15");
    EXPECT_EQ(d.Status.TripStatus, 0x04);
    EXPECT_EQ(d.Status.AlarmStatus, 0x01);
}

// ---------------------------------------------------------------------------------------------
// Cycles as a trip unit sends them: one delivery each, the data layer's poll after every one

namespace {

// The link hands one cycle to the data layer, then the host's poll step runs.
void pollOnce(CDataLayer& dl, const Blocks& blocks)
{
    CDataLayer::ReceiveMatrix m = cycleOf(blocks);
    emit dl.pCommunication()->Datenuebernahme(m);
    dl.NewData();
}

// Blocks 9 and 10 of a clock (year since 2000, month, day, hour, minutes, seconds), with trip
// and alarm status 0; `send9` and `send10` leave a block out of the cycle (refused on the line).
Blocks clockBlocks(int day, int hour, int minute, int second, bool send9 = true, bool send10 = true)
{
    Blocks b;
    if (send9)
        b.push_back({9, {26, 12, uint8_t(day), uint8_t(hour)}});
    if (send10)
        b.push_back({10, {uint8_t(minute), uint8_t(second), 0, 0}});
    return b;
}

} // namespace

// The hour and its minutes come in two blocks: the clock shown is always one the unit reported in
// one cycle, never the old hour with the new minutes, whichever of the two blocks the line drops
// in the cycles after the change.
TEST_F(CycleTest, TheClockShownIsOneTheUnitReportedInOneCycle)
{
    struct Case {
        const char* name;
        int dayBefore, hourBefore, dayAfter, hourAfter;
        int missing;   // the block left out of the cycle after the change (0: none)
    };
    const Case cases[] = {
        {"at the hour", 24, 12, 24, 13, 0},
        {"at midnight", 24, 23, 25, 0, 0},
        {"block 10 refused after the hour", 24, 12, 24, 13, 10},
        {"block 9 refused after the hour", 24, 12, 24, 13, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        relink();
        const QString before = QStringLiteral("2026-12-%1 %2:59:59").arg(c.dayBefore).arg(c.hourBefore);
        const QString after = QStringLiteral("2026-12-%1 %2:00:00").arg(c.dayAfter).arg(c.hourAfter);
        QStringList shown;
        const auto look = [&] {
            const LS_DataType d = dl.AktDaten();
            if (!d.Uhrzeit.isEmpty())
                shown << d.Datum + QLatin1Char(' ') + d.Uhrzeit;
        };
        for (int i = 0; i < 3; ++i) {
            pollOnce(dl, kKnownDevice + clockBlocks(c.dayBefore, c.hourBefore, 59, 59));
            look();
        }
        pollOnce(dl, kKnownDevice + clockBlocks(c.dayAfter, c.hourAfter, 0, 0));
        look();
        pollOnce(dl, kKnownDevice + clockBlocks(c.dayAfter, c.hourAfter, 0, 0, c.missing != 9, c.missing != 10));
        look();
        for (int i = 0; i < 3; ++i) {
            pollOnce(dl, kKnownDevice + clockBlocks(c.dayAfter, c.hourAfter, 0, 0));
            look();
        }
        ASSERT_FALSE(shown.isEmpty());
        for (const QString& s : shown)
            EXPECT_TRUE(s == before || s == after) << s.toStdString() << " shown";
        EXPECT_EQ(shown.last(), after);
    }
}

namespace {

// Blocks 9 and 10 of the clock at `t`, the trip and alarm status 0.
Blocks clockAt(const QDateTime& t)
{
    const QDate d = t.date();
    const QTime h = t.time();
    return {{9, {uint8_t(d.year() - 2000), uint8_t(d.month()), uint8_t(d.day()), uint8_t(h.hour())}},
            {10, {uint8_t(h.minute()), uint8_t(h.second()), 0, 0}}};
}

// The clock as the data layer shows it: "YYYY-MM-DD H:MM:SS".
QString shownForm(const QDateTime& t)
{
    return t.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ')
           + QStringLiteral("%1:%2:%3").arg(t.time().hour()).arg(t.time().minute(), 2, 10, QLatin1Char('0'))
                 .arg(t.time().second(), 2, 10, QLatin1Char('0'));
}

} // namespace

// The unit's clock at the unit's own pace, its seconds running on between cycles: from the second
// cycle on, the clock shown is the one of the latest cycle, over the hour, midnight, a month's and
// a year's end; a cycle whose clock blocks the line changed in place (two bytes by the same bits,
// which the block's check byte cannot see) is never shown, and the cycle after it is (where the
// seconds were changed beside a status byte, the one after that).
TEST_F(CycleTest, TheClockOfTheLatestCycleIsShownAtTheUnitsOwnPace)
{
    struct Damage {
        int block = 0;
        int first = 0, second = 0;  // data bytes 1 to 4
        uint8_t bits = 0;
    };
    struct Case {
        const char* name;
        QDateTime start;
        int paceMs;
        int cycles;
        int damaged = -1;  // the cycle whose clock blocks the line changed
        Damage damage;
        // The cycles from the damaged one on that show the clock before it: the cycle after a
        // change of the seconds beside a status byte waits as well (its status changes back).
        int held = 1;
    };
    const QDateTime newYear(QDate(2026, 12, 31), QTime(23, 59, 55));
    const QDateTime nine(QDate(2026, 3, 2), QTime(8, 59, 50));
    const QDateTime hour(QDate(2026, 3, 2), QTime(12, 59, 58, 500));
    const QDateTime leap(QDate(2028, 2, 29), QTime(23, 59, 59));
    const Case cases[] = {
        {"one a second over midnight and the year's end", newYear, 1000, 10, -1, {}},
        {"one every three seconds over the hour", nine, 3000, 6, -1, {}},
        {"a slow unit, one every 3.2 seconds", nine, 3200, 8, -1, {}},
        {"three a second over the hour", hour, 333, 12, -1, {}},
        {"three a second over midnight at the end of February", leap, 333, 9, -1, {}},
        {"the hour and the day changed in place by two bits", newYear, 1000, 8, 4, {9, 3, 4, 0x03}},
        {"the hour and the year changed in place by two bits, three a second", hour, 333, 10, 5, {9, 1, 4, 0x06}},
        {"the minutes and the seconds changed in place by one bit each", newYear, 1000, 8, 4, {10, 1, 2, 0x01}},
        {"the minutes and the seconds changed in place by two bits each", nine, 3000, 8, 3, {10, 1, 2, 0x03}},
        {"the seconds and the trip status changed in place alike", nine, 1000, 8, 4, {10, 2, 3, 0x01}, 2},
        {"the seconds and the alarm status changed in place alike", hour, 333, 10, 5, {10, 2, 4, 0x02}, 2},
    };
    // How late each cycle reaches the data layer after its clock blocks went out, in turn.
    const int lagMs[] = {40, 160, 0, 90};
    InstalledClock clock;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        relink();
        QStringList reported;
        qint64 unitMs = 0;
        qint64 deliveredMs = 0;
        for (int i = 0; i < c.cycles; ++i) {
            SCOPED_TRACE(i);
            const QDateTime unitClock = c.start.addMSecs(unitMs);
            const QDateTime whole = unitClock.addMSecs(-unitClock.time().msec());
            reported << shownForm(whole);
            // With block 13 (data mode), as a unit sends it: the first cycle of the link is
            // taken in no part, and yet its clock is the one the second is checked against.
            Blocks blocks = kKnownDevice + Blocks{{13, {4, 0, 0, 0x01}}} + clockAt(whole);
            if (i == c.damaged) {
                for (auto& [block, data] : blocks) {
                    if (block == c.damage.block) {
                        data[size_t(c.damage.first - 1)] ^= c.damage.bits;
                        data[size_t(c.damage.second - 1)] ^= c.damage.bits;
                    }
                }
            }
            const qint64 at = unitMs + lagMs[i % 4];
            clock.advance(at - deliveredMs);
            deliveredMs = at;
            pollOnce(dl, blocks);
            const LS_DataType d = dl.AktDaten();
            const QString shown = d.Uhrzeit.isEmpty() ? QString() : d.Datum + QLatin1Char(' ') + d.Uhrzeit;
            if (i == 0)
                EXPECT_EQ(shown, QString()) << "a first delivery alone";
            else if (c.damaged >= 0 && i >= c.damaged && i < c.damaged + c.held)
                EXPECT_EQ(shown, reported[c.damaged - 1]) << "the cycle the line changed";
            else
                EXPECT_EQ(shown, reported[i]);
            unitMs += c.paceMs;
        }
    }
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
}

// The trip and alarm status in block 10 are taken as they come, beside a clock held back.
TEST_F(CycleTest, TheTripAndAlarmStatusComeAtOnceBesideTheClock)
{
    InstalledClock clock;
    relink();
    const QDateTime start(QDate(2026, 3, 2), QTime(10, 0, 0));
    const auto cycle = [&](int i, uint8_t trip, uint8_t alarm, int second) {
        Blocks b = kKnownDevice + clockAt(start.addSecs(second));
        b.back().second[2] = trip;
        b.back().second[3] = alarm;
        clock.advance(i == 0 ? 0 : 1000);
        pollOnce(dl, b);
    };
    cycle(0, 0, 0, 0);
    cycle(1, 0, 0, 1);
    EXPECT_EQ(dl.AktDaten().Uhrzeit, "10:00:01");
    // An Ir trip: its bits could not be taken for a change of the seconds on the line.
    cycle(2, 0x04, 0, 2);
    EXPECT_EQ(dl.AktDaten().Status.TripStatus, 0x04);
    EXPECT_EQ(dl.AktDaten().Uhrzeit, "10:00:02");
    // A load warning (bit 0) beside seconds that could be one bit off: the status comes at once,
    // the clock with the next cycle.
    cycle(3, 0x04, 0x01, 3);
    EXPECT_EQ(dl.AktDaten().Status.AlarmStatus, 0x01);
    EXPECT_EQ(dl.AktDaten().Status.TripStatus, 0x04);
    EXPECT_EQ(dl.AktDaten().Uhrzeit, "10:00:02");
    cycle(4, 0x04, 0x01, 4);
    EXPECT_EQ(dl.AktDaten().Uhrzeit, "10:00:04");
    // Block 9 refused: the status comes, and the clock of this block 10 with the date and hour
    // of the block 9 before (it follows from the clock before).
    clock.advance(1000);
    pollOnce(dl, kKnownDevice + Blocks{{10, {0, 5, 0x00, 0x01}}});
    EXPECT_EQ(dl.AktDaten().Status.TripStatus, 0x00);
    EXPECT_EQ(dl.AktDaten().Datum, "2026-03-02");
    EXPECT_EQ(dl.AktDaten().Uhrzeit, "10:00:05");
    // Block 10 refused over the hour: the new hour with the minutes before is no clock.
    clock.advance(3595000);
    pollOnce(dl, kKnownDevice + Blocks{{9, {26, 3, 2, 11}}});
    EXPECT_EQ(dl.AktDaten().Uhrzeit, "10:00:05");
    cycle(3601, 0x00, 0x01, 3601);
    EXPECT_EQ(dl.AktDaten().Uhrzeit, "11:00:01");
}

// The trip and alarm status come with every cycle that brings block 10, from the first cycle
// taken on, whether the unit's clock was taken or not: a unit that never sends block 9 (its clock
// is then decoded from the 0 held of block 9: a date never set, hour 0), one whose clock was never
// set (month and day 0, its time of day running), one whose date is set in part (month or day 0
// alone, or a day its month does not have: the date stands as the unit reports it, its time of
// day running), at any pace, and a set clock. The clock of each is shown from the first cycle
// taken on, as the unit reported it; a clock that never follows from the one before (a day on in
// every cycle) is never shown, and its status comes all the same.
TEST_F(CycleTest, TheTripAndAlarmStatusComeWithEveryCycleWhateverTheClock)
{
    // Block 9's year, month and day of a date that stands, and the date as shown.
    struct StandingDate {
        std::array<uint8_t, 3> bytes;
        const char* shown;
    };
    const StandingDate neverSet{{0, 0, 0}, "0000-00-00"};
    struct Case {
        const char* name;
        int paceMs;
        bool send9;
        std::optional<StandingDate> date;  // none: the clock is set, its date running
        bool dayOnEachCycle = false;
    };
    const Case cases[] = {
        {"block 9 never sent, one a second", 1000, false, neverSet},
        {"block 9 never sent, three a second", 333, false, neverSet},
        {"the clock never set, one a second", 1000, true, neverSet},
        {"the clock never set, one every three seconds", 3000, true, neverSet},
        {"the clock never set, three a second", 333, true, neverSet},
        {"the clock never set, one a second over midnight", 1000, true, neverSet},
        {"the day never set, one a second", 1000, true, StandingDate{{8, 3, 0}, "2008-03-00"}},
        {"the day never set, one a second over midnight", 1000, true, StandingDate{{8, 3, 0}, "2008-03-00"}},
        {"the month never set, three a second", 333, true, StandingDate{{26, 0, 17}, "2026-00-17"}},
        {"the month never set, one every three seconds", 3000, true, StandingDate{{26, 0, 17}, "2026-00-17"}},
        {"a day February does not have, one a second", 1000, true, StandingDate{{26, 2, 30}, "2026-02-30"}},
        {"a month beyond December, one a second over midnight", 1000, true, StandingDate{{26, 13, 1}, "2026-13-01"}},
        {"a set clock, one a second", 1000, true, std::nullopt},
        {"a clock a day on in every cycle", 1000, true, std::nullopt, true},
    };
    const int lagMs[] = {40, 160, 0, 90};
    InstalledClock clock;
    for (const Case& c : cases) {
        // The status from the first cycle of the link on, or from a later one.
        for (const int statusFrom : {0, 4}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(statusFrom);
            relink();
            const bool midnight = QByteArray(c.name).contains("midnight");
            const QDateTime start(QDate(2026, 12, 16), midnight ? QTime(23, 59, 57) : QTime(21, 49, 40));
            qint64 unitMs = 0;
            qint64 deliveredMs = 0;
            for (int i = 0; i < 9; ++i) {
                SCOPED_TRACE(i);
                const QDateTime now = start.addMSecs(unitMs - start.time().msec()).addDays(c.dayOnEachCycle ? i : 0);
                const QTime t = now.time();
                const bool status = i >= statusFrom;
                Blocks blocks = kKnownDevice + Blocks{{13, {4, 0, 0, 0x01}}};
                if (c.send9) {
                    const QDate d = now.date();
                    const std::array<uint8_t, 3> date = c.date ? c.date->bytes
                                                               : std::array<uint8_t, 3>{uint8_t(d.year() - 2000), uint8_t(d.month()),
                                                                                        uint8_t(d.day())};
                    blocks.push_back({9, {date[0], date[1], date[2], uint8_t(t.hour())}});
                }
                blocks.push_back({10, {uint8_t(t.minute()), uint8_t(t.second()), uint8_t(status ? 0x04 : 0),
                                       uint8_t(status ? 0x02 : 0)}});
                const qint64 at = unitMs + lagMs[i % 4];
                clock.advance(at - deliveredMs);
                deliveredMs = at;
                pollOnce(dl, blocks);
                unitMs += c.paceMs;
                // The first cycle of a link identifies the unit; it is taken from the second on.
                if (i == 0)
                    continue;
                const LS_DataType d = dl.AktDaten();
                ASSERT_TRUE(d.DatenVorhanden);
                EXPECT_EQ(d.Status.TripStatus, status ? 0x04 : 0x00);
                EXPECT_EQ(d.Status.AlarmStatus, status ? 0x02 : 0x00);
                EXPECT_EQ(dl.AktDatenVal().Status_Val.bIr, status);
                EXPECT_EQ(dl.AktDatenVal().Status_Val.Ueberl1, status);
                const QString shownDate = !c.send9 ? QStringLiteral("0000-00-00")
                                          : c.date ? QString::fromLatin1(c.date->shown)
                                                   : now.date().toString(QStringLiteral("yyyy-MM-dd"));
                const QString shownTime = QStringLiteral("%1:%2:%3")
                                              .arg(c.send9 ? t.hour() : 0)
                                              .arg(t.minute(), 2, 10, QLatin1Char('0'))
                                              .arg(t.second(), 2, 10, QLatin1Char('0'));
                if (c.dayOnEachCycle)
                    EXPECT_EQ(d.Uhrzeit, QString()) << "a clock that never follows";
                else
                    EXPECT_EQ(d.Datum + QLatin1Char(' ') + d.Uhrzeit, shownDate + QLatin1Char(' ') + shownTime);
            }
        }
    }
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
}

// The live values are current only while the unit's cycles are taken. A unit that goes on
// answering while none of its cycles is taken (its serial number changing in every cycle) has its
// live values last known once its next cycle is overdue by its own pace: twice the longer of its
// last two times between cycles, never sooner than 2 s nor later than 5 s. They are current
// again with the next cycle taken. The event log's word (unitAnswers) is whether its cycles come:
// it answers throughout, and stops answering only once no cycle came for the overdue time.
TEST_F(CycleTest, TheLiveValuesAreLastKnownOnceTheUnitsNextCycleIsOverdue)
{
    struct Case {
        const char* name;
        int paceMs;
        qint64 overdueMs;
    };
    const Case cases[] = {
        {"three a second", 333, 2000},
        {"one a second", 1000, 2000},
        {"one in 1.5 s", 1500, 3000},
        {"a slow unit, one in 3.3 s", 3300, 5000},
    };
    InstalledClock clock;
    QSignalSpy stale(&dl, &CDataLayer::liveStateChanged);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        relink();
        stale.clear();
        const QDateTime start(QDate(2026, 12, 16), QTime(21, 49, 40));
        qint64 unitMs = 0;
        const auto cycle = [&](const Blocks& identity) {
            clock.advance(unitMs == 0 ? 0 : c.paceMs);
            pollOnce(dl, identity + Blocks{{13, {4, 0, 0, 0x01}}, {0, {70, 0, 70, 0}}} + clockAt(start.addMSecs(unitMs)));
            unitMs += c.paceMs;
        };
        for (int i = 0; i < 4; ++i)
            cycle(kKnownDevice);
        ASSERT_TRUE(dl.liveCurrent());
        ASSERT_TRUE(dl.unitAnswers());
        const int32_t held = dl.AktDaten().IEff1;
        // Its serial number changes in every cycle: no cycle is taken, as long as it goes on.
        const qint64 lastTaken = clock.tickCount();
        uint8_t serial = 10;
        while (dl.liveCurrent() && clock.tickCount() - lastTaken < 20000) {
            Blocks other = kKnownDevice;
            other[0].second[2] = serial++;
            cycle(other);
        }
        // Last known at the first cycle past the overdue time, and told once.
        const qint64 after = clock.tickCount() - lastTaken;
        EXPECT_GT(after, c.overdueMs);
        EXPECT_LE(after, c.overdueMs + c.paceMs);
        EXPECT_FALSE(dl.liveCurrent());
        EXPECT_TRUE(dl.unitAnswers()) << "its cycles come";
        EXPECT_TRUE(dl.Reported().lastKnown(ReportedValues::Live));
        EXPECT_EQ(stale.count(), 1);
        EXPECT_EQ(dl.AktDaten().IEff1, held) << "the values stay, as the last known";
        // The same unit's next cycle taken: current again.
        cycle(kKnownDevice);
        cycle(kKnownDevice);
        EXPECT_TRUE(dl.liveCurrent());
        EXPECT_TRUE(dl.unitAnswers());
        EXPECT_FALSE(dl.Reported().lastKnown(ReportedValues::Live));
        // Silent: it no longer answers once its next cycle is overdue, and not before.
        clock.advance(c.overdueMs);
        dl.NewData();
        EXPECT_TRUE(dl.unitAnswers());
        clock.advance(1);
        dl.NewData();
        EXPECT_FALSE(dl.unitAnswers());
        EXPECT_FALSE(dl.liveCurrent());
    }
    EXPECT_EQ(boxes.count(), 0);
}

// Another unit identified after the link restarted (a cable moved to the next breaker) in a cycle
// that lacks some of its blocks: nothing the unit before reported shows under it, as on a new link
// (its currents, settings, clock, variant number); what this cycle brought is the new unit's.
TEST_F(CycleTest, NothingOfTheUnitBeforeShowsUnderAnotherIdentifiedAfterARestart)
{
    const Blocks mode{{13, {4, 0, 0, 0x01}}};
    const Blocks a = kKnownDevice + mode + Blocks{{0, {70, 0, 80, 0}}, {12, {3, 2, 1, 2}}} + clockBlocks(24, 12, 0, 0);
    for (int i = 0; i < 3; ++i)
        pollOnce(dl, a);
    ASSERT_TRUE(dl.liveCurrent());
    ASSERT_EQ(dl.AktDaten().IEff1, 70);
    ASSERT_EQ(dl.AktParam().Ir, 3);
    struct Case {
        const char* name;
        uint8_t serialLow;
        bool another;
    };
    const Case cases[] = {
        {"the same unit", 3, false},
        {"another unit", 9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        relink();
        for (int i = 0; i < 3; ++i)
            pollOnce(dl, a);
        ASSERT_EQ(dl.AktDaten().IEff1, 70);
        emit dl.pCommunication()->OnCommState2(comPortOpen);
        ASSERT_FALSE(dl.liveCurrent());
        // Its cycles lack the currents, the settings and the clock; block 1 comes.
        Blocks next = kKnownDevice;
        next[0].second[2] = c.serialLow;
        for (int i = 0; i < 3; ++i)
            pollOnce(dl, next + mode + Blocks{{1, {5, 0, 6, 0}}});
        EXPECT_EQ(dl.DeviceData().Seriennummer, 0x010200 + c.serialLow);
        EXPECT_TRUE(dl.liveCurrent());
        EXPECT_EQ(dl.AktDaten().IEff3, 5) << "this cycle's";
        EXPECT_EQ(dl.AktDaten().IEff1 == 70, !c.another) << "the current of the unit before";
        EXPECT_EQ(dl.AktParam().Ir == 3, !c.another) << "the setting of the unit before";
        EXPECT_EQ(dl.AktDaten().Uhrzeit == "12:00:00", !c.another) << "the clock of the unit before";
    }
    EXPECT_EQ(boxes.count(), 0);
}

// Two deliveries agree on what the data layer reads: a unit that changes, in every cycle, bits
// nobody reads (block 13 byte 4 bits 2 and 3 beside the flags, mode and page; the high four bits
// of block 14 byte 4 beside the transformer code) is identified and shows its values; a change
// in a bit that is read still waits for a second delivery.
TEST_F(CycleTest, BitsNobodyReadsDecideNothing)
{
    const auto cycle = [](int i, uint8_t serialLow) {
        const uint8_t spare = uint8_t(i % 4);
        return Blocks{{0, {0x10, 0x27, 5, 0}},
                      {13, {1, 2, 3, uint8_t(0x01 | spare << 2)}},
                      {14, {1, 2, serialLow, uint8_t(spare << 4 | 3)}},
                      {15, {0x08, 0x49, 0x00, 0}}};
    };
    for (int i = 0; i < 4; ++i)
        pollOnce(dl, cycle(i, 3));
    EXPECT_TRUE(dl.m_bIdentificationData());
    EXPECT_EQ(dl.DeviceData().strBaugruppe, "Dev QK2-250-3P");
    EXPECT_EQ(dl.DeviceData().Seriennummer, 66051);
    EXPECT_TRUE(dl.AktDaten().DatenVorhanden);
    EXPECT_EQ(dl.AktDaten().IEff1, 10000);
    EXPECT_EQ(dl.AktParam().ParamByte, 1);

    // The serial number's low byte changed in place for one cycle: not taken.
    pollOnce(dl, cycle(4, 2));
    EXPECT_EQ(dl.DeviceData().Seriennummer, 66051);
    pollOnce(dl, cycle(5, 3));
    EXPECT_EQ(dl.DeviceData().Seriennummer, 66051);
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
}

TEST_F(CycleTest, ANewIrAloneRecomputesTheRelativeCurrents)
{
    // The device: a reading of 100 is 250.5 A, its rated current 250 A.
    const float f = 250.5f / 250.0f;
    ASSERT_TRUE(poll(kKnownDevice + Blocks{{0, {80, 0, 0, 0}}, {12, {12, 0, 0, 0}}, {13, {5, 6, 7, 0}}}));  // Ir 1.0
    EXPECT_FLOAT_EQ(dl.AktDatenVal().IEff1rel, 80.0f * f);

    ASSERT_TRUE(poll({{12, {8, 1, 2, 3}}}));  // Ir 0.8
    EXPECT_EQ(dl.AktParam(), (ParameterType{8, 1, 2, 3, 5, 6, 7, 0}));
    EXPECT_FLOAT_EQ(dl.AktParamVal().Ir, 0.8f);
    EXPECT_FLOAT_EQ(dl.AktDatenVal().IEff1rel, 100.0f * f);
    EXPECT_EQ(dl.AktDaten().IEff1, 80);
}

TEST_F(CycleTest, ModeAndPageMismatchesSendTheirCommandsInsteadOfDecoding)
{
    dl.setDebugmessage(true);
    QStringList traces;
    // The data layer outlives this body and still traces when it ends: the context object
    // drops the connection before the list goes.
    QObject tracing;
    QObject::connect(&dl, &CDataLayer::DebugPrint, &tracing, [&](const QString& t) { traces << t; });

    // The trip unit reports diagnosis page 3 (and I2t) while data mode is wanted: leave diagnosis,
    // in every evaluation until it reports data mode.
    const Blocks diagnosisPage3 = kKnownDevice + Blocks{{13, {1, 2, 3, 0x75}}, {0, {50, 0, 0, 0}}};
    EXPECT_FALSE(poll(diagnosisPage3));
    EXPECT_EQ(dl.Mode(), Diagnosemode);
    EXPECT_EQ(dl.Datensatznr(), 3);
    EXPECT_EQ(dl.AktParam().ParamByte, 1);
    EXPECT_EQ(dl.AktParam().Tvdn, 3);
    EXPECT_EQ(pendingCommand(), CDataLayer::CmdLeaveDiagnosis);
    EXPECT_FALSE(poll(diagnosisPage3));
    EXPECT_EQ(traces.count(QStringLiteral("SendeKommando &H2A (Diagnose verlassen)")), 2);
    EXPECT_FALSE(dl.AktDaten().DatenVorhanden);
    EXPECT_EQ(dl.AktDaten().IEff1, 0);

    // Diagnosis page 1 wanted while data mode is reported: start diagnosis.
    dl.SendPageCommand(Diagnosemode, 1);
    EXPECT_FALSE(poll(kKnownDevice + Blocks{{13, {0, 0, 0, 0x00}}}));
    EXPECT_EQ(pendingCommand(), CDataLayer::CmdStartDiagnosis);

    // Diagnosis mode on page 0: the page command goes once; the page counts as reached until
    // block 13 reports again.
    EXPECT_FALSE(poll(kKnownDevice + Blocks{{13, {0, 0, 0, 0x10}}}));
    EXPECT_EQ(pendingCommand(), 0x25);
    EXPECT_EQ(dl.Datensatznr(), 1);
    EXPECT_EQ(traces.count(QStringLiteral("SendeKommando mPageCommand=&H25")), 1);
    EXPECT_TRUE(poll(kKnownDevice));
    EXPECT_EQ(traces.count(QStringLiteral("SendeKommando mPageCommand=&H25")), 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
}

TEST_F(CycleTest, DiagnosisPageTwoFillsRecordsFourAndFive)
{
    dl.SendPageCommand(Diagnosemode, 2);
    const LS_DataType liveBefore = dl.AktDaten();
    ASSERT_TRUE(poll({
        {13, {0, 0, 0, 0x50}},  // diagnosis mode, page 2
        {0, {9, 11, 12, 13}},
        {1, {14, 15, 0x02, 0x04}},
        {2, {0x1B, 0x04, 1, 2}},
        {3, {1, 2, 3, 4}},
        {4, {5, 6, 7, 0xFE}},
        {5, {255, 1, 2, 3}},  // no event stored: still decoded
        {6, {4, 5, 0x01, 0}},
        {8, {12, 0, 0, 0}},
        {10, {77, 0, 0, 0}},
    }));

    const DiagnoseType dg = dl.Diagnose();
    const LS_DiagType& a = dg.Nr[4];
    EXPECT_TRUE(a.DatenVorhanden);
    EXPECT_EQ(a.Datum, "2009-11-12");
    EXPECT_EQ(a.Uhrzeit, "13:14:15");
    EXPECT_EQ(a.Status.TripStatus, 0x02);
    EXPECT_EQ(a.Status.AlarmStatus, 0x04);
    EXPECT_EQ(a.Status.StatusBytes[2], 0x1B);
    EXPECT_EQ(a.Status.StatusBytes[5], 2);
    EXPECT_EQ(a.Params, (ParameterType{1, 2, 3, 4, 5, 6, 7, 2}));
    const LS_DiagType& b = dg.Nr[5];
    EXPECT_FALSE(b.DatenVorhanden);
    EXPECT_EQ(b.Datum, "2255-01-02");
    EXPECT_EQ(b.Uhrzeit, "3:04:05");
    EXPECT_EQ(b.Status.TripStatus, 0x01);
    EXPECT_EQ(b.Params.Ir, 12);
    EXPECT_EQ(dg.Schaltspiele, 77);

    const DiagnoseValType dv = dl.DiagnoseVal();
    EXPECT_TRUE(dv.Nr[4].Status_Val.bIsd);
    EXPECT_TRUE(dv.Nr[4].Status_Val.Ueberl2);
    EXPECT_EQ(dv.Nr[4].Status_Val.Phase3, "4");
    EXPECT_FLOAT_EQ(dv.Nr[4].Params_Val.Ir, 0.45f);
    EXPECT_TRUE(dv.Nr[4].Params_Val.Asym);
    EXPECT_TRUE(dv.Nr[5].Status_Val.bIi);
    EXPECT_FLOAT_EQ(dv.Nr[5].Params_Val.Ir, 1.0f);

    for (int i : {0, 1, 2, 3, 6, 7, 8, 9})
        EXPECT_EQ(dg.Nr[i], LS_DiagType{}) << i;
    EXPECT_EQ(dl.AktDaten(), liveBefore);
}

TEST_F(CycleTest, APageOutsideTheDiagnosisMemoryIsAnErrorAndWritesNothing)
{
    dl.SendPageCommand(Diagnosemode, 5);
    Blocks blocks = kKnownDevice + Blocks{{13, {0, 0, 0, 0xB0}}};  // diagnosis mode, page 5
    for (int b = 0; b <= 10; ++b)
        blocks.push_back({b, {1, 2, 3, 4}});
    EXPECT_FALSE(poll(blocks));
    EXPECT_EQ(dl.Diagnose(), DiagnoseType{});
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.messages()[0].title, "WerteUebernehmen");
    EXPECT_TRUE(boxes.messages()[0].text.startsWith(QStringLiteral("Error(9): "))) << boxes.messages()[0].text.toStdString();
}

TEST_F(CycleTest, IdentificationNeedsBothIdentificationBlocks)
{
    ASSERT_TRUE(poll({{15, {0x08, 0x49, 0x12, 0x4A}}}));  // block 14 never received: header 0
    EXPECT_TRUE(db.asked.isEmpty());
    EXPECT_EQ(dl.DeviceData().VersionLS_SW, "1.1.1");
    EXPECT_EQ(dl.DeviceData().VersionModul_HW, "2");
    EXPECT_EQ(dl.DeviceData().ModulTyp, "1");
    EXPECT_EQ(dl.DeviceData().VersionModul_SW, "1.1.2");

    // With block 14 present as well the device is identified; the variant number of block 2
    // counts only in data mode. The serial number goes back in send page 7.
    ASSERT_TRUE(poll({{14, {1, 2, 3, 7}}, {15, {0x34, 0x49, 0, 0}}, {2, {4, 1, 0, 0}}}));
    EXPECT_EQ(db.asked, QStringList({"QW4-630-3P-260"}));
    EXPECT_EQ(dl.DeviceData().Seriennummer, 66051);
    dl.AktualisiereSendedaten();
    EXPECT_EQ(dl.pCommunication()->protocol().newSendPages()[7], (LSBlockRow{0x17, 1, 2, 3, 0}));
}

// ---------------------------------------------------------------------------------------------
// Re-entry and errors in the handlers of link events

// A handler of OnDataChanged that loads a project (LoadData) runs inside the evaluation: the
// load must not end the evaluation's guard, so a cycle the link delivers meanwhile is dropped.
TEST_F(CycleTest, ANestedLoadDoesNotClearTheEvaluationGuard)
{
    ASSERT_TRUE(poll(kKnownDevice + Blocks{{0, {10, 0, 0, 0}}}));
    int nested = 0;
    QObject context;
    QObject::connect(&dl, &CDataLayer::OnDataChanged, &context, [&](bool) {
        if (nested++ > 0)
            return;
        dl.LoadData();
        CDataLayer::ReceiveMatrix late = cycleOf({{0, {99, 0, 0, 0}}});
        emit dl.pCommunication()->Datenuebernahme(late);
    });
    ASSERT_TRUE(poll({{0, {20, 0, 0, 0}}}));
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(dl.AktDaten().IEff1, 20);
    // The cycle delivered during the evaluation was not stored: the next poll has nothing new.
    QSignalSpy changed(&dl, &CDataLayer::OnDataChanged);
    dl.NewData();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_NE(dl.AktDaten().IEff1, 99);
    EXPECT_EQ(boxes.count(), 0);
}

// A command the link dropped unacknowledged: a box names the action in words where the user has
// to know of it; the mode and page commands a lost line took are asked for again by the next
// cycle, and the line's loss is reported as such.
TEST_F(CycleTest, ADroppedCommandIsToldByItsActionWhereTheUserHasToKnow)
{
    struct Case {
        uint8_t command;
        bool refused;
        QString message;
    };
    const Case cases[] = {
        {CDataLayer::CmdTrip, true, "DL10700"},
        {CDataLayer::CmdTrip, false, "DL10701"},
        {CDataLayer::CmdStartDiagnosis, true, "DL10702"},
        {uint8_t(CDataLayer::CmdPageBase + 2), true, "DL10702"},
        {CDataLayer::CmdLeaveDiagnosis, true, "DL10703"},
        {uint8_t(0x31), true, "DL10704"},
        {CDataLayer::CmdStartDiagnosis, false, ""},
        {uint8_t(CDataLayer::CmdPageBase + 2), false, ""},
        {CDataLayer::CmdLeaveDiagnosis, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.command));
        SCOPED_TRACE(c.refused);
        // Each case after a request of its mode (see the test below).
        dl.SendPageCommand(Datamode, 0);
        if (c.command != CDataLayer::CmdLeaveDiagnosis)
            dl.SendPageCommand(Diagnosemode, 0);
        messages.clear();
        emit dl.pCommunication()->KommandoVerworfen(c.command, c.refused);
        EXPECT_EQ(messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
    }
    EXPECT_EQ(boxes.count(), 0);
}

// The mode and page commands go out again with every cycle that reports another mode or page: a
// unit that refuses them is told once per request of the mode (it was told at every refusal, a
// box after each), and not once another mode is asked for; a trip command refused at every
// refusal.
TEST_F(CycleTest, ARefusedModeOrPageCommandIsToldOncePerRequestOfTheMode)
{
    const auto refused = [&](uint8_t command, int times) {
        messages.clear();
        for (int i = 0; i < times; ++i)
            emit dl.pCommunication()->KommandoVerworfen(command, true);
        return messages;
    };
    dl.SendPageCommand(Diagnosemode, 0);
    EXPECT_EQ(refused(CDataLayer::CmdStartDiagnosis, 5), QStringList{"DL10702"});
    dl.SendPageCommand(Diagnosemode, 1);
    EXPECT_EQ(refused(uint8_t(CDataLayer::CmdPageBase + 1), 3), QStringList()) << "the same read";
    EXPECT_EQ(refused(CDataLayer::CmdTrip, 2), (QStringList{"DL10700", "DL10700"}));
    dl.SendPageCommand(Datamode, 0);
    EXPECT_EQ(refused(CDataLayer::CmdLeaveDiagnosis, 4), QStringList{"DL10703"});
    dl.SendPageCommand(Diagnosemode, 0);
    EXPECT_EQ(refused(CDataLayer::CmdStartDiagnosis, 2), QStringList{"DL10702"}) << "the next read";
    // The read ended meanwhile: the refusal of a command that went out for it is not told.
    dl.SendPageCommand(Datamode, 0);
    EXPECT_EQ(refused(uint8_t(CDataLayer::CmdPageBase + 3), 1), QStringList());
    EXPECT_EQ(boxes.count(), 0);
}

// No exception of a handler further up reaches the link through the data layer's handlers.
TEST_F(CycleTest, ErrorsInTheHandlersOfLinkEventsStayThere)
{
    QObject context;
    QObject::connect(&dl, &CDataLayer::Message, &context, [](const QString&) { throw std::runtime_error("handler failed"); });
    QObject::connect(&dl, &CDataLayer::OnLinkState, &context, [](LinkState) { throw vb::VbError::standard(vb::ErrOverflow); });
    clsLSCom* link = dl.pCommunication();
    EXPECT_NO_THROW(emit link->KommandoVerworfen(0x35, true));
    EXPECT_NO_THROW(emit link->DatenUebergeben(false));
    CDataLayer::ReceiveMatrix m = cycleOf({{0, {1, 0, 0, 0}}});
    EXPECT_NO_THROW(emit link->Datenuebernahme(m));  // goes online: OnLinkState throws
    EXPECT_NO_THROW(emit link->KommandoErteilt(true));
    EXPECT_NO_THROW(emit link->OnCommState2(comPortError));
    ASSERT_EQ(boxes.count(), 3);
    EXPECT_EQ(boxes.messages()[0].title, "mSchnittstelle_KommandoVerworfen");
    EXPECT_EQ(boxes.messages()[1].title, "mSchnittstelle_DatenUebergeben");
    EXPECT_EQ(boxes.messages()[2].title, "mSchnittstelle_Datenuebernahme");
    EXPECT_TRUE(boxes.messages()[2].text.startsWith(QStringLiteral("Error(6): "))) << boxes.messages()[2].text.toStdString();
}

// ---------------------------------------------------------------------------------------------
// Demo evaluation

namespace {

struct DemoTest : EvaluationTest {
    ManualClock clock{QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))};
    Clock* previousClock = nullptr;
    QStringList events;

    DemoTest()
    {
        previousClock = Clock::install(&clock);
        db.devParams[QStringLiteral("Baugroesse")] = QStringLiteral("3");
        dl.setDemoMode(true);
        QObject::connect(&dl, &CDataLayer::OnLinkState, [this](LinkState s) { events << QStringLiteral("state %1").arg(int(s)); });
        QObject::connect(&dl, &CDataLayer::OnDataChanged, [this](bool) { events << QStringLiteral("changed"); });
        QObject::connect(&dl, &CDataLayer::InitPages, [this] { events << QStringLiteral("init"); });
        QObject::connect(&dl, &CDataLayer::Message, [this](const QString& m) { events << QStringLiteral("message ") + m; });
        QObject::connect(&dl, &CDataLayer::OnTripCommandDemo, [this] { events << QStringLiteral("trip"); });

        DeviceDataType dev;
        dev.strBaugruppe = QStringLiteral("Demo 250");
        dev.Iu = 250;
        dev.RelativStrom = 250;
        dev.Seriennummer = 4711;
        dev.strGeraetetyp = QStringLiteral("3");
        dev.bMitIdnModul = true;
        dl.demo().setDemoDeviceData(dev);
        LS_DataType live;
        live.DatenVorhanden = true;
        live.Datum = QStringLiteral("2026-01-02");
        live.Uhrzeit = QStringLiteral("03:04:05");
        dl.demo().setDemoAktDaten(live);
        LS_DataValType liveVal;
        liveVal.IEff1rel = 50;
        liveVal.Status_Val.Phase1 = QStringLiteral("1");
        dl.demo().setDemoAktDatenVal(liveVal);
        dl.demo().SetDemoParam(3, 12);  // Ir 1.0
    }
    ~DemoTest() override
    {
        // The fixture unlinks after this body: the events list is gone by then.
        QObject::disconnect(&dl, nullptr, nullptr, nullptr);
        Clock::install(previousClock);
    }
};

} // namespace

TEST_F(DemoTest, TheSimulatedBreakerComesOnlineWithoutAPort)
{
    dl.Link();
    EXPECT_EQ(events, QStringList({"init", "state 1"}));
    EXPECT_FALSE(dl.pCommunication()->portOpen());
    EXPECT_FALSE(dl.CommunicationRunning());

    events.clear();
    dl.NewData();
    EXPECT_EQ(events, QStringList({"state 2", "changed"}));
    EXPECT_TRUE(dl.CommunicationRunning());
    const DeviceDataType dev = dl.DeviceData();
    EXPECT_EQ(dev.strBaugruppe, "Demo 250");
    EXPECT_EQ(dev.Seriennummer, 4711);
    EXPECT_EQ(dev.Baugroesse, BG3);          // looked up again
    EXPECT_EQ(dev.iWandlertyp, BG3_250A);
    EXPECT_EQ(dev.iGeraetetyp, 3);
    EXPECT_EQ(dl.AktParam().Ir, 12);
    EXPECT_FLOAT_EQ(dl.AktParamVal().Ir, 1.0f);
    EXPECT_EQ(dl.AktDaten().IEff1, 50);       // rebuilt from the display record
    EXPECT_EQ(dl.AktDaten().Datum, "2026-01-02");
    EXPECT_EQ(dl.Mode(), Datamode);
    bool any = false;
    CDataLayer::BlockFlags flags{};
    dl.IsBlockChanged(any, flags);
    EXPECT_TRUE(any);
    EXPECT_EQ(std::count(flags.begin(), flags.end(), true), 16);

    // Nothing changed: only the clock follows the PC.
    events.clear();
    dl.NewData();
    EXPECT_EQ(events, QStringList({"changed"}));
    EXPECT_EQ(dl.AktDaten().Datum, "2026-03-04");
    EXPECT_EQ(dl.AktDaten().Uhrzeit, "05:06:07");

    // A trip command goes to the simulation, not to a port.
    events.clear();
    dl.SendCommandNew(SetMinValues);
    dl.SendCommandNew(SetToTrip);
    EXPECT_EQ(events, QStringList({"trip"}));

    dl.Unlink();
    EXPECT_EQ(events.last(), "state 0");
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(DemoTest, ChangedSimulationValuesBecomeTheLiveData)
{
    dl.Link();
    dl.NewData();

    dl.demo().SetDemoParam(3, 8);  // Ir 0.8
    dl.demo().SetDemoStroeme(1, 80.0f);
    dl.demo().SetDemoStroeme(4, 10.0f);
    dl.demo().SetDemoStroeme(5, 12.0f);
    LS_DataType live = dl.demo().DemoAktDaten();
    live.Datum = QStringLiteral("2026-05-06");
    live.Status.AlarmStatus = 0x02;
    dl.demo().setDemoAktDaten(live);
    LS_DataValType val = dl.demo().DemoAktDatenVal();
    val.Status_Val.Com = true;
    val.Status_Val.Ueberl1 = true;
    val.Status_Val.Phase2 = QStringLiteral("4");
    val.Status_Val.bIdn = true;  // not taken over
    dl.demo().setDemoAktDatenVal(val);
    dl.demo().setSimulationsDatenGeaendert(true);

    events.clear();
    dl.NewData();
    EXPECT_EQ(events, QStringList({"changed"}));
    EXPECT_FALSE(dl.demo().SimulationsDatenGeaendert());
    const LS_DataValType v = dl.AktDatenVal();
    EXPECT_FLOAT_EQ(v.IEff1rel, 80.0f);
    EXPECT_FLOAT_EQ(v.IEff1abs, 160.0f);  // 80 % of 0.8 × 250 A
    EXPECT_FLOAT_EQ(v.IEff4abs, 20.0f);
    EXPECT_FLOAT_EQ(v.IdnEffrel, 12.0f);
    EXPECT_FLOAT_EQ(v.IdnEffabs, 30.0f);  // of the rated current
    EXPECT_TRUE(v.Status_Val.Com);
    EXPECT_TRUE(v.Status_Val.Ueberl1);
    EXPECT_EQ(v.Status_Val.Phase2, "4");
    EXPECT_FALSE(v.Status_Val.bIdn);
    EXPECT_EQ(dl.AktParam().Ir, 8);
    EXPECT_EQ(dl.AktDaten().Datum, "2026-05-06");
    EXPECT_EQ(dl.AktDaten().Status.AlarmStatus, 0x02);
}

TEST_F(DemoTest, DiagnosisPagesTakeTheSimulatedRecordsThatHoldAnEvent)
{
    dl.Link();
    dl.NewData();

    DiagnoseType sim;
    sim.Nr[2].DatenVorhanden = true;
    sim.Nr[2].Datum = QStringLiteral("2026-02-03");
    sim.Nr[2].Params.Ir = 99;  // replaced from the display record
    sim.Nr[3].Datum = QStringLiteral("not taken");
    dl.demo().setDemoDiagnose(sim);
    DiagnoseValType simVal;
    simVal.Nr[2].Params_Val.Ir = 0.5f;
    simVal.Nr[2].Status_Val.bIr = true;
    dl.demo().setDemoDiagnoseVal(simVal);

    dl.SendPageCommand(Diagnosemode, 1);
    events.clear();
    dl.NewData();
    EXPECT_EQ(events, QStringList({"changed"}));
    const DiagnoseType dg = dl.Diagnose();
    EXPECT_TRUE(dg.Nr[2].DatenVorhanden);
    EXPECT_EQ(dg.Nr[2].Datum, "2026-02-03");
    EXPECT_EQ(dg.Nr[2].Params.Ir, 2);
    EXPECT_EQ(dg.Nr[2].Status.TripStatus, 0x04);
    EXPECT_TRUE(dl.DiagnoseVal().Nr[2].Status_Val.bIr);
    EXPECT_EQ(dg.Nr[3].Datum, "");
    EXPECT_FALSE(dg.Nr[3].DatenVorhanden);

    // A page beyond the memory is reported and writes nothing.
    dl.SendPageCommand(Diagnosemode, 5);
    dl.NewData();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.messages()[0].title, "Get_New_Diagnoses");
    EXPECT_EQ(dl.Diagnose(), dg);
}

// The maximum the pages, the print and a saved project show is the largest phase current of the
// simulated breaker, whatever maximum its demo file held, and it follows the simulation down as
// well as up.
TEST_F(DemoTest, TheMaximumIsTheLargestPhaseCurrent)
{
    LS_DataValType file;  // a demo file whose maximum is of other currents
    file.IEff1rel = 40;
    file.IEff1abs = 100;
    file.IEff2rel = 60;
    file.IEff2abs = 150;
    file.IEff3rel = 90;
    file.IEff3abs = 225;
    file.Imaxrel = 52;
    file.Imaxabs = 332.8f;
    dl.demo().setDemoAktDatenVal(file);
    dl.Link();
    dl.NewData();
    EXPECT_FLOAT_EQ(dl.AktDatenVal().Imaxrel, 90.0f);
    EXPECT_FLOAT_EQ(dl.AktDatenVal().Imaxabs, 225.0f);
    EXPECT_EQ(dl.AktDaten().iMax, 90);  // rebuilt from the display record

    struct Step {
        const char* name;
        float phases[4];
        float rel;
        float abs;
    };
    const Step steps[] = {
        {"phase 3 highest", {80, 100, 120, 40}, 120, 300},
        {"phase 1 highest, all lower", {70, 35, 35, 0}, 70, 175},
        {"the fourth phase counts", {10, 10, 10, 30}, 30, 75},
        {"no current", {0, 0, 0, 0}, 0, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        for (int16_t n = 1; n <= 4; ++n)
            dl.demo().SetDemoStroeme(n, step.phases[n - 1]);
        dl.demo().setSimulationsDatenGeaendert(true);
        dl.NewData();
        EXPECT_FLOAT_EQ(dl.AktDatenVal().Imaxrel, step.rel);
        EXPECT_FLOAT_EQ(dl.AktDatenVal().Imaxabs, step.abs);  // Ir 1.0 × 250 A
    }
}

// Every poll of the running simulation turns the simulated settings into values. They are asked
// of the device database only when what they come from changed: the settings, the device type,
// the database or its answers; whatever changed, the values and the currents follow it.
TEST_F(DemoTest, SettingValuesAreAskedOfTheDatabaseOnlyWhenWhatTheyComeFromChanged)
{
    db.typeValues[QStringLiteral("Demo 400")][QStringLiteral("Ir")] = QStringList(13, QStringLiteral("0.9"));
    FakeDevInfo other;
    other.values[QStringLiteral("Ir")][8] = QStringLiteral("0.7");
    FakeDevInfo* asked = &db;
    dl.demo().SetDemoStroeme(1, 40.0f);
    dl.Link();
    dl.NewData();
    auto changedPoll = [&] {
        dl.demo().setSimulationsDatenGeaendert(true);
        dl.NewData();
    };
    auto unchangedPollsAskNothing = [&] {
        changedPoll();
        const int lookups = asked->valueLookups;
        for (int i = 0; i < 3; ++i)
            changedPoll();
        EXPECT_EQ(asked->valueLookups, lookups) << "the same settings were asked again";
    };
    unchangedPollsAskNothing();
    EXPECT_FLOAT_EQ(dl.AktParamVal().Ir, 1.0f);

    struct Step {
        const char* what;
        std::function<void()> change;
        float ir;
    };
    const Step steps[] = {
        {"another position", [&] { dl.demo().SetDemoParam(Setting::Ir, 8); }, 0.8f},
        {"the database answers otherwise", [&] { db.values[QStringLiteral("Ir")][8] = QStringLiteral("0.85"); db.answersChanged(); }, 0.85f},
        {"another device type", [&] {
             DeviceDataType dev = dl.demo().DemoDeviceData();
             dev.strBaugruppe = QStringLiteral("Demo 400");
             dl.demo().setDemoDeviceData(dev);
         }, 0.9f},
        {"another database", [&] { dl.setobKyrInfo(&other); asked = &other; }, 0.7f},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        changedPoll();
        EXPECT_FLOAT_EQ(dl.AktParamVal().Ir, step.ir);
        EXPECT_FLOAT_EQ(dl.IrSet(8), step.ir);
        unchangedPollsAskNothing();
        EXPECT_FLOAT_EQ(dl.AktDatenVal().IEff1abs, 0.4f * step.ir * 250);
    }
    EXPECT_EQ(boxes.count(), 0);
    dl.setobKyrInfo(&db);  // the other database ends before the data layer
}

// ---------------------------------------------------------------------------------------------
// Setting values follow the firmware version the trip unit reports

namespace {

// Ir values that depend on the fixed firmware version, as a device with two ranges has them.
class RangedDb : public IdentDb {
public:
    QString version;
    int32_t SetTUVersion(const QString& v) override
    {
        if (v != version)
            answersChanged();
        version = v;
        return 0;
    }
    QString GetValue(const QString& type, const QString& name, const QString& index) override
    {
        if (name == QLatin1String("Ir"))
            return QString::number((version == QLatin1String("1.4.0") ? 0.5 : 0.4) + index.toInt() / 100.0);
        return IdentDb::GetValue(type, name, index);
    }
};

} // namespace

TEST(EvaluationRanges, ANewFirmwareVersionSelectsItsValueLists)
{
    RangedDb db;
    FakeTexts texts;
    testsupport::MessageRecorder boxes;
    testsupport::PtyPair pty;
    CDataLayer dl;
    prepare(dl, db, texts, pty);
    dl.Link();

    auto cycle = [&](uint8_t firmware) {
        EXPECT_TRUE(poll(dl, {{12, {3, 0, 0, 0}}, {14, {0, 0, 1, 3}}, {15, {0x08, firmware, 0, 0}}}));
    };
    cycle(0x49);
    cycle(0x49);
    EXPECT_EQ(db.version, "1.1.1");
    EXPECT_FLOAT_EQ(dl.AktParamVal().Ir, 0.43f);
    EXPECT_FLOAT_EQ(dl.IrSet(3), 0.43f);
    cycle(0x60);  // the settings are converted before the firmware check of the same cycle
    cycle(0x60);
    EXPECT_EQ(db.version, "1.4.0");
    EXPECT_FLOAT_EQ(dl.AktParamVal().Ir, 0.53f);
    EXPECT_EQ(dl.obKyrInfo(), &db);
    EXPECT_EQ(boxes.count(), 0);
}

// The device database is shared: between two polls other components fix another firmware
// version on it or release it. Each poll answers as the database itself answers at that moment
// and leaves its selected version as a poll that asked it directly would.
TEST(EvaluationRanges, SettingValuesFollowTheVersionOthersLeaveOnTheSharedDatabase)
{
    const QString file = QStringLiteral(KESTAVO_TEST_DATA_DIR "/two_ranges.xml");
    KyrDevInfo db;
    db.LoadData(file);
    KyrDevInfo direct;  // the same database asked without the data layer
    direct.LoadData(file);
    FakeTexts texts;
    testsupport::MessageRecorder boxes;
    testsupport::PtyPair pty;
    CDataLayer dl;
    prepare(dl, db, texts, pty);
    dl.Link();
    const QString name = QStringLiteral("QK2 160A-QK");

    auto cycle = [&](bool withFirmware) {
        Blocks blocks{{12, {3, 0, 0, 0}}};
        if (withFirmware)
            blocks = blocks + Blocks{{14, {0, 0, 1, 2}}, {15, {0x08, 0x49, 0, 0}}};
        EXPECT_TRUE(poll(dl, blocks));
    };
    cycle(true);
    cycle(true);
    ASSERT_EQ(dl.DeviceData().strBaugruppe, name);
    EXPECT_FLOAT_EQ(dl.AktParamVal().Ir, 0.55f);

    struct Step {
        const char* othersVersion;  // what another component leaves on the database
    };
    for (const Step& step : {Step{"1.4.0"}, Step{""}, Step{"1.1.1"}, Step{""}}) {
        SCOPED_TRACE(step.othersVersion);
        db.SetTUVersion(QString::fromLatin1(step.othersVersion));
        direct.SetTUVersion(QString::fromLatin1(step.othersVersion));
        cycle(false);  // a cycle without block 15: no firmware check fixes the version
        const float expected = static_cast<float>(vb::Val(direct.GetValue(name, QStringLiteral("Ir"), QStringLiteral("3"))));
        EXPECT_FLOAT_EQ(dl.AktParamVal().Ir, expected);
        EXPECT_EQ(db.isVersionFixed(), direct.isVersionFixed());
        EXPECT_EQ(db.selectedVersion(), direct.selectedVersion());
    }
    cycle(true);
    EXPECT_TRUE(db.isVersionFixed());
    EXPECT_EQ(db.selectedVersion(), "1.1.1");
    EXPECT_FLOAT_EQ(dl.AktParamVal().Ir, 0.55f);
    EXPECT_EQ(boxes.count(), 0);
}

// The settings' home keeps the type's value lists from one poll to the next; they follow the
// database when another component fixes another version on it or releases it, as the values do.
TEST(EvaluationRanges, TheSettingListsFollowTheVersionOthersLeaveOnTheSharedDatabase)
{
    KyrDevInfo db;
    db.LoadData(QStringLiteral(KESTAVO_TEST_DATA_DIR "/two_ranges.xml"));
    FakeTexts texts;
    testsupport::MessageRecorder boxes;
    testsupport::PtyPair pty;
    CDataLayer dl;
    prepare(dl, db, texts, pty);
    dl.Link();
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(poll(dl, {{12, {3, 0, 0, 0}}, {14, {0, 0, 1, 2}}, {15, {0x08, 0x49, 0, 0}}}));
    auto irList = [&] {
        const auto& lists = dl.settings().values().lists;
        return lists ? lists->texts[size_t(settingIndex(Setting::Ir))][0] : QStringLiteral("no lists");
    };
    EXPECT_EQ(irList(), "0.4");
    struct Step {
        const char* othersVersion;
        const char* ir0;
    };
    for (const Step& step : {Step{"1.4.0", "0.6"}, Step{"1.1.1", "0.4"}, Step{"1.5.0", "0.6"}}) {
        SCOPED_TRACE(step.othersVersion);
        db.SetTUVersion(QString::fromLatin1(step.othersVersion));
        EXPECT_TRUE(poll(dl, {{12, {3, 0, 0, 0}}}));
        EXPECT_EQ(irList(), QString::fromLatin1(step.ir0));
    }
    EXPECT_EQ(boxes.count(), 0);
}

// ---------------------------------------------------------------------------------------------
// Link phases

// After a communication error the data layer still knows whether the trip unit had answered
// since the link: cycles after an answer are evaluated again (the state stays ComError until
// the next link); without one they only restart the countdown.
TEST_F(EvaluationTest, ACommunicationErrorRemembersWhetherTheTripUnitHadAnswered)
{
    struct Case { const char* what; bool answeredFirst; bool evaluatedAfter; };
    for (const Case& c : {Case{"never answered", false, false}, Case{"answered, then silent", true, true}}) {
        SCOPED_TRACE(c.what);
        relink();
        QList<LinkState> states;
        QObject context;
        QObject::connect(&dl, &CDataLayer::OnLinkState, &context, [&](LinkState s) { states << s; });
        if (c.answeredFirst) {
            ASSERT_TRUE(poll({{0, {1, 0, 0, 0}}}));
        }
        for (int tick = 0; tick < 12; ++tick)
            dl.NewData();
        ASSERT_EQ(states.last(), ComError);
        states.clear();
        EXPECT_EQ(poll({{0, {2, 0, 0, 0}}}), c.evaluatedAfter);
        EXPECT_EQ(dl.CommunicationRunning(), c.answeredFirst);
        EXPECT_TRUE(states.isEmpty()) << "no new state before the next link";
        EXPECT_EQ(dl.AktDaten().IEff1, c.evaluatedAfter ? 2 : (c.answeredFirst ? 1 : 0));
    }
}

// ---------------------------------------------------------------------------------------------
// The unit's answers and the program's changes of mode and page

namespace {

// A unit's cycles as the link hands them to the data layer and the host's polls take them, on a
// stepped clock: each cycle arrives at its own time, and the next poll comes `pollLagMs` after it
// (before the next cycle arrives, or after it where the unit sends two cycles within one poll).
class UnitOnAClock {
public:
    UnitOnAClock(CDataLayer& dl, ManualClock& clock, std::vector<qint64> gapsMs, qint64 pollLagMs)
        : m_dl(dl), m_clock(clock), m_gapsMs(std::move(gapsMs)), m_pollLagMs(pollLagMs)
    {
    }
    // Called just before each arrival, when the unit's next cycle is as late as it gets.
    std::function<void()> beforeArrival;

    // One cycle of the unit: it arrives, and the poll after it runs (unless the next cycle
    // arrives first).
    void cycle(const Blocks& blocks)
    {
        const qint64 gap = m_sent == 0 ? 0 : m_gapsMs[size_t(m_sent - 1) % m_gapsMs.size()];
        const qint64 at = m_lastArrival + gap;
        if (m_pendingPoll && *m_pendingPoll <= at)
            pollNow();
        step(at - 1);
        if (beforeArrival)
            beforeArrival();
        step(at);
        CDataLayer::ReceiveMatrix m = cycleOf(blocks);
        emit m_dl.pCommunication()->Datenuebernahme(m);
        m_lastArrival = at;
        ++m_sent;
        m_pendingPoll = at + m_pollLagMs;
    }
    // The poll after the last cycle, now.
    void pollNow()
    {
        if (!m_pendingPoll)
            return;
        step(*m_pendingPoll);
        m_dl.NewData();
        m_pendingPoll.reset();
    }
    int sent() const { return m_sent; }
    qint64 now() const { return m_now; }

private:
    void step(qint64 to)
    {
        m_clock.advance(to - m_now);
        m_now = to;
    }
    CDataLayer& m_dl;
    ManualClock& m_clock;
    std::vector<qint64> m_gapsMs;  // between arrivals, in turn
    qint64 m_pollLagMs = 0;
    qint64 m_now = 0;
    qint64 m_lastArrival = 0;
    int m_sent = 0;
    std::optional<qint64> m_pendingPoll;
};

// Block 13 of a unit in data mode, or on diagnosis page `page`.
Blocks modeBlock(std::optional<int> page)
{
    return {{13, {4, 0, 0, uint8_t(page ? 0x11 | (*page << 5) : 0x01)}}};
}

}  // namespace

// Each cycle of the unit is timed once, as it arrives: the time between a cycle's arrival and the
// poll that takes it never enters the unit's pace. An uneven unit (it sends some blocks only in
// every second cycle: its cycles come 10 ms and 2.4 s apart in turn) answers throughout a change
// to diagnosis mode and back that the program asks for, whenever the polls come, and its live
// values stay current in data mode. (A cycle taken was timed a second time at its poll: its 0 to
// 250 ms to the poll became one of the unit's two last times between answers, the overdue time fell
// to 2 s, and the next 2.4 s gap wrote "Disconnected" at every change and turned the live values
// last known for a moment.) Where its short cycle follows the long one before the poll, the
// long one's blocks are evaluated as well (its report of the new mode went unread, and the change
// never ended).
TEST_F(CycleTest, EachCycleIsTimedOnceAsItArrives)
{
    struct Case {
        const char* name;
        std::vector<qint64> gapsMs;
        qint64 pollLagMs;
        // Its short cycles bring block 0 alone: its mode, page and identification come in the
        // long ones, which the short one follows before the poll when the poll comes late.
        bool shortCyclesBlock0Alone = false;
    };
    const Case cases[] = {
        {"an even unit, one a second, polled at once", {1000}, 0},
        {"an even unit, one a second, polled 249 ms after", {1000}, 249},
        {"an uneven unit, polled at once", {10, 2400}, 0},
        {"an uneven unit, polled 120 ms after", {10, 2400}, 120},
        {"an uneven unit, polled 249 ms after", {10, 2400}, 249},
        {"an uneven unit whose short cycles bring block 0 alone, polled at once", {10, 2400}, 0, true},
        {"an uneven unit whose short cycles bring block 0 alone, polled 120 ms after", {10, 2400}, 120, true},
        {"a slow unit, one in 3.3 s, polled 249 ms after", {3300}, 249},
    };
    InstalledClock clock;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        relink();
        messages.clear();
        UnitOnAClock unit{dl, clock, c.gapsMs, c.pollLagMs};
        bool inDataMode = true;
        int silentMoments = 0;
        int staleMoments = 0;
        unit.beforeArrival = [&] {
            if (unit.sent() < 3)
                return;  // the unit is being identified
            dl.NewData();
            silentMoments += dl.unitAnswers() ? 0 : 1;
            staleMoments += inDataMode && !dl.liveCurrent() ? 1 : 0;
        };
        const auto cycles = [&](std::optional<int> page, int n) {
            for (int i = 0; i < n; ++i) {
                const Blocks block0{{0, {70, 0, 70, 0}}};
                unit.cycle(c.shortCyclesBlock0Alone && unit.sent() % 2 == 1 ? block0 : kKnownDevice + modeBlock(page) + block0);
            }
        };
        cycles(std::nullopt, 6);
        ASSERT_TRUE(dl.liveCurrent());
        // Diagnosis page 0 asked for: the command goes with the next evaluation, the unit
        // acknowledges it and changes with the cycle running then (dropped).
        inDataMode = false;
        dl.SendPageCommand(Diagnosemode, 0);
        cycles(std::nullopt, 2);
        EXPECT_EQ(pendingCommand(), CDataLayer::CmdStartDiagnosis);
        emit dl.pCommunication()->KommandoErteilt(true);
        cycles(0, 6);
        EXPECT_EQ(dl.Mode(), Diagnosemode);
        // Back to data mode.
        dl.SendPageCommand(Datamode, 0);
        cycles(0, 2);
        EXPECT_EQ(pendingCommand(), CDataLayer::CmdLeaveDiagnosis);
        emit dl.pCommunication()->KommandoErteilt(true);
        // In data mode from its first cycle taken on.
        for (int i = 0; i < 10 && !dl.liveCurrent(); ++i)
            cycles(std::nullopt, 1);
        inDataMode = true;
        cycles(std::nullopt, 6);
        EXPECT_EQ(dl.Mode(), Datamode);
        EXPECT_TRUE(dl.liveCurrent());
        EXPECT_EQ(silentMoments, 0) << "moments the unit was taken for silent just before its next cycle";
        EXPECT_EQ(staleMoments, 0) << "moments its live values were last known in data mode";
        EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
    }
    EXPECT_EQ(boxes.count(), 0);
}

// A unit that answers every cycle but never changes to the mode asked for (it takes the command
// and stays, or refuses it), or changes and then has none of its cycles taken: the change has
// failed once the unit has shown it will not make it (a command sent a third time, or more cycles
// than three changes cost) and 5 s passed since the request, at any pace; that is told once
// (changeNotMade), the status line says why nothing is read, the unit answers throughout (the
// event log's Connected), and a refusal is told once. Asked for the mode it reports (the read
// ends), its cycles are taken again.
TEST_F(CycleTest, AUnitThatNeverChangesToTheModeAskedForEndsTheChangeWithinItsBound)
{
    enum class Unit { TakesTheCommand, RefusesIt, ChangesButIsNeverTaken };
    struct Case {
        const char* name;
        qint64 paceMs;
        Unit unit;
        int withinCycles;  // the cycles after the request by which the change has failed (past 5 s)
    };
    const Case cases[] = {
        {"it takes the command, three cycles a second", 333, Unit::TakesTheCommand, 8},
        {"it takes the command, one a second", 1000, Unit::TakesTheCommand, 8},
        {"it takes the command, one in 3.3 s", 3300, Unit::TakesTheCommand, 8},
        {"it refuses the command, three cycles a second", 333, Unit::RefusesIt, 8},
        {"it refuses the command, one in 3.3 s", 3300, Unit::RefusesIt, 8},
        {"it changes, then its serial number changes in every cycle, one a second", 1000, Unit::ChangesButIsNeverTaken, 23},
    };
    InstalledClock clock;
    dl.setDebugmessage(true);
    QSignalSpy notMade(&dl, &CDataLayer::changeNotMade);
    QList<LinkUnreadable> said;
    int commandsSent = 0;
    QObject listening;
    QObject::connect(&dl, &CDataLayer::OnUnreadable, &listening, [&](LinkUnreadable why) { said << why; });
    QObject::connect(&dl, &CDataLayer::DebugPrint, &listening, [&](const QString& t) {
        commandsSent += t.startsWith(QStringLiteral("SendeKommando")) ? 1 : 0;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        relink();
        messages.clear();
        notMade.clear();
        said.clear();
        UnitOnAClock unit{dl, clock, {c.paceMs}, 100};
        int silentMoments = 0;
        unit.beforeArrival = [&] {
            if (unit.sent() < 3)
                return;
            dl.NewData();
            silentMoments += dl.unitAnswers() ? 0 : 1;
        };
        const Blocks dataMode = kKnownDevice + modeBlock(std::nullopt) + Blocks{{0, {70, 0, 70, 0}}};
        for (int i = 0; i < 5; ++i)
            unit.cycle(dataMode);
        ASSERT_TRUE(dl.liveCurrent());
        dl.SendPageCommand(Diagnosemode, 0);
        const qint64 asked = unit.now();
        int cyclesSince = 0;
        qint64 failedAfterMs = -1;
        int failedAfterCycles = -1;
        // The command the data layer sends goes out with the next cycle, once, and the unit
        // answers it there: it takes it (and the cycle is the one of the change), or refuses it
        // until the link gives it up, a cycle later.
        int onWireSince = -1;
        int seenSent = commandsSent;
        bool changed = false;
        uint8_t serial = 10;
        while (notMade.isEmpty() && cyclesSince < 200) {
            if (onWireSince >= 0) {
                if (c.unit == Unit::RefusesIt) {
                    if (cyclesSince - onWireSince >= 1) {
                        emit dl.pCommunication()->KommandoVerworfen(CDataLayer::CmdStartDiagnosis, true);
                        onWireSince = -1;
                    }
                } else {
                    emit dl.pCommunication()->KommandoErteilt(true);
                    changed = c.unit == Unit::ChangesButIsNeverTaken;
                    onWireSince = -1;
                }
            }
            Blocks blocks = changed ? kKnownDevice + modeBlock(0) : dataMode;
            if (changed)
                blocks[0].second[2] = serial++;
            unit.cycle(blocks);
            ++cyclesSince;
            unit.pollNow();
            if (commandsSent > seenSent && onWireSince < 0 && !changed)
                onWireSince = cyclesSince;
            seenSent = commandsSent;
            if (!notMade.isEmpty()) {
                failedAfterMs = unit.now() - asked;
                failedAfterCycles = cyclesSince;
            }
        }
        ASSERT_EQ(notMade.count(), 1);
        EXPECT_GE(failedAfterMs, CDataLayer::UnreadableAfterMs);
        EXPECT_LE(failedAfterCycles, std::max<qint64>(c.withinCycles, CDataLayer::UnreadableAfterMs / c.paceMs + 1));
        EXPECT_EQ(said, QList<LinkUnreadable>{LinkUnreadable::ModeNotChanged}) << "the status line meanwhile";
        EXPECT_EQ(dl.unreadable(), LinkUnreadable::ModeNotChanged);
        // Told once, however long it goes on.
        for (int i = 0; i < 4; ++i)
            unit.cycle(changed ? kKnownDevice + modeBlock(0) : dataMode);
        EXPECT_EQ(notMade.count(), 1);
        EXPECT_EQ(silentMoments, 0) << "it answers throughout";
        EXPECT_EQ(messages, c.unit == Unit::RefusesIt ? QStringList{"DL10702"} : QStringList());
        // The read ends: data mode asked for, which the unit reports (again).
        dl.SendPageCommand(Datamode, 0);
        if (changed)
            emit dl.pCommunication()->KommandoErteilt(true);
        for (int i = 0; i < 4; ++i)
            unit.cycle(dataMode);
        unit.pollNow();
        EXPECT_TRUE(dl.liveCurrent());
        EXPECT_EQ(dl.unreadable(), LinkUnreadable::None);
        EXPECT_EQ(notMade.count(), 1);
    }
    EXPECT_EQ(boxes.count(), 0);
}

// A trip asked for while the unit reports a mode it was asked to leave: the command to leave it,
// which every evaluation of such a cycle sends, never takes the trip's place in the link before
// the trip went out (the link keeps one command: the trip was lost without a word). Once the link
// took the trip or gave it up, the command to leave goes out again.
TEST_F(CycleTest, ATripIsNeverReplacedByAModeCommand)
{
    const Blocks diagnosisPage3 = kKnownDevice + Blocks{{13, {1, 2, 3, 0x75}}};
    EXPECT_FALSE(poll(diagnosisPage3));
    ASSERT_EQ(pendingCommand(), CDataLayer::CmdLeaveDiagnosis);
    dl.SendCommandNew(SetToTrip);
    ASSERT_EQ(pendingCommand(), CDataLayer::CmdTrip);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(poll(diagnosisPage3));
        EXPECT_EQ(pendingCommand(), CDataLayer::CmdTrip);
    }
    // The line lost the trip before the unit confirmed it: told, and the mode command goes again.
    emit dl.pCommunication()->KommandoVerworfen(CDataLayer::CmdTrip, false);
    EXPECT_EQ(messages, QStringList{"DL10701"});
    EXPECT_FALSE(poll(diagnosisPage3));
    EXPECT_EQ(pendingCommand(), CDataLayer::CmdLeaveDiagnosis);
}

// A new link asks nothing of the link before: a read of the trip records that a lost link cut
// short leaves no request of diagnosis mode for the next link (a unit in data mode was sent the
// command to start diagnosis on the next link, and one that refused it never came online with
// its values).
TEST_F(CycleTest, ANewLinkStartsInDataModeWhateverTheLinkBeforeAskedFor)
{
    dl.SendPageCommand(Diagnosemode, 3);
    relink();
    const Blocks dataMode = kKnownDevice + modeBlock(std::nullopt) + Blocks{{0, {70, 0, 70, 0}}};
    EXPECT_TRUE(poll(dataMode));
    EXPECT_EQ(pendingCommand(), 0);
    EXPECT_TRUE(dl.liveCurrent());
}

// The shipped device database: complete, consistent with the trip units' identification bytes
// and of the version the program expects.

#include "device_db/kyrdevinfo.h"

#include "platform/vb.h"

#include <QSet>
#include <gtest/gtest.h>
#include <map>

namespace {

// Path to the database the program ships, taken from the source data directory the build defines
// rather than from a test fixture, so these tests judge the real file.
const QString kShipped = QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/KyrDevInfo.xml");
// The eight setting names walked for every device; a device may lack any of them except Ir, and a
// lacking one is skipped because GetType gives an empty text for it.
const QStringList kSettings = {QStringLiteral("Ir"),  QStringLiteral("Ii"),  QStringLiteral("Tr"),   QStringLiteral("Isd"),
                               QStringLiteral("Tsd"), QStringLiteral("Idn"), QStringLiteral("Tvdn"), QStringLiteral("I2T")};

// Each test gets its own KyrDevInfo, freshly loaded in SetUp, so a version fixed with SetTUVersion
// in one test cannot change the answers of another.
class ShippedDatabase : public ::testing::Test {
protected:
    void SetUp() override { db.LoadData(kShipped); }
    KyrDevInfo db;
};

// Reduces a display name to the device name by cutting at the first two spaces followed by V, e.g.
// "X  V1.0.0-V1.7.7" becomes "X"; a name without that marker, as a single-range device has, comes
// back whole.
QString plainName(const QString& entry)
{
    const qsizetype at = entry.indexOf(QLatin1String("  V"));
    return at < 0 ? entry : entry.left(at);
}

// Checks the file version against the constant the program expects, and that every frame key and
// the Ixo key carry a non-empty lower version no greater than the upper one. EXPECT_LE compares
// QStrings, so the order checked is text order, not numeric order.
TEST_F(ShippedDatabase, FileVersionAndFrameRanges)
{
    EXPECT_EQ(db.GetFileVersion(), QString::fromLatin1(KyrDevInfo::ExpectedFileVersion));
    for (const char* key : {"BG2", "BG2NA", "BG3", "BG3NA", "BG4", "BG4NA", "Ixo"}) {
        const QString min = db.GetMinVersion(QString::fromLatin1(key));
        const QString max = db.GetMaxVersion(QString::fromLatin1(key));
        EXPECT_FALSE(min.isEmpty()) << key;
        EXPECT_LE(min, max) << key;
    }
}

TEST_F(ShippedDatabase, EveryDeviceResolvesItsSettingsAndProperties)
{
    const QStringList devices = db.GetDevices();
    // Without a lower bound, an empty or cut-down device list would pass the loop below without
    // checking anything.
    ASSERT_GE(devices.size(), 20);
    const QSet<QString> families = {QStringLiteral("QJ"), QStringLiteral("QK"), QStringLiteral("QP"),
                                    QStringLiteral("QJX"), QStringLiteral("QW"), QStringLiteral("QPX")};
    for (const QString& entry : devices) {
        SCOPED_TRACE(entry.toStdString());
        // Releases any fixed version, so that each display name selects its own range instead of
        // one left fixed by an earlier step.
        db.SetTUVersion(QString());
        ASSERT_TRUE(db.DevExists(entry));
        const QString min = db.getMinFW(entry);
        const QString max = db.getMaxFW(entry);
        // Both ends of the range named in the entry must be supported versions. Rebuilding the
        // display name from the plain name and the upper version must give this entry back, so no
        // other range of the device may be chosen for that version.
        EXPECT_TRUE(db.CheckParamFWVersion(entry, min));
        EXPECT_TRUE(db.CheckParamFWVersion(entry, max));
        EXPECT_EQ(db.getLongTypeStr(plainName(entry), max), entry);

        // Properties must take one of a few fixed texts; an absent property comes back empty and
        // fails these set checks.
        EXPECT_TRUE(QSet<QString>({"2", "3", "4"}).contains(db.GetDevParam(entry, QStringLiteral("Baugroesse"))));
        EXPECT_TRUE(QSet<QString>({"3", "4"}).contains(db.GetDevParam(entry, QStringLiteral("Pole"))));
        const QString norm = db.GetDevParam(entry, QStringLiteral("Norm"));
        EXPECT_TRUE(norm.startsWith(QLatin1String("IEC")) || norm.startsWith(QLatin1String("UL/CSA"))) << norm.toStdString();
        EXPECT_TRUE(families.contains(db.GetDevParam(entry, QStringLiteral("Einsatzbereich"))));
        // Both ratings must read as numbers above 0.
        EXPECT_GT(vb::Val(db.GetDevParam(entry, QStringLiteral("Nennstrom"))), 0);
        EXPECT_GT(vb::Val(db.GetDevParam(entry, QStringLiteral("Wandlerstrom"))), 0);
        // These properties only need to be present; their content is not checked.
        for (const char* p : {"Nullleiter", "Asymmetrie", "Lastabwurf", "IxoFunction", "Demo"})
            EXPECT_FALSE(db.GetDevParam(entry, QString::fromLatin1(p)).isEmpty()) << p;

        // Ir is the one setting every device must offer; the others in kSettings are optional.
        EXPECT_FALSE(db.GetType(entry, QStringLiteral("Ir")).isEmpty());
        for (const QString& s : kSettings) {
            if (db.GetType(entry, s).isEmpty())
                continue;
            SCOPED_TRACE(s.toStdString());
            const int lo = vb::CInt(vb::Val(db.GetMin(entry, s)));
            const int hi = vb::CInt(vb::Val(db.GetMax(entry, s)));
            // Index lists have fixed lengths: Ir spans 13 indices (bounds 0 and 12 give 12 - 0 + 1
            // = 13), I2T spans 2 and every other setting 9.
            EXPECT_EQ(hi - lo + 1, s == QLatin1String("Ir") ? 13 : s == QLatin1String("I2T") ? 2 : 9);
            for (int i = lo; i <= hi; ++i) {
                // Every index in the range must have a value, and that value must lead back to the
                // same index; because GetIndex gives one index per value, this also requires each
                // value to appear only once in a list.
                const QString value = db.GetValue(entry, s, QString::number(i));
                EXPECT_FALSE(value.isEmpty()) << i;
                EXPECT_EQ(db.GetIndex(entry, s, value), QString::number(i)) << value.toStdString();
            }
            // The first index past the upper bound must give the marker "undef", which differs
            // from the empty text of an index inside the bounds that is missing from the list.
            EXPECT_EQ(db.GetValue(entry, s, QString::number(hi + 1)), QStringLiteral("undef"));
            const QString fix = db.GetFixValue(entry, s);
            // A fixed index must be a plain decimal number within lo..hi. Comparing with
            // QString::number of its own toInt rejects texts like "04" or "+4", and a non-number
            // such as "x" reads as 0 and fails the same comparison.
            const bool fixedIndex = !fix.isEmpty() && fix.toInt() >= lo && fix.toInt() <= hi && fix == QString::number(fix.toInt());
            EXPECT_TRUE(fix == QLatin1String("free") || fix == QLatin1String("fix") || fixedIndex) << fix.toStdString();
            // Every setting but I2T must name a unit.
            if (s != QLatin1String("I2T")) {
                EXPECT_FALSE(db.GetUnit(entry, s).isEmpty());
            }
            // Settings whose name starts with I, I2T aside, must depend on In or Ir.
            if (s.startsWith(QLatin1Char('I')) && s != QLatin1String("I2T")) {
                EXPECT_TRUE(QSet<QString>({"In", "Ir"}).contains(db.GetDepends(entry, s)));
            }
        }
    }
    // The device that stands for no type is not listed and answers from the default lists.
    EXPECT_TRUE(db.DevExists(QStringLiteral("unknown")));
    EXPECT_FALSE(devices.contains(QStringLiteral("unknown")));
    // The default lists have the lengths required above: Ir ends at 12 for 13 indices, Tvdn at 8
    // for 9, and Tr carries "o.Bi." at its last index, 8.
    EXPECT_EQ(db.GetMax(QStringLiteral("unknown"), QStringLiteral("Ir")), QStringLiteral("12"));
    EXPECT_EQ(db.GetMax(QStringLiteral("unknown"), QStringLiteral("Tvdn")), QStringLiteral("8"));
    EXPECT_EQ(db.GetIndex(QStringLiteral("unknown"), QStringLiteral("Tr"), QStringLiteral("o.Bi.")), QStringLiteral("8"));
}

// Expands a type key the way the breaker data layer does: "#" becomes the transformer rating and
// the neutral suffix, NA types of the UL families carry the variant number.
QString expandedKey(KyrDevInfo& db, int typeByte, int code, int variant)
{
    // The typ_N entry holds the key pattern in its lower version attribute and a neutral marker in
    // its upper one; wandler_N holds the transformer rating in its lower attribute. A pattern
    // "A-#" with rating "160" and marker "0" expands to "A-160/0".
    const QString key = db.GetMinVersion(QStringLiteral("typ_%1").arg(typeByte));
    const QString neutral = db.GetMaxVersion(QStringLiteral("typ_%1").arg(typeByte));
    const QString rating = db.GetMinVersion(QStringLiteral("wandler_%1").arg(code));
    // Only the markers "60" and "0" add a suffix; any other marker, the empty one included, leaves
    // "#" replaced by the rating alone.
    const QString suffix = (neutral == QLatin1String("60") || neutral == QLatin1String("0")) ? QLatin1Char('/') + neutral : QString();
    QString expanded = key;
    expanded.replace(QLatin1Char('#'), rating + suffix);
    const bool ul = key.contains(QLatin1String("QPX")) || key.contains(QLatin1String("QJX")) || key.contains(QLatin1String("QW"));
    // The variant is appended only when bit 0x20 of the type byte is set and the key names a UL
    // family, so for other type bytes the variant argument has no effect.
    if ((typeByte & 0x20) && ul)
        expanded += QLatin1Char('-') + QString::number(variant);
    return expanded;
}

TEST_F(ShippedDatabase, TripUnitBytesIdentifyEveryCatalogueDevice)
{
    // Transformer rating per code 0..11, checked against the wandler_N entries below; 250 and 630
    // each appear under two codes, one per frame.
    const QString ratings[] = {"63", "100", "160", "250", "250", "400", "630", "630", "800", "1000", "1250", "1600"};
    QSet<QString> reached;
    // Every possible type byte is tried; a byte with no typ_ entry in the database is not in use
    // and is skipped.
    for (int typeByte = 0; typeByte < 256; ++typeByte) {
        if (db.GetMinVersion(QStringLiteral("typ_%1").arg(typeByte)).isEmpty())
            continue;
        // North-American types of the UL families carry the variant number the unit reports;
        // more than one variant is in use.
        const bool withVariant = expandedKey(db, typeByte, 0, 1) != expandedKey(db, typeByte, 0, 2);
        for (int variant : {1, 2}) {
            // Types without a variant are checked once, under variant 1.
            if (variant > 1 && !withVariant)
                break;
            int found = 0;
            for (int code = 0; code < 12; ++code) {
                // Guards the ratings table: if the database gave the codes other ratings, every
                // Nennstrom expectation below would fail for a reason unrelated to the devices.
                ASSERT_EQ(db.GetMinVersion(QStringLiteral("wandler_%1").arg(code)), ratings[code]);
                // The upper attribute of wandler_N is the frame of that transformer, compared
                // below with the device's Baugroesse.
                const QString frame = db.GetMaxVersion(QStringLiteral("wandler_%1").arg(code));
                // A combination with no device gives an empty name and is skipped; a type only has
                // to reach at least one device.
                const QString name = db.GetDevTypeStr(expandedKey(db, typeByte, code, variant));
                if (name.isEmpty())
                    continue;
                SCOPED_TRACE(name.toStdString());
                // 250 A and 630 A transformers exist in two frames; a trip unit only ever sits
                // with a transformer of its own frame.
                if (db.GetDevParam(name, QStringLiteral("Baugroesse")) != frame)
                    continue;
                // Counts matching devices for this type byte and variant, and records each name
                // for the completeness check after the loop.
                ++found;
                reached.insert(name);
                EXPECT_EQ(db.GetDevParam(name, QStringLiteral("Nennstrom")), ratings[code]);
                EXPECT_EQ(db.GetDevParam(name, QStringLiteral("Wandlerstrom")), ratings[code]);
                const bool ul = db.GetDevParam(name, QStringLiteral("Norm")).startsWith(QLatin1String("UL/CSA"));
                // Bit 0x20 of the type byte must agree with a UL/CSA norm.
                EXPECT_EQ(ul, (typeByte & 0x20) != 0);
            }
            // Each type byte in use, and each variant of a variant type, must identify at least
            // one device.
            EXPECT_GT(found, 0) << "typ_" << typeByte << " variant " << variant;
        }
    }
    // GetDevices lists display names while GetDevTypeStr gives plain names, so each entry is
    // reduced with plainName before the lookup in reached.
    for (const QString& entry : db.GetDevices())
        EXPECT_TRUE(reached.contains(plainName(entry))) << entry.toStdString();

    // Block 15 = 1F 08 49 00 00, block 14 = 1E 01 02 03 02: a three-pole frame-2 unit, firmware 1.1.1.
    const QString qk = db.GetDevTypeStr(expandedKey(db, 0x08, 2, 0));
    // Type byte 0x08 has bit 0x20 clear, so the variant 0 passed above is never appended; code 2
    // selects rating 160.
    EXPECT_EQ(qk, QStringLiteral("QK2 160A-QK"));
    EXPECT_TRUE(db.CheckParamFWVersion(qk, QStringLiteral("1.1.1")));
    EXPECT_EQ(db.GetDevParam(qk, QStringLiteral("Pole")), QStringLiteral("3"));
    EXPECT_EQ(db.GetDevParam(qk, QStringLiteral("Baugroesse")), QStringLiteral("2"));

    // Type byte 0x53 with transformer code 5: four poles, frame 3, earth-fault settings.
    const QString qp = db.GetDevTypeStr(expandedKey(db, 0x53, 5, 0));
    // 0x53 also has bit 0x20 clear, and code 5 selects rating 400 from the table above.
    EXPECT_EQ(qp, QStringLiteral("QP3 400A-4-QP EF"));
    EXPECT_TRUE(db.CheckParamFWVersion(qp, QStringLiteral("1.1.1")));
    EXPECT_EQ(db.GetDevParam(qp, QStringLiteral("Pole")), QStringLiteral("4"));
    EXPECT_EQ(db.GetDevParam(qp, QStringLiteral("Baugroesse")), QStringLiteral("3"));
    // Both settings are optional in kSettings, yet this device must offer them.
    EXPECT_FALSE(db.GetType(qp, QStringLiteral("Idn")).isEmpty());
    EXPECT_FALSE(db.GetType(qp, QStringLiteral("Tvdn")).isEmpty());
}

// Packs a version "a.b.c" into one number as a*64 + b*8 + c, e.g. "1.2.0" gives 64 + 16 = 80; any
// text without exactly three parts gives -1, which lies below every packed value.
int versionByte(const QString& text)
{
    const QStringList p = text.split(QLatin1Char('.'));
    return p.size() == 3 ? p[0].toInt() * 64 + p[1].toInt() * 8 + p[2].toInt() : -1;
}

QString tableKey(int b)
{
    // Turns a packed number back into the table key form of three zero-padded decimal fields, e.g.
    // 80 gives "001.002.000".
    return QStringLiteral("%1.%2.%3").arg(b >> 6, 3, 10, QLatin1Char('0')).arg((b >> 3) & 7, 3, 10, QLatin1Char('0')).arg(b & 7, 3, 10, QLatin1Char('0'));
}

// For every supported Ixo version, checks that it lies inside the Ixo version range and that the
// Display and Out tables for it exist, are ordered and translate both ways.
TEST_F(ShippedDatabase, IxoTablesCoverEverySupportedVersion)
{
    const QStringList versions = db.GetSupportedIxoVersions();
    ASSERT_FALSE(versions.isEmpty());
    const int lo = versionByte(db.GetMinVersion(QStringLiteral("Ixo")));
    const int hi = versionByte(db.GetMaxVersion(QStringLiteral("Ixo")));
    for (const QString& entry : versions) {
        SCOPED_TRACE(entry.toStdString());
        // Entries are "version;text": the version part is packed with versionByte, and the part
        // after the semicolon must not be empty.
        const int b = versionByte(entry.section(QLatin1Char(';'), 0, 0));
        EXPECT_FALSE(entry.section(QLatin1Char(';'), 1).isEmpty());
        EXPECT_GE(b, lo);
        EXPECT_LE(b, hi);
        const QString key = tableKey(b);
        for (const QString& table : {QStringLiteral("Display"), QStringLiteral("Out")}) {
            SCOPED_TRACE(table.toStdString());
            // The key built with tableKey is the form the table lookups take. start must be found
            // (not -1), endDisplay must not lie before start, and the end must not lie before
            // endDisplay.
            const int start = db.TransIxoGetStart(table, key);
            const int endDisplay = db.TransIxoGetEndDisplay(table, key);
            ASSERT_GE(start, 0);
            EXPECT_GE(endDisplay, start);
            EXPECT_GE(db.TransIxoGetEnd(table, key), endDisplay);
            // Every displayed index must map to a global number that maps back to it, and that
            // global number must map to a spec number that leads back to the same global number.
            for (int idx = start; idx <= endDisplay; ++idx) {
                const int global = db.TransIxoIdxGlobal(table, key, idx);
                ASSERT_GE(global, 0) << idx;
                EXPECT_EQ(db.TransIxoGlobalIdx(table, key, global), idx);
                const int spec = db.TransIxoGlobalSpec(table, key, global);
                ASSERT_GE(spec, 0) << idx;
                EXPECT_EQ(db.TransIxoSpecGlobal(table, key, spec), global);
            }
        }
        // Output conditions offer at least 16 entries. The motor-function list shows "none" at
        // position 0 and motor function 100 + m at position 1 + m; position p is list index
        // 100 + p, so index 100 carries "none" (99) and 101..104 carry 100..103.
        EXPECT_GE(db.TransIxoGetEndDisplay(QStringLiteral("Out"), key), 15);
        EXPECT_EQ(db.TransIxoIdxGlobal(QStringLiteral("Out"), key, 100), 99);
        EXPECT_EQ(db.TransIxoGlobalIdx(QStringLiteral("Out"), key, 99), 100);
        for (int m = 0; m < 4; ++m) {
            const int global = db.TransIxoIdxGlobal(QStringLiteral("Out"), key, 101 + m);
            EXPECT_EQ(global, 100 + m);
            EXPECT_EQ(db.TransIxoSpecGlobal(QStringLiteral("Out"), key, db.TransIxoGlobalSpec(QStringLiteral("Out"), key, global)), global);
        }
    }
}

} // namespace

/*
 * Exercises KyrDevInfo against a small fixture database and against tiny XML files written on the
 * spot. KyrDevInfoTest loads the fixture afresh before each test, while the KyrDevInfoLoad tests
 * build their own instance, often starting from an empty or refused database. Errors that must
 * reach the caller are checked through testsupport::vbErrorNumber, and message boxes through
 * testsupport::MessageRecorder. Many tests track the selected version, which lookups by device
 * name move until SetTUVersion fixes it, and the last test ties that selection and every reload to
 * answersRevision.
 */
#include "device_db/kyrdevinfo.h"

#include "platform/vb.h"
#include "testsupport/messagerecorder.h"
#include "testsupport/vberror.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Fixture database from the test data directory; the expectations below describe its contents, so
// they change with it.
const QString kFixture = QStringLiteral(KESTAVO_TEST_DATA_DIR "/devices.xml");
// Display name of the second version range of X; while no version is fixed, any lookup by it
// selects 3.0.0, the upper end of that range.
const QString kX2 = QStringLiteral("X  V2.0.0-V3.0.0");

// A fresh instance loaded from the fixture for each test, so versions selected or fixed in one
// test do not carry over.
class KyrDevInfoTest : public ::testing::Test {
protected:
    void SetUp() override { db.LoadData(kFixture); }
    KyrDevInfo db;
};

// Writes a small database to a temporary file and loads it.
class TempDatabase {
public:
    // The file is written and closed before the constructor returns, since QFile closes on
    // destruction; a failed open is recorded as a test failure instead of ending the test.
    explicit TempDatabase(const QByteArray& xml)
    {
        m_path = m_dir.filePath(QStringLiteral("db.xml"));
        QFile f(m_path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xml);
    }
    const QString& path() const { return m_path; }

private:
    // QTemporaryDir deletes the directory and the file on destruction, so the object must stay
    // alive until LoadData has read the file.
    QTemporaryDir m_dir;
    QString m_path;
};

// With nothing loaded, every lookup raises ErrObjectVariableNotSet instead of answering empty;
// after a refused load, by contrast, the same calls raise nothing.
TEST(KyrDevInfoLoad, LookupsBeforeAnyLoadAreErrorsForTheCaller)
{
    KyrDevInfo db;
    db.LoadData(QString());  // the empty path loads nothing
    // Each call is wrapped so vbErrorNumber can run it and report the vb error it raised.
    const std::vector<std::function<void()>> calls = {
        [&] { db.GetFileVersion(); },
        [&] { db.GetDevices(); },
        [&] { db.GetXMLDevices(); },
        [&] { db.DevExists(QStringLiteral("X")); },
        [&] { db.GetType(QStringLiteral("X"), QStringLiteral("Ir")); },
        [&] { db.GetValue(QStringLiteral("X"), QStringLiteral("Ir"), QStringLiteral("0")); },
        [&] { db.GetDevParam(QStringLiteral("X"), QStringLiteral("Pole")); },
        [&] { db.GetMinVersion(QStringLiteral("BG2")); },
        [&] { db.Translate(QStringLiteral("name"), QStringLiteral("X")); },
        [&] { db.getMaxFW(QStringLiteral("X")); },
        [&] { db.TransIxoGetStart(QStringLiteral("Out"), QStringLiteral("001.001.000")); },
        [&] { db.GetSupportedIxoVersions(); },
    };
    // The index in the message tells which call in the list failed.
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(testsupport::vbErrorNumber(calls[i]), vb::ErrObjectVariableNotSet) << "call " << i;
    // Fixing a version needs no database and still returns 0.
    EXPECT_EQ(db.SetTUVersion(QStringLiteral("1.0.0")), 0);
    // A display name carries its own versions.
    EXPECT_EQ(db.getMaxFW(QStringLiteral("X  V1.0.0-V1.7.7")), QStringLiteral("1.7.7"));
    EXPECT_EQ(db.getMinFW(QStringLiteral("X  V1.0.0-V1.7.7")), QStringLiteral("1.0.0"));
}

TEST(KyrDevInfoLoad, UnreadableFileShowsTheReasonAndLeavesAnEmptyDatabase)
{
    testsupport::MessageRecorder boxes;
    TempDatabase broken("<KyrDevices fileversion='1'><DEVICE name='X'></KyrDevices>");
    KyrDevInfo db;
    // The fixture is loaded first so the test can show that the refused file discards it.
    db.LoadData(kFixture);
    db.LoadData(broken.path());
    // One box, titled, that names the file, the cause and what follows.
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.messages()[0].title, QStringLiteral("Kestavo"));
    // The box is an OK-only critical message, and the lines of its text are separated by \r\n.
    EXPECT_EQ(boxes.messages()[0].style, vb::vbOKOnly | vb::vbCritical);
    EXPECT_TRUE(boxes.messages()[0].text.startsWith(QStringLiteral("The device database cannot be used; no device is known:\r\n")
                                                    + broken.path() + QStringLiteral("\r\nline 1: ")))
        << boxes.messages()[0].text.toStdString();

    // The earlier database is gone; lookups find nothing and raise nothing.
    EXPECT_EQ(db.GetFileVersion(), QString());
    EXPECT_TRUE(db.GetDevices().isEmpty());
    EXPECT_FALSE(db.DevExists(QStringLiteral("X")));
    EXPECT_EQ(db.GetValue(QStringLiteral("X"), QStringLiteral("Ir"), QStringLiteral("0")), QString());
    // The Ixo lookups report nothing found as -1.
    EXPECT_EQ(db.TransIxoGetStart(QStringLiteral("Out"), QStringLiteral("001.001.003")), -1);

    // A path that does not exist is refused with a box as well; the successful load after it shows
    // none and brings back the fixture's version.
    db.LoadData(QStringLiteral("/nonexistent/KyrDevInfo.xml"));
    EXPECT_EQ(boxes.count(), 2);
    db.LoadData(kFixture);
    EXPECT_EQ(boxes.count(), 2);
    EXPECT_EQ(db.GetFileVersion(), QStringLiteral("0.9.1"));
    db.LoadData(QString());  // keeps the loaded database
    EXPECT_EQ(db.GetFileVersion(), QStringLiteral("0.9.1"));
}

TEST(KyrDevInfoLoad, ANumberBeyondWhatTheTablesHoldRefusesTheDatabaseWithItsLine)
{
    // Every number the load reads, each too large for any number type.
    struct Case {
        const char* name;
        const char* xml;
        const char* reason;
    };
    const Case cases[] = {
        {"list max", "<KyrDevices><DEVICE name=\"X\"><Parameter><Ir><indexlist max=\"1e999\"/></Ir></Parameter></DEVICE></KyrDevices>",
         "line 1: the number \"1e999\" in attribute max of an indexlist is too large"},
        {"list min", "<KyrDevices fileversion='1'>\n<DEVICE name='X'><Parameter nr='1' min='1' max='2'>\n<Ir typ='x'>\n"
                     "<indexlist min='-1e400' max='3'/></Ir></Parameter></DEVICE></KyrDevices>",
         "line 4: the number \"-1e400\" in attribute min of an indexlist is too large"},
        {"second range", "<KyrDevices><DEVICE name='X'><Parameter nr='1' min='1' max='2'/>\n<Parameter nr='2' min='3' max='4'>"
                         "<Ii><indexlist min='0' max='9d999'/><indexlist max='3'/></Ii></Parameter></DEVICE></KyrDevices>",
         "line 2: the number \"9d999\" in attribute max of an indexlist is too large"},
        {"default max", "<KyrDevices><DefaultDEVICE><Parameter><Tr>\n\n<indexlist min='0' max='&amp;HFFFFFFFFFFFFFFFFFFFF'/>"
                        "</Tr></Parameter></DefaultDEVICE></KyrDevices>",
         "line 3: the number \"&HFFFFFFFFFFFFFFFFFFFF\" in attribute max of an indexlist is too large"},
        {"default min", "<KyrDevices><DefaultDEVICE><Parameter><Tr><indexlist min='&amp;O7777777777777777777777777' max='1'/>"
                        "</Tr></Parameter></DefaultDEVICE></KyrDevices>",
         "line 1: the number \"&O7777777777777777777777777\" in attribute min of an indexlist is too large"},
        {"NaN max", "<KyrDevices><DEVICE name=\"X\"><Parameter><Ir><indexlist min=\"0\" max=\"NaN\"/></Ir></Parameter></DEVICE></KyrDevices>",
         "line 1: the bound \"NaN\" in attribute max of an indexlist is not a number"},
        {"negative infinity min", "<KyrDevices>\n<DEVICE name='X'><Parameter><Ir><indexlist min=' -Infinity ' max='3'/></Ir>"
                                  "</Parameter></DEVICE></KyrDevices>",
         "line 2: the bound \" -Infinity \" in attribute min of an indexlist is not a number"},
        {"inf", "<KyrDevices><DefaultDEVICE><Parameter><Tr><indexlist min='0' max='inf'/></Tr></Parameter></DefaultDEVICE></KyrDevices>",
         "line 1: the bound \"inf\" in attribute max of an indexlist is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::MessageRecorder boxes;
        TempDatabase file(c.xml);
        KyrDevInfo db;
        // Each case loads the fixture first, so the refusal shows in the fixture's answers
        // disappearing.
        db.LoadData(kFixture);
        // A refusal is reported only through the message box; LoadData must not throw.
        EXPECT_NO_THROW(db.LoadData(file.path()));
        ASSERT_EQ(boxes.count(), 1);
        // Only the end of the text is compared: the path, a \r\n, then the reason with its line.
        EXPECT_TRUE(boxes.messages()[0].text.endsWith(file.path() + QStringLiteral("\r\n") + QString::fromUtf8(c.reason)))
            << boxes.messages()[0].text.toStdString();
        // Refused like a file that does not parse: the earlier database is gone, lookups find nothing.
        EXPECT_EQ(db.GetFileVersion(), QString());
        EXPECT_FALSE(db.DevExists(QStringLiteral("X")));
        EXPECT_EQ(db.GetValue(QStringLiteral("X"), QStringLiteral("Ir"), QStringLiteral("0")), QString());
    }
}

TEST_F(KyrDevInfoTest, KeyedTextsAndTranslation)
{
    struct Case {
        const char* key;
        const char* min;
        const char* max;
    };
    // GetMinVersion and GetMaxVersion read the two attributes of the entry with that key; an
    // absent entry or attribute, and a key holding quotes, give an empty text.
    const Case cases[] = {
        {"BG2", "1.0.0", "1.7.7"},
        {"typ_8", "QK2-#-3P", ""},
        {"wandler_2", "160", "2"},  // the first BG of that key that has the attribute
        {"BG9", "", ""},
        {"BG2' or @size='typ_8", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(db.GetMinVersion(QString::fromUtf8(c.key)), QString::fromUtf8(c.min)) << c.key;
        EXPECT_EQ(db.GetMaxVersion(QString::fromUtf8(c.key)), QString::fromUtf8(c.max)) << c.key;
    }
    EXPECT_EQ(db.GetFileVersion(), QStringLiteral("0.9.1"));

    struct Rename {
        const char* typ;
        const char* old;
        const char* result;
    };
    // Case matters in typ, so "Name" leaves OldX untranslated, and a quote added to the name also
    // stops the match; "Gone" translates to the empty text.
    const Rename renames[] = {
        {"name", "OldX", "X"}, {"unit", "OldX", "Unit"}, {"name", "X", "X"},
        {"name", "Gone", ""},  {"Name", "OldX", "OldX"}, {"name", "OldX'", "OldX'"},
    };
    for (const Rename& r : renames)
        EXPECT_EQ(db.Translate(QString::fromUtf8(r.typ), QString::fromUtf8(r.old)), QString::fromUtf8(r.result)) << r.old;
}

TEST_F(KyrDevInfoTest, DeviceListNamesEveryRangeAndEscapesTheMarkupText)
{
    // One entry per version range in file order: a device with several ranges gets "name
    // V<min>-V<max>" for each, a device with one range keeps its plain name, and an empty upper
    // bound leaves "V" with nothing after it, as in "NoMax  V1.0.0-V".
    const QStringList expected = {
        QStringLiteral("X  V1.0.0-V1.7.7"), QStringLiteral("X  V2.0.0-V3.0.0"),
        QStringLiteral("Three  V1.0.0-V1.0.7"), QStringLiteral("Three  V1.1.0-V1.1.7"), QStringLiteral("Three  V1.2.0-V1.2.7"),
        QStringLiteral("Solo"),
        QStringLiteral("NoMax  V1.0.0-V"), QStringLiteral("NoMax  V2.0.0-V2.7.7"),
        QStringLiteral("Text"),
        QStringLiteral("O'Brien & <Co>"),
    };
    EXPECT_EQ(db.GetDevices(), expected);
    // ids count from 0 in list order, quote, ampersand and angle brackets in names become
    // entities, and the "\\n" separators are the two characters backslash and n, not line breaks.
    EXPECT_EQ(db.GetXMLDevices(),
              QStringLiteral("<Devices>\\n"
                             "<dev id='0' name='X  V1.0.0-V1.7.7'/><dev id='1' name='X  V2.0.0-V3.0.0'/>"
                             "<dev id='2' name='Three  V1.0.0-V1.0.7'/><dev id='3' name='Three  V1.1.0-V1.1.7'/>"
                             "<dev id='4' name='Three  V1.2.0-V1.2.7'/><dev id='5' name='Solo'/>"
                             "<dev id='6' name='NoMax  V1.0.0-V'/><dev id='7' name='NoMax  V2.0.0-V2.7.7'/>"
                             "<dev id='8' name='Text'/><dev id='9' name='O&apos;Brien &amp; &lt;Co&gt;'/>"
                             "\\n</Devices>\\n"));
}

TEST(KyrDevInfoLoad, DeviceListOfAnEmptyOrBrokenDatabase)
{
    KyrDevInfo db;
    TempDatabase empty("<KyrDevices/>");
    db.LoadData(empty.path());
    EXPECT_TRUE(db.GetDevices().isEmpty());
    // An empty database still answers with the wrapper and nothing between its separators.
    EXPECT_EQ(db.GetXMLDevices(), QStringLiteral("<Devices>\\n\\n</Devices>\\n"));

    // A device without a name, or a range without bounds in a device with several ranges.
    const QByteArray broken[] = {
        "<KyrDevices><DEVICE typ='a'><Parameter nr='1' min='1' max='2'/></DEVICE></KyrDevices>",
        "<KyrDevices><DEVICE name='a'><Parameter nr='1' min='1'/><Parameter nr='2' min='2' max='3'/></DEVICE></KyrDevices>",
    };
    // A device without a name, or a bound missing in a device with several ranges, makes both list
    // calls raise ErrObjectVariableNotSet.
    for (const QByteArray& xml : broken) {
        TempDatabase file(xml);
        db.LoadData(file.path());
        EXPECT_EQ(testsupport::vbErrorNumber([&] { db.GetDevices(); }), vb::ErrObjectVariableNotSet) << xml.constData();
        EXPECT_EQ(testsupport::vbErrorNumber([&] { db.GetXMLDevices(); }), vb::ErrObjectVariableNotSet) << xml.constData();
    }
    // One range needs no bounds.
    TempDatabase single("<KyrDevices><DEVICE name='a'><Parameter nr='1'/></DEVICE></KyrDevices>");
    // A single range needs no bounds, as its name takes no version suffix, giving the plain "a".
    db.LoadData(single.path());
    EXPECT_EQ(db.GetDevices(), QStringList{QStringLiteral("a")});
}

TEST_F(KyrDevInfoTest, DeviceQueriesCompareNamesExactly)
{
    struct Case {
        const char* name;
        bool exists;
        const char* hwType;
    };
    // Names are matched exactly and case-sensitively after translation: "OldX" resolves to X, a
    // display name or "X  V9" resolves through the part before the version, "x" and the empty name
    // match nothing, and names containing quotes or query-like text match no device while O'Brien
    // & <Co> matches itself.
    const Case cases[] = {
        {"X", true, "hwX"},
        {"OldX", true, "hwX"},              // translated before the lookup
        {"X  V2.0.0-V3.0.0", true, "hwX"},  // display name
        {"X  V9", true, "hwX"},
        {"x", false, ""},
        {"", false, ""},
        {"O'Brien & <Co>", true, "hwA"},
        {"X' or '1'='1", false, ""},
        {"X']|//DEVICE['", false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(db.DevExists(QString::fromUtf8(c.name)), c.exists) << c.name;
        EXPECT_EQ(db.GetDevHWTypeStr(QString::fromUtf8(c.name)), QString::fromUtf8(c.hwType)) << c.name;
    }
    // GetDevTypeStr goes the other way, from hardware type to the first device of that type;
    // "none" gives "unknown", and a hardware type with a quote gives the empty text.
    EXPECT_EQ(db.GetDevTypeStr(QStringLiteral("hwX")), QStringLiteral("X"));
    EXPECT_EQ(db.GetDevTypeStr(QStringLiteral("hwS")), QStringLiteral("Solo"));  // the first of that type
    EXPECT_EQ(db.GetDevTypeStr(QStringLiteral("none")), QStringLiteral("unknown"));
    EXPECT_EQ(db.GetDevTypeStr(QStringLiteral("hw'X")), QString());
}

TEST_F(KyrDevInfoTest, SettingLookupsUseTheSelectedRangeAndFallBackOnlyForIndexLists)
{
    struct Case {
        const char* device;
        const char* name;
        const char* type;
        const char* min;
        const char* max;
        const char* fix;
        const char* depends;
        const char* unit;
    };
    // Isd shows the rule: range 1 of X lacks it, so type, fix, depends and unit are empty while
    // min and max, 0 and 2, come from the default device's list. "Nope" likewise gets only Tr's
    // bounds, and "*" and "Ir/.." match no setting.
    const Case cases[] = {
        {"X", "Ir", "I", "0", "3", "free", "In", "A"},
        {"X  V2.0.0-V3.0.0", "Ir", "I2", "1", "2", "fix", "Ir", "kA"},
        {"OldX", "Ir", "I", "0", "3", "free", "In", "A"},
        {"X", "Tr", "T", "0", "8", "4", "", "s"},     // list from the default device
        {"X", "Isd", "", "0", "2", "", "", ""},       // not in range 1: only the list falls back
        {"X  V2.0.0-V3.0.0", "Isd", "I", "0", "2", "free", "Ir", "A"},
        {"X", "Tsd", "", "", "", "", "", ""},         // present with empty attributes
        {"X", "Idn", "", "", "", "", "", ""},         // nowhere
        {"X", "*", "", "", "", "", "", ""},
        {"X", "Ir/..", "", "", "", "", "", ""},
        {"NoMax", "Ir", "one", "", "", "", "", ""},   // empty version: range "1"
        {"NoMax  V2.0.0-V2.7.7", "Ir", "two", "", "", "", "", ""},
        {"Solo", "Ir", "solo", "", "", "", "", ""},
        {"O'Brien & <Co>", "Ir", "apos", "", "", "", "", ""},
        {"Nope", "Tr", "", "0", "8", "", "", ""},
    };
    for (const Case& c : cases) {
        const QString d = QString::fromUtf8(c.device);
        const QString n = QString::fromUtf8(c.name);
        SCOPED_TRACE(std::string(c.device) + " / " + c.name);
        EXPECT_EQ(db.GetType(d, n), QString::fromUtf8(c.type));
        EXPECT_EQ(db.GetMin(d, n), QString::fromUtf8(c.min));
        EXPECT_EQ(db.GetMax(d, n), QString::fromUtf8(c.max));
        EXPECT_EQ(db.GetFixValue(d, n), QString::fromUtf8(c.fix));
        EXPECT_EQ(db.GetDepends(d, n), QString::fromUtf8(c.depends));
        EXPECT_EQ(db.GetUnit(d, n), QString::fromUtf8(c.unit));
    }

    struct IndexCase {
        const char* device;
        const char* name;
        const char* value;
        const char* index;
    };
    // GetIndex compares the given value with the list's texts, so "0.60" does not find the index
    // of "0.6"; the default device's Tr list supplies "o.Bi." at index 8.
    const IndexCase indices[] = {
        {"X", "Ir", "0.6", "1"},
        {"X", "Ir", "0.60", ""},  // values compare as texts
        {"X  V2.0.0-V3.0.0", "Ir", "2.5", "2"},
        {"X", "Tr", "o.Bi.", "8"},
        {"X  V2.0.0-V3.0.0", "Isd", "3", "2"},
        {"X", "Ir", "0.6' or '1'='1", ""},
    };
    for (const IndexCase& c : indices)
        EXPECT_EQ(db.GetIndex(QString::fromUtf8(c.device), QString::fromUtf8(c.name), QString::fromUtf8(c.value)),
                  QString::fromUtf8(c.index))
            << c.device << " " << c.name << " " << c.value;
}

TEST_F(KyrDevInfoTest, ValueOfAnIndex)
{
    struct Case {
        const char* device;
        const char* name;
        const char* index;
        const char* value;
    };
    // The index is tested against the list bounds as a number and then looked up as written:
    // outside the bounds gives "undef", inside but not in the list gives the empty text. "1.0"
    // lies within 0..3 but matches no entry, and "3.5" lies above 3.
    const Case cases[] = {
        {"X", "Ir", "0", "0.5"},
        {"X", "Ir", "3", "1"},
        {"X", "Ir", "2", ""},  // inside the range, missing from the list
        {"X", "Ir", "4", "undef"},
        {"X", "Ir", "-1", "undef"},
        {"X", "Ir", "abc", ""},  // counts as 0 for the bounds, looked up as written
        {"X", "Ir", "1.0", ""},
        {"X", "Ir", "3.5", "undef"},
        {"X", "Tr", "8", "o.Bi."},
        {"X", "Tr", "5", ""},
        {"X", "Tr", "9", "undef"},
        {"X", "Idn", "0", ""},  // no list anywhere: both bounds 0
        {"X", "Idn", "1", "undef"},
        {"X  V2.0.0-V3.0.0", "Ir", "2", "2.5"},  // the display name's own range
        {"X  V2.0.0-V3.0.0", "Ir", "0", "undef"},
        {"X  V2.0.0-V3.0.0", "Ir", "3", "undef"},
        {"X  V2.0.0-V3.0.0", "Isd", "2", "3"},
        {"X", "Ir", "0' or '1'='1", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(db.GetValue(QString::fromUtf8(c.device), QString::fromUtf8(c.name), QString::fromUtf8(c.index)),
                  QString::fromUtf8(c.value))
            << c.device << " " << c.name << " " << c.index;

    // A bound beyond 16 bits is an overflow for the caller.
    EXPECT_EQ(testsupport::vbErrorNumber([&] { db.GetValue(QStringLiteral("X"), QStringLiteral("Big"), QStringLiteral("0")); }),
              vb::ErrOverflow);
}

TEST_F(KyrDevInfoTest, DeviceNamesMoveTheSelectedVersionUntilItIsFixed)
{
    // Before any lookup no version is selected or fixed.
    EXPECT_EQ(db.selectedVersion(), QString());
    EXPECT_FALSE(db.isVersionFixed());

    // Without a fixed version, a display name selects the upper end of its range, and the plain
    // name selects 1.7.7, the upper end of range 1, whose type "I" it then reads.
    EXPECT_EQ(db.GetType(kX2, QStringLiteral("Ir")), QStringLiteral("I2"));
    EXPECT_EQ(db.selectedVersion(), QStringLiteral("3.0.0"));
    EXPECT_EQ(db.GetType(QStringLiteral("X"), QStringLiteral("Ir")), QStringLiteral("I"));
    EXPECT_EQ(db.selectedVersion(), QStringLiteral("1.7.7"));

    // GetValue with a display name stays in that range and leaves its maximum selected.
    EXPECT_EQ(db.GetValue(kX2, QStringLiteral("Ir"), QStringLiteral("1")), QStringLiteral("1.5"));
    EXPECT_EQ(db.selectedVersion(), QStringLiteral("3.0.0"));

    // "X  V" carries no version and "X  V1.0.0-V" an empty upper end, so both clear the selection,
    // while "X  V1.5.0" names one version and selects it; an unknown device clears it as well.
    db.DevExists(QStringLiteral("X  V"));
    EXPECT_EQ(db.selectedVersion(), QString());
    db.DevExists(QStringLiteral("X  V1.0.0-V"));
    EXPECT_EQ(db.selectedVersion(), QString());
    db.DevExists(QStringLiteral("X  V1.5.0"));
    EXPECT_EQ(db.selectedVersion(), QStringLiteral("1.5.0"));
    db.DevExists(QStringLiteral("Nope"));
    EXPECT_EQ(db.selectedVersion(), QString());

    // A fixed version overrides every name, even a display name of another range: "X
    // V1.0.0-V1.7.7" now answers from the range holding 2.5.0, giving "2.5" at index 2.
    EXPECT_EQ(db.SetTUVersion(QStringLiteral("2.5.0")), 0);
    EXPECT_TRUE(db.isVersionFixed());
    EXPECT_EQ(db.GetType(QStringLiteral("X"), QStringLiteral("Ir")), QStringLiteral("I2"));
    EXPECT_EQ(db.GetType(QStringLiteral("X  V1.0.0-V1.7.7"), QStringLiteral("Ir")), QStringLiteral("I2"));
    EXPECT_EQ(db.GetValue(QStringLiteral("X  V1.0.0-V1.7.7"), QStringLiteral("Ir"), QStringLiteral("2")), QStringLiteral("2.5"));
    EXPECT_EQ(db.selectedVersion(), QStringLiteral("2.5.0"));
    db.LoadData(kFixture);  // loading keeps the selection
    EXPECT_EQ(db.selectedVersion(), QStringLiteral("2.5.0"));

    // A fixed version no range holds: nothing from the device, lists from the default device.
    db.SetTUVersion(QStringLiteral("9.9.9"));
    EXPECT_EQ(db.GetType(QStringLiteral("X"), QStringLiteral("Ir")), QString());
    EXPECT_EQ(db.GetMax(QStringLiteral("X"), QStringLiteral("Tr")), QStringLiteral("8"));

    // Fixing the empty text releases the version: the selection is cleared and the next lookup by
    // name selects again.
    EXPECT_EQ(db.SetTUVersion(QString()), 0);
    EXPECT_FALSE(db.isVersionFixed());
    EXPECT_EQ(db.selectedVersion(), QString());
    EXPECT_EQ(db.GetType(QStringLiteral("X"), QStringLiteral("Ir")), QStringLiteral("I"));
    EXPECT_EQ(db.selectedVersion(), QStringLiteral("1.7.7"));
}

// Every member that takes a device name moves the selected version while it is not fixed;
// the members that take keys, table names or nothing leave it alone.
TEST_F(KyrDevInfoTest, EveryDeviceNameLookupMovesTheSelectedVersion)
{
    using Call = std::function<void(const QString&)>;
    const QString ir = QStringLiteral("Ir");
    const std::vector<std::pair<const char*, Call>> byName = {
        {"DevExists", [&](const QString& d) { db.DevExists(d); }},
        {"GetDevHWTypeStr", [&](const QString& d) { db.GetDevHWTypeStr(d); }},
        {"CheckParamFWVersion", [&](const QString& d) { db.CheckParamFWVersion(d, QStringLiteral("1.1.1")); }},
        {"getLongTypeStr", [&](const QString& d) { db.getLongTypeStr(d, QStringLiteral("1.1.1")); }},
        {"GetDevParam", [&](const QString& d) { db.GetDevParam(d, QStringLiteral("Pole")); }},
        {"GetType", [&](const QString& d) { db.GetType(d, ir); }},
        {"GetMin", [&](const QString& d) { db.GetMin(d, ir); }},
        {"GetMax", [&](const QString& d) { db.GetMax(d, ir); }},
        {"GetFixValue", [&](const QString& d) { db.GetFixValue(d, ir); }},
        {"GetValue", [&](const QString& d) { db.GetValue(d, ir, QStringLiteral("1")); }},
        {"GetIndex", [&](const QString& d) { db.GetIndex(d, ir, QStringLiteral("0.6")); }},
        {"GetDepends", [&](const QString& d) { db.GetDepends(d, ir); }},
        {"GetUnit", [&](const QString& d) { db.GetUnit(d, ir); }},
    };
    // For each member: unfixed, kX2 selects 3.0.0 and OldX, translated to X, selects 1.7.7; once
    // 2.5.0 is fixed, neither X nor kX2 moves it.
    for (const auto& [member, call] : byName) {
        SCOPED_TRACE(member);
        db.SetTUVersion(QString());
        call(kX2);
        EXPECT_EQ(db.selectedVersion(), QStringLiteral("3.0.0"));
        call(QStringLiteral("OldX"));
        EXPECT_EQ(db.selectedVersion(), QStringLiteral("1.7.7"));

        db.SetTUVersion(QStringLiteral("2.5.0"));
        call(QStringLiteral("X"));
        call(kX2);
        EXPECT_EQ(db.selectedVersion(), QStringLiteral("2.5.0"));
    }
    // The bounds of a plain name come from the database; those of a display name do not.
    db.SetTUVersion(QString());
    // For a display name getMaxFW and getMinFW select nothing; a plain name selects its range 1,
    // and "X  V" clears the selection even though its bounds come from range 1.
    db.getMaxFW(kX2);
    db.getMinFW(kX2);
    EXPECT_EQ(db.selectedVersion(), QString());
    db.getMinFW(QStringLiteral("X"));
    EXPECT_EQ(db.selectedVersion(), QStringLiteral("1.7.7"));
    db.getMaxFW(QStringLiteral("X  V"));
    EXPECT_EQ(db.selectedVersion(), QString());

    // Selects 3.0.0 so that any member below that moved the selection would show.
    db.GetType(kX2, ir);
    const std::vector<std::pair<const char*, std::function<void()>>> others = {
        {"GetDevTypeStr", [&] { db.GetDevTypeStr(QStringLiteral("hwX")); }},
        {"Translate", [&] { db.Translate(QStringLiteral("name"), QStringLiteral("OldX")); }},
        {"GetMinVersion", [&] { db.GetMinVersion(QStringLiteral("BG2")); }},
        {"GetMaxVersion", [&] { db.GetMaxVersion(QStringLiteral("BG2")); }},
        {"GetFileVersion", [&] { db.GetFileVersion(); }},
        {"GetDevices", [&] { db.GetDevices(); }},
        {"GetXMLDevices", [&] { db.GetXMLDevices(); }},
        {"TransIxoGlobalIdx", [&] { db.TransIxoGlobalIdx(QStringLiteral("Out"), QStringLiteral("001.001.003"), 0); }},
        {"GetSupportedIxoVersions", [&] { db.GetSupportedIxoVersions(); }},
    };
    // Neither the selected version nor the fixed state may change.
    for (const auto& [member, call] : others) {
        call();
        EXPECT_EQ(db.selectedVersion(), QStringLiteral("3.0.0")) << member;
        EXPECT_FALSE(db.isVersionFixed()) << member;
    }
}

TEST_F(KyrDevInfoTest, DevicePropertiesPreferTheSelectedRange)
{
    struct Case {
        const char* fixed;  // nullptr: no fixed version
        const char* device;
        const char* name;
        const char* value;
    };
    // Properties of the selected range win over those of the device: Lastabwurf comes from range 1
    // for X and from the device for the second range. With 1.9.0 fixed no range holds the version,
    // so range-only Asymmetrie is empty while Lastabwurf still comes from the device; a fixed
    // 2.5.0 also outranks a display name.
    const Case cases[] = {
        {nullptr, "X", "Lastabwurf", "range 1"},
        {nullptr, "X  V2.0.0-V3.0.0", "Lastabwurf", "device"},
        {nullptr, "X", "Asymmetrie", "no"},
        {nullptr, "X  V2.0.0-V3.0.0", "Asymmetrie", "yes"},
        {nullptr, "X", "Pole", "3"},
        {nullptr, "X", "Missing", ""},
        {nullptr, "Nope", "Pole", ""},
        {nullptr, "X", "Pole' or '1'='1", ""},
        {"1.9.0", "X", "Asymmetrie", ""},  // limited to ranges, none holds the version
        {"1.9.0", "X", "Lastabwurf", "device"},
        {"2.5.0", "X  V1.0.0-V1.7.7", "Asymmetrie", "yes"},
    };
    for (const Case& c : cases) {
        // Each row sets or releases the fixed version, so rows do not inherit one another's state.
        db.SetTUVersion(c.fixed ? QString::fromUtf8(c.fixed) : QString());
        EXPECT_EQ(db.GetDevParam(QString::fromUtf8(c.device), QString::fromUtf8(c.name)), QString::fromUtf8(c.value))
            << c.device << " " << c.name;
    }
}

TEST_F(KyrDevInfoTest, FirmwareRangesCompareAsTexts)
{
    struct Case {
        const char* device;
        const char* fw;
        bool supported;
    };
    // A version is supported when some range of the device holds it: both ends of X's ranges
    // 1.0.0..1.7.7 and 2.0.0..3.0.0 count, while 1.9.0 falls between them. Under text comparison
    // none of 1.9, 1.10 and 1.5 lies in a range of Text, and an empty version, a quote or an
    // unknown device is never supported.
    const Case cases[] = {
        {"X", "1.1.1", true},   {"X", "1.0.0", true},   {"X", "1.7.7", true},  {"X", "1.9.0", false},
        {"X", "2.0.0", true},   {"X", "3.0.0", true},   {"X", "3.0.1", false}, {"X", "", false},
        {"Text", "1.9", false}, {"Text", "1.10", false}, {"Text", "1.5", false}, {"Nope", "1.1.1", false},
        {"OldX", "1.1.1", true}, {"X", "'", false},  {"X", "9') or ('1'='1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(db.CheckParamFWVersion(QString::fromUtf8(c.device), QString::fromUtf8(c.fw)), c.supported)
            << c.device << " " << c.fw;
}

TEST_F(KyrDevInfoTest, DisplayNamesAndTheirVersions)
{
    struct Long {
        const char* name;
        const char* fw;
        const char* result;
    };
    // getLongTypeStr picks the display name of the range holding the version: a version in no
    // range gives "X  V-V" with both bounds empty, a single-range device stays plain, an unknown
    // device comes back unchanged, and a display name as input is first reduced to its device.
    const Long longs[] = {
        {"X", "1.1.1", "X  V1.0.0-V1.7.7"},
        {"X", "2.5.0", "X  V2.0.0-V3.0.0"},
        {"X", "1.9.0", "X  V-V"},
        {"OldX", "2.0.0", "X  V2.0.0-V3.0.0"},
        {"X  V2.0.0-V3.0.0", "1.1.1", "X  V1.0.0-V1.7.7"},
        {"Three", "1.1.3", "Three  V1.1.0-V1.1.7"},
        {"Solo", "0.5.0", "Solo"},
        {"Nope", "1.0.0", "Nope"},
    };
    for (const Long& c : longs)
        EXPECT_EQ(db.getLongTypeStr(QString::fromUtf8(c.name), QString::fromUtf8(c.fw)), QString::fromUtf8(c.result))
            << c.name << " " << c.fw;

    struct Bounds {
        const char* name;
        const char* min;
        const char* max;
    };
    // A display name with one version gives it as both bounds, an unknown plain name gives empty
    // bounds, and NoMax has no upper bound in range 1.
    const Bounds bounds[] = {
        {"X  V2.0.0-V3.0.0", "2.0.0", "3.0.0"},
        {"Nope  V1.2.3-V1.4.5", "1.2.3", "1.4.5"},  // read from the name alone
        {"Nope  V1.2.3", "1.2.3", "1.2.3"},
        {"X", "1.0.0", "1.7.7"},
        {"OldX", "1.0.0", "1.7.7"},
        {"X  V", "1.0.0", "1.7.7"},  // nothing in the name: range "1"
        {"Solo", "0.1.0", "0.9.9"},
        {"NoMax", "1.0.0", ""},
        {"Nope", "", ""},
    };
    for (const Bounds& c : bounds) {
        EXPECT_EQ(db.getMinFW(QString::fromUtf8(c.name)), QString::fromUtf8(c.min)) << c.name;
        EXPECT_EQ(db.getMaxFW(QString::fromUtf8(c.name)), QString::fromUtf8(c.max)) << c.name;
    }
}

TEST_F(KyrDevInfoTest, IxoTablesTranslateWithinTheTablesThatHoldTheVersion)
{
    const QString out = QStringLiteral("Out");
    const QString v113 = QStringLiteral("001.001.003");
    const QString v120 = QStringLiteral("001.002.000");

    // Each row calls one of the four translation members through a member pointer, with Out as the
    // table and the row's key, argument and expected result.
    struct Row {
        int32_t (KyrDevInfo::*member)(const QString&, const QString&, int32_t);
        const char* label;
        const QString& fw;
        int32_t argument;
        int32_t result;
    };
    // When the first table holding the version lacks an entry, the lookup goes on to a later one,
    // as global 3 shows. Indices are matched as texts, so 5 misses an entry written "05", and a
    // negative argument such as -3 can have an entry; an empty spec code gives -1.
    const Row rows[] = {
        {&KyrDevInfo::TransIxoGlobalIdx, "GlobalIdx", v113, 0, 0},
        {&KyrDevInfo::TransIxoGlobalIdx, "GlobalIdx", v113, 3, 3},  // missing in the first table
        {&KyrDevInfo::TransIxoGlobalIdx, "GlobalIdx", v113, 5, -1},  // written 05
        {&KyrDevInfo::TransIxoGlobalIdx, "GlobalIdx", v113, -3, 6},
        {&KyrDevInfo::TransIxoGlobalIdx, "GlobalIdx", v113, 4, -1},
        {&KyrDevInfo::TransIxoGlobalIdx, "GlobalIdx", v120, 0, 9},
        {&KyrDevInfo::TransIxoIdxGlobal, "IdxGlobal", v113, 9, 0},
        {&KyrDevInfo::TransIxoIdxGlobal, "IdxGlobal", v113, 5, 5},
        {&KyrDevInfo::TransIxoGlobalSpec, "GlobalSpec", v113, 0, 10},
        {&KyrDevInfo::TransIxoGlobalSpec, "GlobalSpec", v113, 2, -1},  // empty code
        {&KyrDevInfo::TransIxoSpecGlobal, "SpecGlobal", v113, 99, 0},
        {&KyrDevInfo::TransIxoSpecGlobal, "SpecGlobal", v113, 15, 5},
    };
    for (const Row& r : rows)
        EXPECT_EQ((db.*r.member)(out, r.fw, r.argument), r.result) << r.label << " " << r.argument;

    EXPECT_EQ(db.TransIxoGetStart(out, v113), 0);
    EXPECT_EQ(db.TransIxoGetEnd(out, v113), 8);         // the first table lacks it
    EXPECT_EQ(db.TransIxoGetEndDisplay(out, v113), 0);  // empty
    // The 1.2.0 key selects another table with its own start.
    EXPECT_EQ(db.TransIxoGetStart(out, v120), 7);
    EXPECT_EQ(db.TransIxoGetEndDisplay(out, v120), -1);  // missing

    // No table: an unknown name, a version outside every range, or the range 1.9..1.10 that
    // holds nothing in text order.
    const std::pair<QString, QString> none[] = {
        {QStringLiteral("Out"), QStringLiteral("001.010.000")},
        {QStringLiteral("Out'"), v113},
        {QStringLiteral("Display"), QStringLiteral("1.9")},
        {QStringLiteral("Display"), QStringLiteral("1.10")},
    };
    // Every member reports a missing table as -1.
    for (const auto& [typ, fw] : none) {
        SCOPED_TRACE((typ + QLatin1Char(' ') + fw).toStdString());
        EXPECT_EQ(db.TransIxoGlobalIdx(typ, fw, 0), -1);
        EXPECT_EQ(db.TransIxoIdxGlobal(typ, fw, 0), -1);
        EXPECT_EQ(db.TransIxoGlobalSpec(typ, fw, 0), -1);
        EXPECT_EQ(db.TransIxoSpecGlobal(typ, fw, 0), -1);
        EXPECT_EQ(db.TransIxoGetStart(typ, fw), -1);
        EXPECT_EQ(db.TransIxoGetEnd(typ, fw), -1);
        EXPECT_EQ(db.TransIxoGetEndDisplay(typ, fw), -1);
    }

    // Supported versions come in file order as "version;text", with the text after the semicolon
    // kept even when empty.
    EXPECT_EQ(db.GetSupportedIxoVersions(),
              (QStringList{QStringLiteral("1.1.0;2009-03-02"), QStringLiteral("1.2.0;2012-01-20"), QStringLiteral("1.3.0;")}));
}

TEST(KyrDevInfoLoad, BrokenIxoEntriesAreErrorsForTheCaller)
{
    KyrDevInfo db;
    TempDatabase file("<KyrDevices>"
                      "<IxoTranslate><IxoLIdxDesc name='Out' min='1' max='2' start='3000000000'>"
                      "<IxoLIdx global='1' idx='99999999999' spec='2'/></IxoLIdxDesc></IxoTranslate>"
                      "<SupportedIxoVersions><IxoVersion version='1.1.0'/></SupportedIxoVersions>"
                      "</KyrDevices>");
    db.LoadData(file.path());
    const QString out = QStringLiteral("Out");
    // The table's bounds are '1' and '2', so the key "1" selects it.
    const QString fw = QStringLiteral("1");
    // A start of 3000000000 does not fit the int32_t result and raises an overflow; the oversized
    // idx does so only for GlobalIdx, which returns it, so GlobalSpec on the same entry still
    // answers 2. An IxoVersion with only a version attribute makes the version list raise
    // ErrObjectVariableNotSet.
    EXPECT_EQ(testsupport::vbErrorNumber([&] { db.TransIxoGetStart(out, fw); }), vb::ErrOverflow);
    EXPECT_EQ(testsupport::vbErrorNumber([&] { db.TransIxoGlobalIdx(out, fw, 1); }), vb::ErrOverflow);
    EXPECT_EQ(db.TransIxoGlobalSpec(out, fw, 1), 2);
    EXPECT_EQ(testsupport::vbErrorNumber([&] { db.GetSupportedIxoVersions(); }), vb::ErrObjectVariableNotSet);
}

} // namespace

// Callers keep answers while the revision stays: it moves on every step after which the same
// question may be answered otherwise, and on no other, and two databases never share one.
TEST_F(KyrDevInfoTest, TheAnswersRevisionMovesExactlyWhenAnAnswerMayChange)
{
    const QString x = QStringLiteral("X");
    const QString ir = QStringLiteral("Ir");
    struct Step {
        const char* what;
        std::function<void()> step;
        bool moves;
        const char* irType;  // GetType("X", "Ir") afterwards
    };
    // Lookups that only move the selection leave the revision, since without a fixed version each
    // name selects its own range and the same question keeps its answer; fixing the same version
    // twice, or releasing twice, changes nothing either.
    const Step steps[] = {
        {"lookups of names that select versions", [&] {
             db.GetValue(kX2, ir, QStringLiteral("2"));
             db.GetType(x, ir);
             db.DevExists(QStringLiteral("X  V1.5.0"));
         }, false, "I"},
        {"a version fixed", [&] { db.SetTUVersion(QStringLiteral("2.5.0")); }, true, "I2"},
        {"the same version fixed again", [&] { db.SetTUVersion(QStringLiteral("2.5.0")); }, false, "I2"},
        {"lookups under the fixed version", [&] { db.GetValue(QStringLiteral("X  V1.0.0-V1.7.7"), ir, QStringLiteral("2")); }, false, "I2"},
        {"another version fixed", [&] { db.SetTUVersion(QStringLiteral("9.9.9")); }, true, ""},
        {"the database loaded again", [&] { db.LoadData(kFixture); }, true, ""},
        {"the version released", [&] { db.SetTUVersion(QString()); }, true, "I"},
        {"released again", [&] { db.SetTUVersion(QString()); }, false, "I"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const quint64 before = db.answersRevision();
        s.step();
        EXPECT_EQ(db.answersRevision() != before, s.moves);
        // The expected type shows the answer the revision guards; the reload moves the revision
        // although the type stays empty.
        EXPECT_EQ(db.GetType(x, ir), QString::fromLatin1(s.irType));
    }
    KyrDevInfo other;
    // Loaded from the same file, the second database still gets a revision of its own, so a
    // revision identifies the instance as well as its state.
    other.LoadData(kFixture);
    EXPECT_NE(other.answersRevision(), db.answersRevision());
}

// The tables the device database reads at load: which element answers where several could, what
// a broken or hostile file gives, and how attributes read.

#include "device_db/kyrdevinfo.h"

#include "platform/vb.h"
#include "testsupport/messagerecorder.h"
#include "testsupport/vberror.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Each instance writes its XML to db.xml in its own temporary directory. QTemporaryDir removes the
// directory with the file when the instance is destroyed, so cases never see each other's files.
class DatabaseFile {
public:
    explicit DatabaseFile(const QByteArray& xml)
    {
        m_path = m_dir.filePath(QStringLiteral("db.xml"));
        write(xml);
    }
    // Truncate matters for rewrites: without it, a shorter text written over a longer one would
    // leave the old tail and break the XML. The QFile closes when it goes out of scope, so the
    // bytes are on disk before any load.
    void write(const QByteArray& xml)
    {
        QFile f(m_path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(xml);
    }
    const QString& path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// The tests write their expected texts as UTF-8 literals, so every comparison goes through this
// conversion.
QString s(const char* text)
{
    return QString::fromUtf8(text);
}

// Several elements that could answer: the first one in document order that carries the asked
// attribute answers, across devices of the same name, their ranges and repeated settings.
TEST(DeviceTables, TheFirstElementThatCarriesTheAttributeAnswers)
{
    // Traced through this file: the second Ir is the first one carrying typ (t1) and the first Ir
    // carries value (v1). The third Ir carries einheit and the only indexlist max (1). Index 1
    // answers c because the earlier idx='1' has no value, and d has no idx, so no index finds it.
    // Q answers q2, passing over the valueless first PARAM. hwD comes from the second DEVICE D,
    // and hwX names E because the first hwX device has no name.
    DatabaseFile file("<KyrDevices>"
                      "<DEVICE name='D'><Parameter nr='1' min='1.0' max='1.5'>"
                      "  <Ir value='v1'/><Ir typ='t1' value='v2'><indexlist><index idx='0' value='a'/></indexlist></Ir>"
                      "  <Ir einheit='A'><indexlist min='0' max='1'><index idx='0' value='b'/><index idx='1'/>"
                      "    <index idx='1' value='c'/><index value='d'/></indexlist></Ir>"
                      "  <PARAM name='P' value='range'/></Parameter>"
                      "<PARAM name='Q'/><PARAM name='Q' value='q2'/></DEVICE>"
                      "<DEVICE name='D' typ='hwD'><Parameter nr='2' min='2.0' max='2.5'><Ir typ='t2' calcabs='In'/></Parameter>"
                      "<PARAM name='Q' value='q3'/></DEVICE>"
                      "<DEVICE typ='hwX'/><DEVICE name='E' typ='hwX'/><DEVICE name='F' typ='hwX'/>"
                      "<DEVICE name='G'><Parameter nr='1' min='1'/><Parameter nr='1' min='0' max='9'/></DEVICE>"
                      "</KyrDevices>");
    KyrDevInfo db;
    db.LoadData(file.path());
    const QString d = s("D");
    EXPECT_EQ(db.GetType(d, s("Ir")), s("t1"));
    EXPECT_EQ(db.GetFixValue(d, s("Ir")), s("v1"));
    EXPECT_EQ(db.GetUnit(d, s("Ir")), s("A"));
    EXPECT_EQ(db.GetDepends(d, s("Ir")), QString());  // range 2 is not selected
    EXPECT_EQ(db.GetMax(d, s("Ir")), s("1"));
    EXPECT_EQ(db.GetValue(d, s("Ir"), s("0")), s("a"));
    EXPECT_EQ(db.GetValue(d, s("Ir"), s("1")), s("c"));
    EXPECT_EQ(db.GetIndex(d, s("Ir"), s("b")), s("0"));
    EXPECT_EQ(db.GetIndex(d, s("Ir"), s("d")), QString());
    EXPECT_EQ(db.GetDevParam(d, s("P")), s("range"));
    EXPECT_EQ(db.GetDevParam(d, s("Q")), s("q2"));
    EXPECT_EQ(db.GetDevHWTypeStr(d), s("hwD"));
    EXPECT_EQ(db.GetDevTypeStr(s("hwX")), s("E"));
    // The range holding 2.1 is the second one, 2.0 to 2.5, so the long text is the name, two
    // spaces and V2.0-V2.5.
    EXPECT_EQ(db.getLongTypeStr(d, s("2.1")), s("D  V2.0-V2.5"));
    // 2.5 equals the range's max, so the upper bound counts as inside the range.
    EXPECT_TRUE(db.CheckParamFWVersion(d, s("2.5")));

    // The device's second DEVICE element answers once its range is selected.
    db.SetTUVersion(s("2.1"));
    // With 2.1 set, the Ir of the second DEVICE D is the first that carries typ, and its calcabs
    // gives the depends text.
    EXPECT_EQ(db.GetType(d, s("Ir")), s("t2"));
    EXPECT_EQ(db.GetDepends(d, s("Ir")), s("In"));
    EXPECT_EQ(db.GetValue(d, s("Ir"), s("0")), QString());  // no list anywhere: both bounds 0

    // Range "1" without max: the next range "1" gives the upper bound.
    db.SetTUVersion(QString());
    // The first range 1 has min 1 but no max, so its max comes from the second. Its min stays the
    // first one's 1, not the later 0.
    EXPECT_EQ(db.getMaxFW(s("G")), s("9"));
    EXPECT_EQ(db.getMinFW(s("G")), s("1"));
}

// A broken or hostile file never crashes or hangs the loader: lookups answer from what is
// there, and what the file lacks reads as missing. Broken numbers are errors for the caller
// when a member reads them, as they always were.
TEST(DeviceTables, BrokenFilesLoadAndAnswerWhatTheyHold)
{
    // This is declared outside the case loop, so the count at each case covers every earlier load
    // too: a box from any case fails all the checks after it.
    testsupport::MessageRecorder boxes;
    struct Case {
        const char* label;
        QByteArray xml;
    };
    // All five are well-formed XML; what differs is how much of the expected element and attribute
    // shape each one holds.
    const Case cases[] = {
        {"no attributes at all",
         "<KyrDevices><BG/><KyrTranslate><Translate/></KyrTranslate><DEVICE><Parameter><Ir><indexlist><index/></indexlist>"
         "</Ir><PARAM/></Parameter><PARAM/></DEVICE><DefaultDEVICE><Parameter><Ir><indexlist/></Ir></Parameter></DefaultDEVICE>"
         "<IxoTranslate><IxoLIdxDesc><IxoLIdx/></IxoLIdxDesc></IxoTranslate><SupportedIxoVersions><IxoVersion/>"
         "</SupportedIxoVersions></KyrDevices>"},
        {"empty attributes",
         "<KyrDevices fileversion=''><BG size='' minversion=''/><DEVICE name='' typ=''><Parameter nr='' min='' max=''>"
         "<Ir typ=''><indexlist min='' max=''><index idx='' value=''/></indexlist></Ir></Parameter></DEVICE>"
         "<IxoTranslate><IxoLIdxDesc name='' min='' max='' start=''><IxoLIdx global='' idx='' spec=''/></IxoLIdxDesc>"
         "</IxoTranslate></KyrDevices>"},
        {"words for numbers",
         "<KyrDevices><DEVICE name='N'><Parameter nr='one' min='x' max='y'><Ir><indexlist min='low' max='high'>"
         "<index idx='zero' value='0'/></indexlist></Ir></Parameter></DEVICE>"
         "<IxoTranslate><IxoLIdxDesc name='N' min='' max='~' start='&amp;Hzz' end='99999999999'><IxoLIdx global='0' idx='-'/>"
         "</IxoLIdxDesc></IxoTranslate></KyrDevices>"},
        {"another root", "<Devices><DEVICE name='N'><Parameter nr='1' min='1' max='2'/></DEVICE></Devices>"},
        {"elements in a namespace",
         "<k:KyrDevices xmlns:k='urn:k' k:fileversion='9'><k:DEVICE name='N' k:typ='t'/></k:KyrDevices>"},
    };
    const QString n = s("N");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DatabaseFile file(c.xml);
        KyrDevInfo db;
        db.LoadData(file.path());
        EXPECT_EQ(boxes.count(), 0);
        // Each call is wrapped so that an error it raises is caught and numbered instead of ending
        // the test. The list mixes named devices with empty texts.
        const std::vector<std::function<void()>> calls = {
            [&] { db.GetFileVersion(); },
            [&] { db.GetDevices(); },
            [&] { db.GetXMLDevices(); },
            [&] { db.GetSupportedIxoVersions(); },
            [&] { db.GetMinVersion(QString()); },
            [&] { db.Translate(QString(), QString()); },
            [&] { db.GetDevTypeStr(QString()); },
            [&] { db.getLongTypeStr(n, QString()); },
            [&] { db.getMinFW(n); },
            [&] { db.getMaxFW(QString()); },
            [&] { db.GetDevParam(QString(), QString()); },
            [&] { db.GetType(n, s("Ir")); },
            [&] { db.GetValue(n, s("Ir"), s("0")); },
            [&] { db.GetValue(QString(), s("Ir"), QString()); },
            [&] { db.GetIndex(n, s("Ir"), s("0")); },
            [&] { db.CheckParamFWVersion(n, s("x")); },
            [&] { db.TransIxoGlobalIdx(n, s("1"), 0); },
            [&] { db.TransIxoGlobalIdx(QString(), QString(), 0); },
            [&] { db.TransIxoGetStart(n, s("1")); },
            [&] { db.TransIxoGetEnd(n, s("1")); },
        };
        for (size_t i = 0; i < calls.size(); ++i) {
            // vbErrorNumber gives 0 when the call raises nothing. Any number other than the
            // accepted ones is printed with the call's place in the list, so the failing lambda
            // can be found.
            const int error = testsupport::vbErrorNumber(calls[i]);
            EXPECT_TRUE(error == 0 || error == vb::ErrObjectVariableNotSet || error == vb::ErrOverflow) << "call " << i << ": " << error;
        }
    }

    // The answers of the file with words for numbers: words read as 0.
    DatabaseFile words(cases[2].xml);
    KyrDevInfo db;
    db.LoadData(words.path());
    // The indexlist bounds low and high read as 0, so 1 lies above them and answers undef. 0 lies
    // within them but finds no entry, since the entry written idx='zero' answers under neither
    // text.
    EXPECT_EQ(db.GetValue(n, s("Ir"), s("0")), QString());
    EXPECT_EQ(db.GetValue(n, s("Ir"), s("zero")), QString());
    EXPECT_EQ(db.GetValue(n, s("Ir"), s("1")), s("undef"));
    // The start text &Hzz (with &amp; resolved) has no usable digits and reads as 0.
    EXPECT_EQ(db.TransIxoGetStart(n, s("1")), 0);
    // 99999999999 is above the int32 maximum of 2147483647, so reading the end raises an overflow
    // error rather than returning a clipped value.
    EXPECT_EQ(testsupport::vbErrorNumber([&] { db.TransIxoGetEnd(n, s("1")); }), vb::ErrOverflow);
    // The entry's global is 0 and its idx '-' reads as 0, so global 0 translates to 0.
    EXPECT_EQ(db.TransIxoGlobalIdx(n, s("1"), 0), 0);
}

// Long lists and many devices load whole and answer every entry (their speed is measured in
// bench/device_db, not here).
TEST(DeviceTables, LongListsLoadAndAnswerEveryEntry)
{
    // This builds one list of 30001 entries, idx 0 to 30000, each valued v plus its index,
    // followed by 20000 devices E0 to E19999 that share typ t.
    QByteArray xml = "<KyrDevices><DEVICE name='D'><Parameter nr='1' min='1' max='2'><Ir><indexlist min='0' max='30000'>";
    for (int i = 0; i <= 30000; ++i)
        xml += "<index idx='" + QByteArray::number(i) + "' value='v" + QByteArray::number(i) + "'/>";
    xml += "</indexlist></Ir></Parameter></DEVICE>";
    for (int i = 0; i < 20000; ++i)
        xml += "<DEVICE name='E" + QByteArray::number(i) + "' typ='t'><Parameter nr='1' min='1' max='2'/></DEVICE>";
    xml += "</KyrDevices>";
    DatabaseFile file(xml);

    KyrDevInfo db;
    db.LoadData(file.path());
    // D plus the 20000 E devices gives 20001 names.
    EXPECT_EQ(db.GetDevices().size(), 20001);
    // Every seventh index (0, 7, …, 29995, which is 4286 of them) is checked both ways. ASSERT
    // stops at the first mismatch instead of reporting thousands.
    for (int i = 0; i <= 30000; i += 7) {
        const QString idx = QString::number(i);
        ASSERT_EQ(db.GetValue(s("D"), s("Ir"), idx), QLatin1Char('v') + idx);
        ASSERT_EQ(db.GetIndex(s("D"), s("Ir"), QLatin1Char('v') + idx), idx);
    }
    EXPECT_TRUE(db.DevExists(s("E19999")));
    // All 20000 devices share typ t, so the first in document order, E0, answers.
    EXPECT_EQ(db.GetDevTypeStr(s("t")), s("E0"));
}

// The file is read once: changing or removing it later changes no answer until the next load.
TEST(DeviceTables, AnswersComeFromTheLoadNotTheFile)
{
    DatabaseFile file("<KyrDevices fileversion='1'><DEVICE name='D'><Parameter nr='1' min='1' max='2'><Ir typ='I'/>"
                      "</Parameter></DEVICE></KyrDevices>");
    KyrDevInfo db;
    db.LoadData(file.path());
    // The new content holds only the root with version 2 and no device.
    file.write("<KyrDevices fileversion='2'/>");
    EXPECT_EQ(db.GetFileVersion(), s("1"));
    EXPECT_EQ(db.GetType(s("D"), s("Ir")), s("I"));
    // Only this second load takes up the rewritten file; after it, D is gone and the version reads
    // 2.
    db.LoadData(file.path());
    EXPECT_EQ(db.GetFileVersion(), s("2"));
    EXPECT_FALSE(db.DevExists(s("D")));
}

// Attributes read the same way whatever they hold: character references resolved, entity
// references kept as written and never expanded.
TEST(DeviceTables, AttributesWithEntityReferencesKeepThemAsWritten)
{
    // The DOCTYPE declares e as EE, yet the expected answers below keep &e; literally. Meanwhile
    // &amp;, &lt;, &gt; and the character reference &#x41; (A) are resolved.
    DatabaseFile file("<!DOCTYPE KyrDevices [<!ENTITY e 'EE'>]>"
                      "<KyrDevices fileversion='1&amp;&e;'>"
                      "<DEVICE name='a&lt;b&e;' typ='&e;&#x41;'><Parameter nr='1' min='1' max='2'>"
                      "<Ir einheit='&lt;&e;&gt;'><indexlist min='0' max='1'><index idx='0' value='x&amp;y&e;'/>"
                      "<index idx='1' value='x&amp;y'/></indexlist></Ir></Parameter></DEVICE>"
                      "<DEVICE name='a&lt;b' typ='plain'><Parameter nr='1' min='1' max='2'/></DEVICE>"
                      "</KyrDevices>");
    KyrDevInfo db;
    db.LoadData(file.path());
    EXPECT_EQ(db.GetFileVersion(), s("1&&e;"));
    // Both devices are kept as distinct names, in document order, because the kept &e; is the only
    // difference between them.
    EXPECT_EQ(db.GetDevices(), (QStringList{s("a<b&e;"), s("a<b")}));
    struct Case {
        const char* device;
        bool exists;
        const char* hwType;
    };
    // The last two rows show that neither the expanded form nor the still-escaped source text
    // finds the first device: lookups compare the resolved text exactly.
    const Case cases[] = {
        {"a<b&e;", true, "&e;A"},
        {"a<b", true, "plain"},
        {"a<bEE", false, ""},
        {"a&lt;b&e;", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        EXPECT_EQ(db.DevExists(s(c.device)), c.exists);
        EXPECT_EQ(db.GetDevHWTypeStr(s(c.device)), s(c.hwType));
    }
    // The reverse lookup from the hardware type finds the device by the same kept text.
    EXPECT_EQ(db.GetDevTypeStr(s("&e;A")), s("a<b&e;"));
    EXPECT_EQ(db.GetUnit(s("a<b&e;"), s("Ir")), s("<&e;>"));
    EXPECT_EQ(db.GetValue(s("a<b&e;"), s("Ir"), s("0")), s("x&y&e;"));
    EXPECT_EQ(db.GetValue(s("a<b&e;"), s("Ir"), s("1")), s("x&y"));
    // GetIndex matches the full value including &e;, while x&y alone would find index 1.
    EXPECT_EQ(db.GetIndex(s("a<b&e;"), s("Ir"), s("x&y&e;")), s("0"));
}

} // namespace

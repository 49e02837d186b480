// The shared routines: line building, escaping, time forms, the UTF-16 file and node reading.

#include "app/project/projecttext.h"
#include "platform/xmldocument.h"
#include "projectfixture.h"
#include "testsupport/fullfilesystem.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace project;

// A CR LF goes in only when the text is already non-empty. An empty line still adds a break, so
// "x" becomes "x\r\n", while empty plus empty stays empty.
TEST(ProjectText, AppendLineJoinsWithCrLfAndNeverStartsWithABreak)
{
    struct Case {
        QString text, line, expected;
    };
    const Case cases[] = {
        {QString(), QStringLiteral("x"), QStringLiteral("x")},
        {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("x\r\ny")},
        {QStringLiteral("x"), QString(), QStringLiteral("x\r\n")},
        {QString(), QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + "|" + c.line.toStdString());
        QString t = c.text;
        AppendLine(t, c.line);
        EXPECT_EQ(t, c.expected);
    }
}

// The two escapers agree except on CR, LF and tab, which only XmlAttr turns into numeric
// references. An existing "&lt;" has only its & escaped.
TEST(ProjectText, EscapingAndUnescaping)
{
    struct Case {
        QString in, escaped, attr;
    };
    const Case cases[] = {
        {QStringLiteral("a<b & c'd"), QStringLiteral("a&lt;b &amp; c&apos;d"), QStringLiteral("a&lt;b &amp; c&apos;d")},
        {QStringLiteral("&lt;"), QStringLiteral("&amp;lt;"), QStringLiteral("&amp;lt;")},
        {QStringLiteral("\"x\">"), QStringLiteral("&quot;x&quot;&gt;"), QStringLiteral("&quot;x&quot;&gt;")},
        {QStringLiteral("one\r\ntwo\tthree"), QStringLiteral("one\r\ntwo\tthree"), QStringLiteral("one&#13;&#10;two&#9;three")},
        {QStringLiteral("plain äß"), QStringLiteral("plain äß"), QStringLiteral("plain äß")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(XmlEscape(c.in), c.escaped);
        EXPECT_EQ(XmlAttr(c.in), c.attr);
    }
    // "&amp;lt;" ends as "<", so a reference produced by unescaping is resolved again.
    EXPECT_EQ(XmlUnescape(QStringLiteral("&amp;lt;")), QStringLiteral("<"));
    EXPECT_EQ(XmlUnescape(QStringLiteral("&quot;&apos;&gt;")), QStringLiteral("\"'>"));
    // Each LF becomes CR LF even after a CR, whereas LoadedText below leaves an existing CR LF as
    // it is.
    EXPECT_EQ(XmlUnescape(QStringLiteral("a\r\nb")), QStringLiteral("a\r\r\nb"));
    // What the readers apply: line breaks in the program's form, references left alone.
    EXPECT_EQ(LoadedText(QStringLiteral("a\nb\r\nc &amp;")), QStringLiteral("a\r\nb\r\nc &amp;"));
}

TEST(ProjectText, FormatTime)
{
    // "HH:MM:SS" pads each field to two digits, the lower-case form yields an empty string, and
    // "Long Time" drops the leading zero of the hour.
    EXPECT_EQ(FormatTime(QTime(7, 5, 9), QStringLiteral("HH:MM:SS")), QStringLiteral("07:05:09"));
    EXPECT_EQ(FormatTime(QStringLiteral("9:05:07"), QStringLiteral("HH:MM:SS")), QStringLiteral("09:05:07"));
    EXPECT_EQ(FormatTime(QTime(7, 5, 9), QStringLiteral("hh:mm:ss")), QString());
    EXPECT_EQ(FormatTime(QStringLiteral("09:05:07"), QStringLiteral("Long Time")), QStringLiteral("9:05:07"));
    EXPECT_EQ(FormatTime(QString(), QStringLiteral("Long Time")), QString());
    // ADD_FAILURE is reached only if nothing is thrown; the catch also checks that the error
    // number is a type mismatch.
    try {
        FormatTime(QStringLiteral("noon-ish"), QStringLiteral("HH:MM:SS"));
        ADD_FAILURE() << "no error for a text that is no time";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.number(), vb::ErrTypeMismatch);
    }
}

class UnicodeFileTest : public ProjectTest {};

TEST_F(UnicodeFileTest, WritesMarkAndLowByteFirstWithoutTrailingBreak)
{
    ASSERT_TRUE(SaveUnicodeXMLFile(path("a.xml"), QStringLiteral("A\r\n\u00e9\u20ac")));
    // Bytes: the mark FF FE, 'A' 41 00, CR 0D 00, LF 0A 00, é E9 00, and € as U+20AC low byte
    // first, AC 20, with nothing after the last character.
    EXPECT_EQ(bytes(path("a.xml")), QByteArray("\xFF\xFE\x41\x00\x0D\x00\x0A\x00\xE9\x00\xAC\x20", 12));
    ASSERT_TRUE(SaveUnicodeXMLFile(path("empty.xml"), QString()));
    EXPECT_EQ(bytes(path("empty.xml")), QByteArray("\xFF\xFE", 2));
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(UnicodeFileTest, EveryFailureLeavesTheOldFileAndSaysSo)
{
    // Permissions do not stop root: those cases run for other users only.
    const bool root = geteuid() == 0;
    const QByteArray old("old contents");
    struct Case {
        const char* what;
        std::function<QString()> prepare;  // the path to write
        QString cause;
        bool permissions = false;
    };
    const Case cases[] = {
        {"read-only file",
         [&] {
             const QString p = writeUtf8(QStringLiteral("ro.xml"), old);
             chmod(QFile::encodeName(p).constData(), 0444);
             return p;
         },
         QStringLiteral("Rahmen 9402"), true},
        {"read-only folder",
         [&] {
             QDir(dir.path()).mkdir(QStringLiteral("locked"));
             const QString p = writeUtf8(QStringLiteral("locked/p.xml"), old);
             chmod(QFile::encodeName(path(QStringLiteral("locked"))).constData(), 0555);
             return p;
         },
         QStringLiteral("Rahmen 9402"), true},
        {"missing folder", [&] { return path(QStringLiteral("nowhere/p.xml")); }, QString::fromLocal8Bit(std::strerror(ENOENT)) + u'.'},
        {"a folder of that name",
         [&] {
             QDir(dir.path()).mkdir(QStringLiteral("isdir.xml"));
             return path(QStringLiteral("isdir.xml"));
         },
         QString::fromLocal8Bit(std::strerror(EISDIR)) + u'.'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.permissions && root)
            continue;
        messages.clear();
        const QString p = c.prepare();
        // For the missing folder both reads are empty, so the comparison checks that no file
        // appeared.
        const QByteArray before = bytes(p);
        EXPECT_FALSE(SaveUnicodeXMLFile(p, QStringLiteral("<new/>")));
        EXPECT_EQ(bytes(p), before);
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.messages()[0].title, QStringLiteral("Rahmen 9410"));
        // The message is text 9400, the path, the cause and text 9406, joined by CR LF. The cause
        // is text 9402 for the permission cases and the system error text plus a period for the
        // others.
        EXPECT_EQ(messages.messages()[0].text, QStringLiteral("Rahmen 9400\r\n") + p + QStringLiteral("\r\n") + c.cause + QStringLiteral("\r\nRahmen 9406"));
        EXPECT_EQ(messages.messages()[0].style & vb::vbCritical, vb::vbCritical);
    }
    // Nothing half-written is left beside the files either.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), root ? QStringList() : QStringList{QStringLiteral("ro.xml")});
    if (!root) {
        // Restores write and list permission so the listing works and the temporary folder can be
        // removed.
        chmod(QFile::encodeName(path(QStringLiteral("locked"))).constData(), 0755);
        EXPECT_EQ(QDir(path(QStringLiteral("locked"))).entryList(QDir::Files), QStringList{QStringLiteral("p.xml")});
    }
}

// A full disk: the old file stays byte for byte, nothing is left beside it, and the box, titled
// by the action, names the file and the cause. A small text is where buffered writes once hid the
// failure until the empty file had replaced the old one.
TEST_F(UnicodeFileTest, FullDiskKeepsTheOldFileAndNamesTheCause)
{
    testsupport::FullFileSystem fs;
    if (!fs.skipReason().isEmpty())
        GTEST_SKIP() << fs.skipReason().toStdString();
    // The mark followed by "<old/>" in UTF-16LE.
    const QByteArray old = QByteArray("\xFF\xFE", 2) + QByteArray("<\0o\0l\0d\0/\0>\0", 12);
    const QString p = fs.put(QStringLiteral("plant.xml"), old);
    fs.fill();
    // Both a small write and a large one must fail without replacing the file.
    for (const int size : {10, 200000}) {
        SCOPED_TRACE(size);
        messages.clear();
        EXPECT_FALSE(SaveUnicodeXMLFile(p, QString(size, QLatin1Char('x'))));
        EXPECT_EQ(fs.bytes(p), old);
        // Only the filler and the original are left; no temporary file remains beside them.
        EXPECT_EQ(fs.entries(), (QStringList{QStringLiteral("filler"), QStringLiteral("plant.xml")}));
        ASSERT_EQ(messages.count(), 1);
        const testsupport::RecordedMessage& m = messages.messages()[0];
        EXPECT_EQ(m.title, QStringLiteral("Rahmen 9410"));
        // On a full disk the cause is text 9401, not the system error text.
        EXPECT_EQ(m.text, QStringLiteral("Rahmen 9400\r\n") + p + QStringLiteral("\r\nRahmen 9401\r\nRahmen 9406"));
        EXPECT_EQ(m.style & vb::vbCritical, vb::vbCritical);
    }
}

TEST_F(UnicodeFileTest, NodeReading)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.loadMemory("<Kyr a=\"x &amp;amp; y\" e=\"\"><Sub><Leaf v=\"1\"/></Sub><Sub><Leaf v=\"2\"/></Sub><T>one\ntwo</T></Kyr>"));
    // The parser resolves "&amp;amp;" to "&amp;", and ReadNodeValue does not unescape it again.
    EXPECT_EQ(ReadNodeValue(doc, QStringLiteral("Kyr/@a")), QStringLiteral("x &amp; y"));  // resolved once only
    EXPECT_EQ(ReadNodeValue(doc, QStringLiteral("Kyr/@e")), QString());
    EXPECT_EQ(ReadNodeValue(doc, QStringLiteral("Kyr/Sub/Leaf/@v")), QStringLiteral("1"));  // the first in document order
    // The LF stays a bare LF; no CR LF conversion applies here.
    EXPECT_EQ(ReadOptionalNodeValue(doc, QStringLiteral("Kyr/T/textNode()")), QStringLiteral("one\ntwo"));
    EXPECT_EQ(messages.count(), 0);

    // A missing optional node gives nullopt without a message.
    EXPECT_EQ(ReadOptionalNodeValue(doc, QStringLiteral("Kyr/Nope/@v")), std::nullopt);
    EXPECT_EQ(messages.count(), 0);
    // Before any load the second line is text 0; during a breaker load text 218.
    EXPECT_EQ(ReadNodeValue(doc, QStringLiteral("Kyr/@missing")), std::nullopt);
    // The number stays set for later reads; SetUp resets it for the next test.
    LoadErrorTextNr() = 218;
    EXPECT_EQ(ReadNodeValue(doc, QStringLiteral("Other/@a")), std::nullopt);
    ASSERT_EQ(messages.count(), 2);
    // A missing required node shows text 206 and then the current load-error text: 0 at first, 218
    // after it is set.
    EXPECT_EQ(messages.messages()[0].text, QStringLiteral("Rahmen 206\r\nRahmen 0"));
    EXPECT_EQ(messages.messages()[1].text, QStringLiteral("Rahmen 206\r\nRahmen 218"));
}

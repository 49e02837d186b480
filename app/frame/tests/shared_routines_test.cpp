/*
 * Tests routines the frame shares: resource text lookup with its default object and fallback, the
 * version string, GShell's mapping of shell results and its refusal of programs, the firmware
 * table of offered device languages, and path splitting and shortening. GShell is driven through a
 * replaceable shell-execute hook that records each request and returns a chosen result. When that
 * hook is cleared, GShell goes through a desktop opener hook instead. The fixture resets both
 * hooks after each test, so no later test reaches a lambda from this one.
 */
#include "fixture.h"

#include "app/frame/basglobalsandinits.h"
#include "app/frame/pathtext.h"
#include "platform/shell.h"

#include <QFile>
#include <QRegularExpression>

namespace {
using SharedRoutines = FrameTest;

TEST_F(SharedRoutines, TextLookupDefaultsToTheFrameObject)
{
    // Rahmen is the default object: a lookup with no object or an empty one gives the same text.
    texts.set(QStringLiteral("Rahmen"), 207, QStringLiteral("Wrong password"));
    texts.set(QStringLiteral("About"), 32, QStringLiteral("Address"));
    EXPECT_EQ(GetResText(207), QStringLiteral("Wrong password"));
    EXPECT_EQ(GetResText(207, QStringLiteral("Rahmen")), GetResText(207, QString()));
    EXPECT_EQ(GetResText(32, QStringLiteral("About")), QStringLiteral("Address"));
    // Without a text source every lookup returns a question mark instead of failing.
    frmMain().setobKyrResText(nullptr);
    EXPECT_EQ(GetResText(207), QStringLiteral("?"));
    EXPECT_EQ(GetResText(32, QStringLiteral("About")), QStringLiteral("?"));
}

TEST_F(SharedRoutines, VersionTextFromTheMachineHive)
{
    seedMachine(QStringLiteral("Version"), QStringLiteral("2.3"));
    // Format 1 adds three spaces, a dash and a four-digit build number. Formats 0 and 2 give the
    // version with two trailing spaces, and 3 and -1 give an empty string.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^V2\\.3   -  Build \\d{4}$")).match(GetVersionString(1)).hasMatch())
        << GetVersionString(1).toStdString();
    EXPECT_EQ(GetVersionString(0), QStringLiteral("V2.3  "));
    EXPECT_EQ(GetVersionString(2), QStringLiteral("V2.3  "));
    EXPECT_EQ(GetVersionString(3), QString());
    EXPECT_EQ(GetVersionString(-1), QString());
}

// Shell results and what GShell makes of them.
class GShellTest : public FrameTest {
protected:
    // One recorded shell request: the file, parameters, working folder and the show command GShell
    // chose.
    struct Call {
        QString file;
        QString parameters;
        QString directory;
        int showCommand;
    };
    void SetUp() override
    {
        FrameTest::SetUp();
        // Replaces the real shell call: it records every request and returns whatever result
        // holds, so a case sets result before calling GShell.
        setShellExecute([this](const QString&, const QString& file, const QString& parameters,
                               const QString& directory, int show) {
            calls.push_back({file, parameters, directory, show});
            return result;
        });
    }
    void TearDown() override
    {
        // Clears both hooks so that no later test calls into this fixture after it is destroyed.
        setShellExecute({});
        shell::setOpener({});
        FrameTest::TearDown();
    }
    // The default result. In the table below, 33, 42 and -1 count as success, while 0 to 32 are
    // errors.
    int result = 33;
    std::vector<Call> calls;
};

TEST_F(GShellTest, ResultsMapToTheErrorTable)
{
    // Each shell result maps to an error number and text; on success the number is 0 and the
    // message is not checked. Some results share a number, such as 0 and 8 giving 7. Results 1,
    // 11, 15 and 27 give their own value minus 2147220456, so 11 gives -2147220445.
    const struct {
        int result;
        bool ok;
        qint32 number;
        const char* message;
    } cases[] = {
        {33, true, 0, ""},
        {42, true, 0, ""},
        {-1, true, 0, ""},
        {0, false, 7, "Out of memory"},
        {8, false, 7, "Out of memory"},
        {2, false, 53, "File not found"},
        {3, false, 76, "Path not found"},
        {5, false, 75, "Path/file access error"},
        {11, false, 11 - 2147220456, "The executable file is invalid or corrupt"},
        {26, false, 75, "A sharing violation occurred."},
        {27, false, 27 - 2147220456, "This file type does not have a valid file association."},
        {28, false, 286, "The file could not be opened due to time out. Please try again in a moment."},
        {29, false, 285, "The file could not be opened because the DDE transaction failed. Please try again in a moment."},
        {30, false, 285, "The file could not be opened because the target application is busy. Please try again in a moment."},
        {31, false, 31, "No application is associated with this file type."},
        {32, false, 48, "The specified dynamic-link library was not found."},
        {1, false, 1 - 2147220456, "An error occurred occurred whilst trying to open or print the selected file."},
        {15, false, 15 - 2147220456, "An error occurred occurred whilst trying to open or print the selected file."},
    };
    for (const auto& c : cases) {
        result = c.result;
        // Number and message start with marker values, so the test shows that GShell overwrites
        // the number in every case.
        qint32 number = 12345;
        QString message = QStringLiteral("untouched");
        EXPECT_EQ(GShell(QStringLiteral("help.html"), number, message, 10, QString(), QString(), QStringLiteral("open")),
                  c.ok)
            << c.result;
        EXPECT_EQ(number, c.number) << c.result;
        if (!c.ok) {
            EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.result;
        }
    }
    // GShell reports only through its out parameters; showing a box is left to its callers.
    EXPECT_EQ(messages.count(), 0) << "GShell shows nothing itself";
}

TEST_F(GShellTest, ShowCommandRules)
{
    qint32 number = 0;
    QString message;
    // Show command 10 is passed each time. GShell uses 1 when there are neither parameters nor a
    // folder, keeps 10 when a folder is given, and uses 0 for a name containing .EXE.
    GShell(QStringLiteral("manual.pdf"), number, message, 10, QString(), QString(), QStringLiteral("open"));
    GShell(QStringLiteral("manual.pdf"), number, message, 10, QString(), QStringLiteral("/opt/docs"), QStringLiteral("open"));
    GShell(QStringLiteral("notes.EXE.txt"), number, message, 10, QStringLiteral("-x"), QString(), QStringLiteral("open"));
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].showCommand, 1) << "without parameters and folder the window opens normally";
    EXPECT_EQ(calls[1].showCommand, 10);
    EXPECT_EQ(calls[1].directory, QStringLiteral("/opt/docs"));
    EXPECT_EQ(calls[2].showCommand, 0) << "a name holding .EXE is opened hidden";
}

TEST_F(GShellTest, ProgramsAreRefusedAndNeverStarted)
{
    // Makes a real executable script that would create a file named started if it ever ran.
    QFile script(dir.filePath(QStringLiteral("tool")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\ntouch started\n");
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);

    // An executable file, .exe and .sh names, and a file URL to the script are all refused with
    // number 31 and a message that mentions a program.
    for (const QString& file : {script.fileName(), QStringLiteral("setup.exe"), QStringLiteral("run.sh"),
                                QStringLiteral("file://") + script.fileName()}) {
        qint32 number = 0;
        QString message;
        EXPECT_FALSE(GShell(file, number, message, 10, QStringLiteral("/S"), QString(), QStringLiteral("open")))
            << file.toStdString();
        EXPECT_EQ(number, 31) << file.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("program"))) << message.toStdString();
    }
    qint32 number = 0;
    QString message;
    // A bare name is resolved against the given folder before the check, so the script is found
    // there and refused.
    EXPECT_FALSE(GShell(QStringLiteral("tool"), number, message, 10, QString(), dir.path(), QStringLiteral("open")))
        << "a program named relative to the given folder";
    EXPECT_EQ(number, 31);
    // Refusal happens before any shell request, and the missing marker file shows that the script
    // never ran.
    EXPECT_TRUE(calls.empty()) << "the shell was never asked";
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("started"))));
}

TEST_F(GShellTest, DesktopOpenerOpensDocumentsAndWebAddresses)
{
    // With the shell hook cleared, GShell uses the desktop opener, which here records each URL and
    // reports success.
    setShellExecute({});
    std::vector<QUrl> opened;
    shell::setOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    QFile doc(dir.filePath(QStringLiteral("manual.html")));
    ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
    doc.close();

    qint32 number = -1;
    QString message;
    // A local document goes to the opener as a file URL, and success sets the number to 0.
    EXPECT_TRUE(GShell(doc.fileName(), number, message, 10, QString(), QString(), QStringLiteral("open")));
    EXPECT_EQ(number, 0);
    EXPECT_TRUE(GShell(QStringLiteral("https://www.kestavo.example"), number, message, 10, QString(), QString(),
                       QStringLiteral("open")))
        << "a web address is no program, whatever its ending";
    // A missing local file is caught before the opener is asked: it gives number 53, and only two
    // URLs are recorded.
    EXPECT_FALSE(GShell(dir.filePath(QStringLiteral("missing.html")), number, message, 10, QString(), QString(),
                        QStringLiteral("open")));
    EXPECT_EQ(number, 53);
    EXPECT_EQ(message, QStringLiteral("File not found"));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(doc.fileName()));
    EXPECT_EQ(opened[1], QUrl(QStringLiteral("https://www.kestavo.example")));

    // An opener that fails gives 31 even for a file that exists.
    shell::setOpener([](const QUrl&) { return false; });
    EXPECT_FALSE(GShell(doc.fileName(), number, message, 10, QString(), QString(), QStringLiteral("open")));
    EXPECT_EQ(number, 31) << "nothing on this desktop opens it";
}

TEST(IxoLanguages, LanguagesOfferedPerFirmware)
{
    // Each string gives indices 1 to 6 in order, 1 for offered and 0 for not. For example, 0x50
    // offers 1 to 5, and 0x56, 0x59 and 0xFF leave out 3 and 6.
    const struct {
        quint8 firmware;
        const char* offered;  // indices 1..6
    } cases[] = {
        {0x47, "000000"}, {0x48, "111111"}, {0x4F, "111111"}, {0x50, "111110"}, {0x55, "111110"},
        {0x56, "110110"}, {0x57, "000000"}, {0x58, "111110"}, {0x59, "110110"}, {0xFF, "110110"},
        {0x00, "000000"},
    };
    for (const auto& c : cases)
        for (int index = 1; index <= 6; ++index)
            EXPECT_EQ(IsIxoLanguage(index, c.firmware), c.offered[index - 1] == '1')
                << "firmware " << int(c.firmware) << " index " << index;
    // Indices 0 and 7 lie outside the table and are not offered.
    EXPECT_FALSE(IsIxoLanguage(0, 0x48));
    EXPECT_FALSE(IsIxoLanguage(7, 0x48));
}

TEST_F(SharedRoutines, IxoLanguageNamesArePackedFromTheDataLayerTexts)
{
    FakeTexts ixoTexts;
    const QStringList names{"English", "German", "French", "Spanish", "Italian", "Portuguese"};
    for (int i = 0; i < 6; ++i)
        ixoTexts.set(QStringLiteral("SprachenIxo"), i + 1, names[i]);

    // The stale names show whether Fill_IxoLanguages touched the array: without a text source it
    // returns and changes nothing.
    IxoLanguageNames().fill(QStringLiteral("stale"));
    Fill_IxoLanguages(0x56);
    EXPECT_EQ(IxoLanguageNames()[0], QStringLiteral("stale")) << "no data layer: nothing changes";

    // The source callback hands out the local lookup, whose names are stored by index from 1 to 6.
    frmMain().setIxoTextsSource([&]() -> std::optional<ITextLookup*> { return &ixoTexts; });
    Fill_IxoLanguages(0x56);
    // Firmware 0x56 offers indices 1, 2, 4 and 5, so their names are packed into the first four
    // slots and the last two are cleared.
    const std::array<QString, 6> expected{"English", "German", "Spanish", "Italian", "", ""};
    EXPECT_EQ(IxoLanguageNames(), expected);
    Fill_IxoLanguages(0x48);
    EXPECT_EQ(IxoLanguageNames()[5], QStringLiteral("Portuguese"));
    // 0x57 offers nothing, so every slot is emptied.
    Fill_IxoLanguages(0x57);
    EXPECT_EQ(IxoLanguageNames(), (std::array<QString, 6>{}));
}

TEST(PathText, SplitsAtEitherSeparator)
{
    const struct {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        {"/home/anna/Zandrix/book.xlsx", "/home/anna/Zandrix", "book.xlsx"},
        {"C:\\Zandrix\\book.xls", "C:\\Zandrix", "book.xls"},
        {"C:\\old/mixed\\book.xls", "C:\\old/mixed", "book.xls"},
        {"book.xlsx", "", "book.xlsx"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PathFolder(QString::fromLatin1(c.path)), QString::fromLatin1(c.folder)) << c.path;
        EXPECT_EQ(PathFileName(QString::fromLatin1(c.path)), QString::fromLatin1(c.name)) << c.path;
    }
}

TEST(PathText, ShortenPathKeepsTheLastComponentsThatFit)
{
    // Builds a run of n copies of one character, to reach exact path lengths.
    const auto run = [](int n, char c) { return QString(n, QLatin1Char(c)); };
    const struct {
        QString path;
        QString expected;
    } cases[] = {
        // 60 characters stay.
        {"/" + run(53, 'a') + "/b.xml", "/" + run(53, 'a') + "/b.xml"},
        // 61 characters: the last two components fit in 54.
        {"/home/" + run(41, 'd') + "/proj/kyr.xmlx", "/ho.../proj/kyr.xmlx"},
        // The last two components do not fit: the last one alone.
        {"/home/" + run(60, 'e') + "/f.xml", "/ho.../f.xml"},
        // The separator before the last one among the first three characters: the last one alone.
        {"/h/" + run(60, 'e') + "/f.xml", "/h/.../f.xml"},
        // The same with Windows separators.
        {"C:\\Users\\" + run(40, 'd') + "\\Projekte\\a.xml", "C:\\...\\Projekte\\a.xml"},
        // The last separator among the first three characters: unchanged.
        {"C:\\" + run(70, 'z'), "C:\\" + run(70, 'z')},
    };
    // The second case is 61 characters: 6 for /home/, 41 for the run and 14 for /proj/kyr.xmlx. It
    // keeps /ho, adds ..., then the last two components.
    for (const auto& c : cases)
        EXPECT_EQ(ShortenPath(c.path), c.expected) << c.path.toStdString() << " (" << c.path.size() << ")";
}
} // namespace

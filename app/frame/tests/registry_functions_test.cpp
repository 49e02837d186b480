/*
 * Tests the registry helpers: how raw value bytes of each registry type read as text, how
 * SplitFirst takes off a key path's first name, and how writes and reads through RegistryStore
 * behave. The type-rule tests need no fixture. The others use FrameTest, whose `messages` recorder
 * counts the error boxes shown, so each of those tests can require that a good write shows none
 * and a failed write shows exactly one.
 */
#include "fixture.h"

#include "app/frame/basregistry.h"
#include "platform/registry.h"
#include "platform/vb.h"

namespace {
using RegistryFunctions = FrameTest;

// One registry type with its raw bytes and the text RegDataToText must give for them; `what` names
// the case when it fails.
struct DataCase {
    const char* what;
    int type;
    QByteArray data;
    QString expected;
};

TEST(RegistryTypeRules, EachTypeReadsAsItsText)
{
    // DWORD bytes are read lowest first, so 02 01 00 00 gives 0x0102 = 258, and FF FF FF FF reads
    // as signed -1. DWORD data shorter than four bytes and type 11 both give empty text. Binary
    // data prints as upper-case hex pairs, each followed by a space, the last one included.
    const DataCase cases[] = {
        {"plain text", reg::REG_SZ, QByteArray("1033"), QStringLiteral("1033")},
        {"text up to its NUL", reg::REG_SZ, QByteArray("ab\0cd", 5), QStringLiteral("ab")},
        {"expandable text unexpanded", reg::REG_EXPAND_SZ, QByteArray("%HOME%\\x"), QStringLiteral("%HOME%\\x")},
        {"first of a multi-text", reg::REG_MULTI_SZ, QByteArray("one\0two\0\0", 9), QStringLiteral("one")},
        {"binary as hex pairs", reg::REG_BINARY, QByteArray("\x1A\x00\xFF", 3), QStringLiteral("1A 00 FF ")},
        {"dword 5", reg::REG_DWORD, QByteArray("\x05\x00\x00\x00", 4), QStringLiteral("5")},
        {"dword 0xFFFFFFFF is signed", reg::REG_DWORD, QByteArray("\xFF\xFF\xFF\xFF", 4), QStringLiteral("-1")},
        {"dword lowest byte first", reg::REG_DWORD, QByteArray("\x02\x01\x00\x00", 4), QStringLiteral("258")},
        {"short dword data", reg::REG_DWORD, QByteArray("\x05\x00", 2), QString()},
        {"other type", 11, QByteArray(8, '\x01'), QString()},
    };
    for (const DataCase& c : cases)
        EXPECT_EQ(RegDataToText(c.type, c.data), c.expected) << c.what;
}

TEST(RegistryTypeRules, SplitFirstTakesOffTheFirstName)
{
    // SplitFirst returns the text before the first separator and leaves the rest in its argument;
    // with no separator it returns the whole text and empties the argument.
    QString text = QStringLiteral("Software\\A\\B");
    EXPECT_EQ(SplitFirst(text, QStringLiteral("\\")), QStringLiteral("Software"));
    EXPECT_EQ(text, QStringLiteral("A\\B"));
    text = QStringLiteral("B");
    EXPECT_EQ(SplitFirst(text, QStringLiteral("\\")), QStringLiteral("B"));
    EXPECT_EQ(text, QString());
}

TEST_F(RegistryFunctions, ValuesReadBackWithTheirTypeRules)
{
    WriteRegDWord(1, kKey, QStringLiteral("Export_Dialog"), 258);
    // Written through the store as unsigned 0xFFFFFFFF, because WriteRegDWord refuses negative
    // values; ReadRegValue then gives it back as "-1".
    ASSERT_TRUE(RegistryStore::instance().writeDWord(1, kKey, QStringLiteral("All"), 0xFFFFFFFFu));
    WriteRegString(1, kKey, QStringLiteral("Kyr-Data"), QStringLiteral("/home/jörg/Prüfung/Anlage 1.xml"));

    const auto stored = RegistryStore::instance().readValue(1, kKey, QStringLiteral("Export_Dialog"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->type, RegValue::DWord);
    EXPECT_EQ(stored->dword, 258u);
    EXPECT_EQ(ReadRegValue(1, kKey, QStringLiteral("Export_Dialog")), QStringLiteral("258"));
    EXPECT_EQ(ReadRegValue(1, kKey, QStringLiteral("All")), QStringLiteral("-1"));
    EXPECT_EQ(ReadRegValue(1, kKey, QStringLiteral("Kyr-Data")), QStringLiteral("/home/jörg/Prüfung/Anlage 1.xml"))
        << "a text with characters beyond ASCII is stored whole";
    // A missing value, a missing key and hive 7 all read as empty text, and none of them shows a
    // message.
    EXPECT_EQ(ReadRegValue(1, kKey, QStringLiteral("Missing")), QString());
    EXPECT_EQ(ReadRegValue(1, QStringLiteral("Software\\Nowhere"), QStringLiteral("Kyr-Data")), QString());
    EXPECT_EQ(ReadRegValue(7, kKey, QStringLiteral("Kyr-Data")), QString());
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(RegistryFunctions, WritingCreatesEveryMissingKeyAndKeepsExistingValues)
{
    // The value under the top key must survive the creation of the deeper path beneath it.
    WriteRegString(1, QStringLiteral("Software"), QStringLiteral("Keep"), QStringLiteral("me"));
    WriteRegString(1, QStringLiteral("Software\\A\\B\\C"), QStringLiteral("Name"), QStringLiteral("value"));

    const RegistryStore& store = RegistryStore::instance();
    for (const char* key : {"Software\\A", "Software\\A\\B", "Software\\A\\B\\C"})
        EXPECT_TRUE(store.keyExists(1, QString::fromLatin1(key))) << key;
    EXPECT_EQ(ReadRegValue(1, QStringLiteral("Software\\A\\B\\C"), QStringLiteral("Name")), QStringLiteral("value"));
    EXPECT_EQ(ReadRegValue(1, QStringLiteral("Software"), QStringLiteral("Keep")), QStringLiteral("me"));

    // Writing empty text keeps the value and stores it as an empty text; it does not delete the
    // value.
    WriteRegString(1, QStringLiteral("Software\\A\\B\\C"), QStringLiteral("Name"), QString());
    const auto emptied = store.readValue(1, QStringLiteral("Software\\A\\B\\C"), QStringLiteral("Name"));
    ASSERT_TRUE(emptied) << "an empty text is stored as an empty value";
    EXPECT_EQ(emptied->text, QString());
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(RegistryFunctions, NegativeDWordIsRefusedAfterTheKeyPathWasCreated)
{
    const QString key = QStringLiteral("Software\\Kestavo\\Neg");
    try {
        // The key path is created before the value is checked, so the key exists afterwards while
        // no value is stored.
        WriteRegDWord(1, key, QStringLiteral("Value"), -1);
        FAIL() << "a negative value must be refused";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.number(), vb::ErrInvalidProcedureCall);
    }
    EXPECT_TRUE(RegistryStore::instance().keyExists(1, key));
    EXPECT_FALSE(RegistryStore::instance().readValue(1, key, QStringLiteral("Value")));
}

TEST_F(RegistryFunctions, FailedWritesShowTheTwoErrorBoxes)
{
    struct Case {
        const char* what;
        std::function<void()> write;
        QString text;
    };
    // Seeds Version in hive 2, so the check at the end can show that the refused write left the
    // seeded value unchanged.
    seedMachine(QStringLiteral("Version"), QStringLiteral("1.0"));
    const Case cases[] = {
        {"missing key", [] { SetRegValue(1, QStringLiteral("Software\\Missing"), QStringLiteral("X"), reg::REG_SZ, "a", 1); },
         QStringLiteral("Fehler bei RegOpenKeyEx lResult=2")},
        {"read-only machine hive",
         [] { WriteRegString(2, kKey, QStringLiteral("Version"), QStringLiteral("2.0")); },
         QStringLiteral("Fehler bei RegOpenKeyEx lResult=5")},
        {"no such hive", [] { WriteRegString(5, kKey, QStringLiteral("X"), QStringLiteral("1")); },
         QStringLiteral("Fehler bei RegOpenKeyEx lResult=6")},
        {"dword of three bytes",
         [] {
             // The key path is created first, so the write fails in RegSetValueEx with 87 and not
             // in RegOpenKeyEx.
             CreateRegKeyPath(1, kKey);
             SetRegValue(1, kKey, QStringLiteral("X"), reg::REG_DWORD, QByteArray(3, '\1'), 3);
         },
         QStringLiteral("Fehler bei RegSetValueEx lResult=87")},
        {"binary data", [] { SetRegValue(1, kKey, QStringLiteral("X"), reg::REG_BINARY, "ab", 2); },
         QStringLiteral("Fehler bei RegSetValueEx lResult=87")},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so every failure must show exactly one box, titled with the
        // program title and with an OK button only.
        messages.clear();
        c.write();
        ASSERT_EQ(messages.count(), 1) << c.what;
        EXPECT_EQ(messages.messages()[0].text, c.text) << c.what;
        EXPECT_EQ(messages.messages()[0].title, ProgramTitle()) << c.what;
        EXPECT_EQ(messages.messages()[0].style, vb::vbOKOnly) << c.what;
    }
    EXPECT_EQ(ReadRegValue(2, kKey, QStringLiteral("Version")), QStringLiteral("1.0"));
    // Neither the three-byte DWORD nor the binary write stored X.
    EXPECT_EQ(ReadRegValue(1, kKey, QStringLiteral("X")), QString());
}
} // namespace

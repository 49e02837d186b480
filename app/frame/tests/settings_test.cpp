#include "fixture.h"

#include "app/frame/basregistry.h"
#include "app/frame/passwordhash.h"
#include "platform/registry.h"

#include <QRegularExpression>

namespace {
using Settings = FrameTest;

QString user(const QString& name)
{
    return ReadRegValue(1, QStringLiteral("Software\\Kestavo\\Kestavo"), name);
}

void setUser(const QString& name, const QString& value)
{
    WriteRegString(1, QStringLiteral("Software\\Kestavo\\Kestavo"), name, value);
}

TEST_F(Settings, FirstStartWritesTheDefaults)
{
    frmMain().GetRegSettings();
    const FrameState& f = frmMain();

    EXPECT_EQ(user(QStringLiteral("Language")), QStringLiteral("1033"));
    EXPECT_EQ(user(QStringLiteral("PortNr")), QStringLiteral("1"));
    EXPECT_EQ(user(QStringLiteral("PortNr2")), QStringLiteral("1"));
    EXPECT_EQ(f.LanguageID(), 1033);
    EXPECT_EQ(f.iLanguage(), 1) << "the language with identifier 1033 is selected";
    EXPECT_EQ(f.ComPort(), 1);
    EXPECT_EQ(f.ComPort2(), 1);
    EXPECT_EQ(f.Model(), 0);
    EXPECT_EQ(f.Password(), QString());
    EXPECT_FALSE(f.Demomode());
    EXPECT_EQ(f.HexFileName(), QStringLiteral("Ixo.hex"));
    EXPECT_EQ(f.CaptionBase(), ProgramTitle());
    const QStringList written = RegistryStore::instance().valueNames(1, kKey);
    EXPECT_EQ(written.size(), 3) << "only language and ports are written back: " << written.join(',').toStdString();
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(Settings, StoredValuesAreTakenOver)
{
    seedMachine(QStringLiteral("MODEL"), QStringLiteral("1"));
    setUser(QStringLiteral("Language"), QStringLiteral("1031"));
    setUser(QStringLiteral("PortNr"), QStringLiteral("3"));
    setUser(QStringLiteral("PortNr2"), QStringLiteral("12"));
    setUser(QStringLiteral("Kyr-Data"), QStringLiteral("/data/a.xml"));
    setUser(QStringLiteral("Ixo-Data"), QStringLiteral("/data/b.xml"));
    setUser(QStringLiteral("Ixo-FW"), QStringLiteral("/fw/ixo 2.hex"));
    setUser(QStringLiteral("Demomode"), QStringLiteral("true"));

    FrameState& f = frmMain();
    f.GetRegSettings();
    EXPECT_EQ(f.Model(), 1);
    EXPECT_EQ(f.LanguageID(), 1031);
    EXPECT_EQ(f.iLanguage(), 2);
    EXPECT_EQ(f.ComPort(), 3);
    EXPECT_EQ(f.ComPort2(), 12);
    EXPECT_EQ(f.HexFileName(), QStringLiteral("/fw/ixo 2.hex"));
    EXPECT_TRUE(f.Demomode());
    f.setDeviceMode(1);
    EXPECT_EQ(f.SaveFileName(), QStringLiteral("/data/a.xml"));
    f.setDeviceMode(2);
    EXPECT_EQ(f.SaveFileName(), QStringLiteral("/data/b.xml"));
}

TEST_F(Settings, LanguageFallsBackToTheMachineValueWithoutWritingTheUserOne)
{
    seedMachine(QStringLiteral("Language"), QStringLiteral("1031 German"));
    frmMain().GetRegSettings();
    EXPECT_EQ(frmMain().LanguageID(), 1031);
    EXPECT_EQ(frmMain().iLanguage(), 2);
    EXPECT_EQ(user(QStringLiteral("Language")), QString());
}

TEST_F(Settings, UnknownLanguageKeepsThePreviousPosition)
{
    setUser(QStringLiteral("Language"), QStringLiteral("1036"));
    frmMain().setiLanguage(2);
    frmMain().GetRegSettings();
    EXPECT_EQ(frmMain().LanguageID(), 1036);
    EXPECT_EQ(frmMain().iLanguage(), 2);
}

TEST_F(Settings, DemoModeIsOnOnlyForExactlyTrue)
{
    const struct {
        const char* stored;
        bool on;
    } cases[] = {{"true", true}, {"True", false}, {"TRUE", false}, {"false", false}, {"1", false}, {"", false}};
    for (const auto& c : cases) {
        setUser(QStringLiteral("Demomode"), QString::fromLatin1(c.stored));
        frmMain().setDemomode(!c.on);
        frmMain().GetRegSettings();
        EXPECT_EQ(frmMain().Demomode(), c.on) << c.stored;
    }
}

TEST_F(Settings, UnusablePortOrModelValuesFallBack)
{
    setUser(QStringLiteral("PortNr"), QStringLiteral("99999"));
    setUser(QStringLiteral("PortNr2"), QStringLiteral("4x"));
    seedMachine(QStringLiteral("MODEL"), QStringLiteral("abc"));
    frmMain().GetRegSettings();
    EXPECT_EQ(frmMain().ComPort(), 1) << "a port beyond 16 bits is replaced by port 1";
    EXPECT_EQ(user(QStringLiteral("PortNr")), QStringLiteral("1"));
    EXPECT_EQ(frmMain().ComPort2(), 4) << "the number at the start counts";
    EXPECT_EQ(frmMain().Model(), 0);
}

TEST_F(Settings, PortValuesTooLargeToReadFallBackToPortOne)
{
    // Numbers beyond their range: hex past 64 bits and a decimal past the double range.
    setUser(QStringLiteral("PortNr"), QStringLiteral("&H10000000000000003"));
    setUser(QStringLiteral("PortNr2"), QStringLiteral("5e999"));
    frmMain().GetRegSettings();
    EXPECT_EQ(frmMain().ComPort(), 1);
    EXPECT_EQ(user(QStringLiteral("PortNr")), QStringLiteral("1"));
    EXPECT_EQ(frmMain().ComPort2(), 1);
    EXPECT_EQ(user(QStringLiteral("PortNr2")), QStringLiteral("1"));
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(Settings, ClearPasswordIsReplacedByItsHash)
{
    setUser(QStringLiteral("Check"), QStringLiteral("Secret7"));
    frmMain().GetRegSettings();

    const QString stored = user(QStringLiteral("Check"));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("sha256$"))) << stored.toStdString();
    EXPECT_FALSE(stored.contains(QStringLiteral("Secret7")));
    EXPECT_EQ(frmMain().Password(), stored);
    EXPECT_TRUE(password::verify(QStringLiteral("Secret7"), stored));

    // A hashed value is read as it is.
    frmMain().GetRegSettings();
    EXPECT_EQ(user(QStringLiteral("Check")), stored);
    EXPECT_EQ(frmMain().Password(), stored);
}

TEST(PasswordHash, SaltedHashVerifiesOnlyTheSamePassword)
{
    const QString a = password::hash(QStringLiteral("abc123"));
    const QString b = password::hash(QStringLiteral("abc123"));
    EXPECT_NE(a, b) << "each hash has its own salt";
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^sha256\\$[0-9a-f]{32}\\$[0-9a-f]{64}$")).match(a).hasMatch());
    EXPECT_TRUE(password::verify(QStringLiteral("abc123"), a));
    EXPECT_TRUE(password::verify(QStringLiteral("abc123"), b));
    for (const char* wrong : {"ABC123", "abc12", "abc1234", ""})
        EXPECT_FALSE(password::verify(QString::fromLatin1(wrong), a)) << wrong;
    EXPECT_EQ(password::hash(QString()), QString());
    EXPECT_FALSE(password::verify(QStringLiteral("abc123"), QStringLiteral("abc123"))) << "a clear value never matches";
    EXPECT_FALSE(password::verify(QString(), QString()));
}

TEST_F(Settings, ProjectFileAndStatePerDeviceMode)
{
    FrameState& f = frmMain();
    f.setSaveFileName(QStringLiteral("/x/none.xml"));
    f.setSavedIntoXML(true);
    f.setProgramState(2);
    EXPECT_EQ(f.SaveFileName(), QString());
    EXPECT_FALSE(f.SavedIntoXML());
    EXPECT_EQ(f.ProgramState(), 0);
    EXPECT_TRUE(RegistryStore::instance().valueNames(1, kKey).isEmpty()) << "mode 0 writes nothing";

    f.setDeviceMode(1);
    f.setSaveFileName(QStringLiteral("/x/kyr.xml"));
    f.setSavedIntoXML(true);
    f.setProgramState(1);
    f.setDeviceMode(2);
    EXPECT_EQ(f.SaveFileName(), QString());
    EXPECT_FALSE(f.SavedIntoXML());
    EXPECT_EQ(f.ProgramState(), 0);
    f.setSaveFileName(QStringLiteral("/x/ixo.xml"));
    f.setDeviceMode(1);
    EXPECT_EQ(f.SaveFileName(), QStringLiteral("/x/kyr.xml"));
    EXPECT_TRUE(f.SavedIntoXML());
    EXPECT_EQ(f.ProgramState(), 1);
    EXPECT_EQ(user(QStringLiteral("Kyr-Data")), QStringLiteral("/x/kyr.xml"));
    EXPECT_EQ(user(QStringLiteral("Ixo-Data")), QStringLiteral("/x/ixo.xml"));
}
} // namespace

/*
 * Tests how the frame state reads its stored settings. Each case seeds values in hive 1 or the
 * machine hive, calls GetRegSettings, and checks the accessors and what was written back. The
 * cases cover a first start with nothing stored, stored values taken over, the machine fallback
 * for the language, lenient number parsing with fallback to port 1, and demo mode parsing. A clear
 * password stored under Check is replaced by its salted PBKDF2 form. The password module is also
 * checked on its own, against known-answer vectors and against damaged stored forms, and the last
 * test checks the file name and state kept per device mode.
 */
#include "fixture.h"

#include "app/frame/basregistry.h"
#include "app/frame/passwordhash.h"
#include "platform/registry.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace {
using Settings = FrameTest;

// Reads a value from hive 1 under the fixed settings path. The tests use it to see what
// GetRegSettings wrote back; it returns an empty string where nothing was written, which the
// language fallback test relies on.
QString user(const QString& name)
{
    return ReadRegValue(1, QStringLiteral("Software\\Kestavo\\Kestavo"), name);
}

// Seeds a string in the same hive and path before GetRegSettings runs, so each test controls what
// the read finds.
void setUser(const QString& name, const QString& value)
{
    WriteRegString(1, QStringLiteral("Software\\Kestavo\\Kestavo"), name, value);
}

TEST_F(Settings, FirstStartWritesTheDefaults)
{
    // Nothing is seeded, so this is a first start and every value falls back to its default.
    frmMain().GetRegSettings();
    const FrameState& f = frmMain();

    EXPECT_EQ(user(QStringLiteral("Language")), QStringLiteral("1033"));
    EXPECT_EQ(user(QStringLiteral("PortNr")), QStringLiteral("1"));
    EXPECT_EQ(user(QStringLiteral("PortNr2")), QStringLiteral("1"));
    EXPECT_EQ(f.LanguageID(), 1033);
    // iLanguage is a position in the language list, not the identifier: 1033 gives position 1
    // here, and 1031 gives position 2 in the later tests.
    EXPECT_EQ(f.iLanguage(), 1) << "the language with identifier 1033 is selected";
    EXPECT_EQ(f.ComPort(), 1);
    EXPECT_EQ(f.ComPort2(), 1);
    EXPECT_EQ(f.Model(), 0);
    EXPECT_EQ(f.Password(), QString());
    EXPECT_FALSE(f.Demomode());
    EXPECT_EQ(f.HexFileName(), QStringLiteral("Ixo.hex"));
    EXPECT_EQ(f.CaptionBase(), ProgramTitle());
    // Counting the names under kKey shows that only the three values checked above were written
    // back. Model, password, demo mode and file names are read but not stored.
    const QStringList written = RegistryStore::instance().valueNames(1, kKey);
    EXPECT_EQ(written.size(), 3) << "only language and ports are written back: " << written.join(',').toStdString();
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(Settings, StoredValuesAreTakenOver)
{
    // MODEL is seeded in the machine hive rather than hive 1, so the model is read from there.
    seedMachine(QStringLiteral("MODEL"), QStringLiteral("1"));
    setUser(QStringLiteral("Language"), QStringLiteral("1031"));
    setUser(QStringLiteral("PortNr"), QStringLiteral("3"));
    setUser(QStringLiteral("PortNr2"), QStringLiteral("12"));
    setUser(QStringLiteral("Kyr-Data"), QStringLiteral("/data/a.xml"));
    setUser(QStringLiteral("Ixo-Data"), QStringLiteral("/data/b.xml"));
    // A path containing a space is kept whole as the hex file name.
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
    // SaveFileName depends on the device mode: mode 1 shows the Kyr-Data path and mode 2 the
    // Ixo-Data path.
    f.setDeviceMode(1);
    EXPECT_EQ(f.SaveFileName(), QStringLiteral("/data/a.xml"));
    f.setDeviceMode(2);
    EXPECT_EQ(f.SaveFileName(), QStringLiteral("/data/b.xml"));
}

TEST_F(Settings, LanguageFallsBackToTheMachineValueWithoutWritingTheUserOne)
{
    // The machine value has text after the number; only the leading 1031 is used.
    seedMachine(QStringLiteral("Language"), QStringLiteral("1031 German"));
    frmMain().GetRegSettings();
    EXPECT_EQ(frmMain().LanguageID(), 1031);
    EXPECT_EQ(frmMain().iLanguage(), 2);
    // The fallback is only read: hive 1 still has no Language value after the call.
    EXPECT_EQ(user(QStringLiteral("Language")), QString());
}

TEST_F(Settings, UnknownLanguageKeepsThePreviousPosition)
{
    setUser(QStringLiteral("Language"), QStringLiteral("1036"));
    // Position 2 is set before the read. 1036 matches no listed language, so the identifier is
    // taken but the position stays at 2.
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
        // The flag is set to the opposite value first, so each result must come from this read and
        // not from the previous iteration.
        frmMain().setDemomode(!c.on);
        frmMain().GetRegSettings();
        EXPECT_EQ(frmMain().Demomode(), c.on) << c.stored;
    }
}

TEST_F(Settings, UnusablePortOrModelValuesFallBack)
{
    // 99999 does not fit in 16 bits, so the port falls back to 1 and 1 is written back. For 4x
    // only the leading digits count, giving 4. A model that is not a number gives 0.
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
    // 5e999 overflows a double. Both unreadable ports fall back to 1, are rewritten as 1, and no
    // message box is shown.
    setUser(QStringLiteral("PortNr2"), QStringLiteral("5e999"));
    frmMain().GetRegSettings();
    EXPECT_EQ(frmMain().ComPort(), 1);
    EXPECT_EQ(user(QStringLiteral("PortNr")), QStringLiteral("1"));
    EXPECT_EQ(frmMain().ComPort2(), 1);
    EXPECT_EQ(user(QStringLiteral("PortNr2")), QStringLiteral("1"));
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(Settings, ClearPasswordIsReplacedByItsStoredForm)
{
    // A Check value that is not in a stored form is taken as a clear password. The read replaces
    // it in the hive with its hash and keeps that hash as Password.
    setUser(QStringLiteral("Check"), QStringLiteral("Secret7"));
    frmMain().GetRegSettings();

    const QString stored = user(QStringLiteral("Check"));
    // The stored form starts with its scheme and the iteration count 210000, and the clear text
    // must not appear anywhere in it.
    EXPECT_TRUE(stored.startsWith(QStringLiteral("pbkdf2-sha256$210000$"))) << stored.toStdString();
    EXPECT_FALSE(stored.contains(QStringLiteral("Secret7")));
    EXPECT_EQ(frmMain().Password(), stored);
    EXPECT_TRUE(password::verify(QStringLiteral("Secret7"), stored));

    // A stored form is read as it is, the earlier salted form too (the check renews that one).
    frmMain().GetRegSettings();
    // A second read leaves a value that is already hashed unchanged.
    EXPECT_EQ(user(QStringLiteral("Check")), stored);
    // Builds a value in the earlier form: sha256, a 16-byte salt in hex, and a 64-hex-digit digest
    // field. Only its shape matters here, since the read must store it unchanged.
    const QString earlier = QStringLiteral("sha256$00112233445566778899aabbccddeeff$") + QString(64, QLatin1Char('0'));
    setUser(QStringLiteral("Check"), earlier);
    frmMain().GetRegSettings();
    EXPECT_EQ(user(QStringLiteral("Check")), earlier);
    EXPECT_EQ(frmMain().Password(), earlier);
}

// Checks pbkdf2Sha256 against known-answer vectors. The output length comes from each expected
// key: 64, 32 or 40 bytes. The 40-byte case needs a partial second 32-byte block.
TEST(PasswordHash, Pbkdf2MatchesPublishedVectors)
{
    // RFC 7914 section 11, and the PBKDF2-HMAC-SHA256 vectors commonly published beside RFC 6070's.
    const struct {
        const char* password;
        const char* salt;
        int iterations;
        const char* key;
    } cases[] = {
        {"passwd", "salt", 1,
         "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
         "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
        {"Password", "NaCl", 80000,
         "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
         "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
        {"password", "salt", 1, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
        {"password", "salt", 4096, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
    };
    for (const auto& c : cases) {
        const QByteArray expected = QByteArray::fromHex(c.key);
        EXPECT_EQ(password::pbkdf2Sha256(c.password, c.salt, c.iterations, static_cast<int>(expected.size())).toHex(),
                  QByteArray(c.key))
            << c.password << " " << c.iterations;
    }
}

TEST(PasswordHash, StoredFormCarriesItsParametersAndVerifiesOnlyThePassword)
{
    // The default is the slow one; the rest of this test uses fewer iterations to stay fast.
    const QString slow = password::hash(QStringLiteral("abc123"));
    // The default form is scheme, iteration count, a 32-hex-digit (16-byte) salt and a
    // 64-hex-digit (32-byte) key, joined by $.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^pbkdf2-sha256\\$210000\\$[0-9a-f]{32}\\$[0-9a-f]{64}$"))
                    .match(slow).hasMatch()) << slow.toStdString();
    EXPECT_TRUE(password::verify(QStringLiteral("abc123"), slow));
    // A value made with the current default count needs no rehash.
    EXPECT_FALSE(password::needsRehash(slow));

    // 1000 iterations keep these hashes fast. Two calls give different values because each draws
    // its own salt, yet both verify.
    const QString a = password::hash(QStringLiteral("abc123"), 1000);
    const QString b = password::hash(QStringLiteral("abc123"), 1000);
    EXPECT_NE(a, b) << "each value has its own salt";
    EXPECT_TRUE(a.startsWith(QStringLiteral("pbkdf2-sha256$1000$")));
    EXPECT_TRUE(password::verify(QStringLiteral("abc123"), a));
    EXPECT_TRUE(password::verify(QStringLiteral("abc123"), b));
    // A change of case, a shorter, a longer and an empty password must all fail.
    for (const char* wrong : {"ABC123", "abc12", "abc1234", ""})
        EXPECT_FALSE(password::verify(QString::fromLatin1(wrong), a)) << wrong;
    // needsRehash compares the stored count with the wanted one: 1000 is below the default, but it
    // equals an explicit 1000.
    EXPECT_TRUE(password::needsRehash(a)) << "fewer iterations than the current default";
    EXPECT_FALSE(password::needsRehash(a, 1000));

    // The key is derived with the iterations the value names.
    const QStringList parts = a.split(QLatin1Char('$'));
    ASSERT_EQ(parts.size(), 4);
    // Recomputing the key from the salt and count parsed out of the value must reproduce its key
    // field. This proves the key was derived with the count the value names.
    EXPECT_EQ(password::pbkdf2Sha256("abc123", QByteArray::fromHex(parts[2].toLatin1()), 1000, 32).toHex(),
              parts[3].toLatin1());

    // Damaged or foreign values never match.
    const QString salt = parts[2];
    const QString key = parts[3];
    // Each entry breaks one rule: no scheme, an empty value, a zero or negative count, a key two
    // digits short, an empty salt, another scheme, and a count too large to use. None may verify
    // or count as hashed.
    const QString broken[] = {
        QStringLiteral("abc123"),
        QString(),
        QStringLiteral("pbkdf2-sha256$0$%1$%2").arg(salt, key),
        QStringLiteral("pbkdf2-sha256$-5$%1$%2").arg(salt, key),
        QStringLiteral("pbkdf2-sha256$1000$%1$%2").arg(salt, key.left(62)),
        QStringLiteral("pbkdf2-sha256$1000$$%1").arg(key),
        QStringLiteral("pbkdf2-sha1$1000$%1$%2").arg(salt, key),
        QStringLiteral("pbkdf2-sha256$999999999999$%1$%2").arg(salt, key),
    };
    for (const QString& value : broken) {
        EXPECT_FALSE(password::verify(QStringLiteral("abc123"), value)) << value.toStdString();
        EXPECT_FALSE(password::isHashed(value)) << value.toStdString();
    }
    // Hashing an empty password gives an empty string, and an empty stored value verifies nothing,
    // not even an empty password.
    EXPECT_EQ(password::hash(QString()), QString());
    EXPECT_FALSE(password::verify(QString(), QString()));
}

TEST(PasswordHash, EarlierSaltedFormIsStillAccepted)
{
    // "sha256$<salt>$<hash>": one SHA-256 over the salt bytes and the password's UTF-8 bytes.
    const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    // Builds the earlier form by hand: one SHA-256 over the salt bytes followed by the password
    // bytes, hex encoded after the salt.
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(salt);
    h.addData(QByteArrayLiteral("abc123"));
    const QString earlier = QStringLiteral("sha256$") + QString::fromLatin1(salt.toHex()) + QLatin1Char('$')
        + QString::fromLatin1(h.result().toHex());
    EXPECT_TRUE(password::isHashed(earlier));
    EXPECT_TRUE(password::verify(QStringLiteral("abc123"), earlier));
    EXPECT_FALSE(password::verify(QStringLiteral("abc124"), earlier));
    // The earlier form is reported as needing a rehash to the current scheme.
    EXPECT_TRUE(password::needsRehash(earlier));
}

TEST_F(Settings, ProjectFileAndStatePerDeviceMode)
{
    FrameState& f = frmMain();
    // In device mode 0 the setters have no effect: the getters return empty defaults and nothing
    // reaches the hive.
    f.setSaveFileName(QStringLiteral("/x/none.xml"));
    f.setSavedIntoXML(true);
    f.setProgramState(2);
    EXPECT_EQ(f.SaveFileName(), QString());
    EXPECT_FALSE(f.SavedIntoXML());
    EXPECT_EQ(f.ProgramState(), 0);
    EXPECT_TRUE(RegistryStore::instance().valueNames(1, kKey).isEmpty()) << "mode 0 writes nothing";

    // Each device mode keeps its own file name, saved flag and program state. Switching to mode 2
    // shows its empty set, and switching back restores mode 1's values.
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
    // The file names are also stored per mode under Kyr-Data and Ixo-Data, the names
    // GetRegSettings reads.
    EXPECT_EQ(user(QStringLiteral("Kyr-Data")), QStringLiteral("/x/kyr.xml"));
    EXPECT_EQ(user(QStringLiteral("Ixo-Data")), QStringLiteral("/x/ixo.xml"));
}
} // namespace

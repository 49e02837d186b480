#include "platform/registry.h"
#include "testsupport/fullfilesystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        reg.setFiles(dir.filePath("cr.ini"), dir.filePath("cu.ini"), dir.filePath("lm.ini"));
    }
    QTemporaryDir dir;
    RegistryStore reg;
};
} // namespace

TEST_F(RegistryTest, StringAndDWordValuesKeepTheirType)
{
    const QString key = QStringLiteral("Software\\Kestavo\\Kestavo");
    EXPECT_FALSE(reg.writeString(1, key, "Language", "1033")) << "a key must exist before a value is written";
    ASSERT_TRUE(reg.createKey(1, key));
    EXPECT_TRUE(reg.keyExists(1, "Software\\Kestavo"));
    ASSERT_TRUE(reg.writeString(1, key, "Language", "1033"));
    ASSERT_TRUE(reg.writeDWord(1, key, "Count", 0xFFFFFFFFu));
    ASSERT_TRUE(reg.writeString(1, key, "Odd", "d:5 looks like a number"));

    auto lang = reg.readValue(1, key, "language");  // names are case-insensitive
    ASSERT_TRUE(lang);
    EXPECT_EQ(lang->type, RegValue::String);
    EXPECT_EQ(lang->text, "1033");
    auto count = reg.readValue(1, key, "Count");
    ASSERT_TRUE(count);
    EXPECT_EQ(count->type, RegValue::DWord);
    EXPECT_EQ(count->dword, 0xFFFFFFFFu);
    auto odd = reg.readValue(1, key, "Odd");
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->type, RegValue::String);
    EXPECT_EQ(odd->text, "d:5 looks like a number");
    EXPECT_FALSE(reg.readValue(1, key, "Missing"));
}

TEST_F(RegistryTest, ValuesSurviveAReopen)
{
    ASSERT_TRUE(reg.createKey(1, "Software\\A\\B"));
    ASSERT_TRUE(reg.createKey(1, "Software\\Empty"));
    ASSERT_TRUE(reg.writeString(1, "Software\\A\\B", "Path", "C:\\x y\\z.xml"));
    reg.sync();
    RegistryStore again;
    again.setFiles(dir.filePath("cr.ini"), dir.filePath("cu.ini"), dir.filePath("lm.ini"));
    EXPECT_EQ(again.readValue(1, "Software\\A\\B", "Path")->text, "C:\\x y\\z.xml");
    EXPECT_TRUE(again.keyExists(1, "Software\\Empty"));
    EXPECT_FALSE(again.keyExists(1, "Software\\Other"));
    EXPECT_FALSE(again.keyExists(0, "Software\\A")) << "hives are separate";
}

TEST_F(RegistryTest, LocalMachineIsReadOnlyAndInvalidHivesFail)
{
    QFile f(dir.filePath("lm.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[software]\nkestavo\\v_version=s:1.0\nkestavo\\v_model=d:2\n");
    f.close();
    EXPECT_EQ(reg.readValue(2, "Software\\Kestavo", "Version")->text, "1.0");
    EXPECT_EQ(reg.readValue(2, "Software\\Kestavo", "MODEL")->dword, 2u);
    EXPECT_FALSE(reg.createKey(2, "Software\\Kestavo\\New"));
    EXPECT_FALSE(reg.writeString(2, "Software\\Kestavo", "Version", "2.0"));
    EXPECT_FALSE(reg.createKey(3, "Software"));
    EXPECT_FALSE(reg.readValue(-1, "Software", "x"));
}

TEST_F(RegistryTest, DeleteValueAndKey)
{
    ASSERT_TRUE(reg.createKey(1, "Software\\K\\LogEvents"));
    ASSERT_TRUE(reg.writeString(1, "Software\\K\\LogEvents", "Sep", ";"));
    EXPECT_EQ(reg.valueNames(1, "Software\\K\\LogEvents"), QStringList{"sep"});
    EXPECT_EQ(reg.subKeys(1, "Software\\K"), QStringList{"logevents"});
    EXPECT_TRUE(reg.deleteValue(1, "Software\\K\\LogEvents", "Sep"));
    EXPECT_FALSE(reg.readValue(1, "Software\\K\\LogEvents", "Sep"));
    EXPECT_TRUE(reg.deleteKey(1, "Software\\K"));
    EXPECT_FALSE(reg.keyExists(1, "Software\\K\\LogEvents"));
}

namespace {
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Files the INI reader cannot parse in full. Each holds one good value besides the fault.
struct BadFile {
    const char* name;
    QByteArray bytes;
};
const BadFile kBadFiles[] = {
    {"line without =", "[software]\nkestavo\\v_language=s:1031\nthis line has no equals sign\n"},
    {"unterminated section", "[software\nkestavo\\v_language=s:1031\n"},
    {"NUL byte", QByteArray("[software]\nkestavo\\v_language=s:1031\n") + QByteArray(1, '\0') + "\n"},
    {"binary garbage", QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\xff\xfe", 20)},
};
const QString kKey = QStringLiteral("Software\\Kestavo");
} // namespace

TEST_F(RegistryTest, WritesToAFileWithAnUnparseableLineAreJudgedByTheirOwnResult)
{
    for (const BadFile& bad : kBadFiles) {
        SCOPED_TRACE(bad.name);
        writeFile(dir.filePath("cu.ini"), bad.bytes);
        RegistryStore store;
        store.setFiles(dir.filePath("cr.ini"), dir.filePath("cu.ini"), dir.filePath("lm.ini"));
        EXPECT_EQ(store.checkFile(1), RegistryStore::FileCheck::Unparseable);
        // Every write reaches the file and says so, the first and the later ones.
        ASSERT_TRUE(store.createKey(1, kKey));
        for (const char* value : {"1033", "1031", "1033"})
            EXPECT_TRUE(store.writeString(1, kKey, "Language", QString::fromLatin1(value))) << value;
        EXPECT_TRUE(store.writeDWord(1, kKey, "Count", 3));
        RegistryStore reader;
        reader.setFiles(dir.filePath("cr.ini"), dir.filePath("cu.ini"), dir.filePath("lm.ini"));
        EXPECT_EQ(reader.readValue(1, kKey, "Language")->text, "1033");
        EXPECT_EQ(reader.readValue(1, kKey, "Count")->dword, 3u);
    }
}

TEST_F(RegistryTest, UnparseableFileIsMovedAsideWhole)
{
    const QString file = dir.filePath("cu.ini");
    for (const BadFile& bad : kBadFiles) {
        SCOPED_TRACE(bad.name);
        writeFile(file, bad.bytes);
        RegistryStore store;
        store.setFiles(dir.filePath("cr.ini"), file, dir.filePath("lm.ini"));
        store.readValue(1, kKey, "Language");  // the hive was read before the check
        ASSERT_EQ(store.checkFile(1), RegistryStore::FileCheck::Unparseable);

        const QString moved = store.moveFileAside(1, "2026-12-13T2150");
        ASSERT_FALSE(moved.isEmpty());
        EXPECT_EQ(readFile(moved), bad.bytes) << "kept byte for byte";
        EXPECT_FALSE(QFileInfo::exists(file));
        EXPECT_EQ(store.checkFile(1), RegistryStore::FileCheck::Readable);
        EXPECT_FALSE(store.readValue(1, kKey, "Language")) << "the hive starts from nothing";
        ASSERT_TRUE(store.createKey(1, kKey));
        ASSERT_TRUE(store.writeString(1, kKey, "Language", "1033"));
        EXPECT_EQ(readFile(moved), bad.bytes) << "the new settings go to a new file";
    }
    // Four files moved aside in the same minute: each has its own name.
    QStringList names = QDir(dir.path()).entryList({"cu.ini.broken-*"}, QDir::Files, QDir::Name);
    EXPECT_EQ(names, (QStringList{"cu.ini.broken-2026-12-13T2150", "cu.ini.broken-2026-12-13T2150-2",
                                  "cu.ini.broken-2026-12-13T2150-3", "cu.ini.broken-2026-12-13T2150-4"}));

    // Good, missing and read-only hives are not moved.
    RegistryStore store;
    store.setFiles(dir.filePath("cr.ini"), file, dir.filePath("lm.ini"));
    EXPECT_EQ(store.checkFile(1), RegistryStore::FileCheck::Readable);  // written above
    EXPECT_EQ(store.checkFile(0), RegistryStore::FileCheck::Readable);  // missing
    writeFile(dir.filePath("lm.ini"), kBadFiles[0].bytes);
    EXPECT_TRUE(store.moveFileAside(2, "x").isEmpty());
    EXPECT_TRUE(store.moveFileAside(0, "x").isEmpty());
}

TEST_F(RegistryTest, UnwritableFileFailsEachWriteUntilItCanBeWrittenAgain)
{
    // A folder where the file should be: no write can replace it, not even as root.
    const QString file = dir.filePath("cu.ini");
    ASSERT_TRUE(QDir().mkpath(file));
    RegistryStore store;
    store.setFiles(dir.filePath("cr.ini"), file, dir.filePath("lm.ini"));
    EXPECT_EQ(store.checkFile(1), RegistryStore::FileCheck::Unreadable);
    EXPECT_TRUE(store.moveFileAside(1, "x").isEmpty()) << "an unreadable file is not moved";

    EXPECT_FALSE(store.createKey(1, kKey));
    for (const char* value : {"1033", "1031"})
        EXPECT_FALSE(store.writeString(1, kKey, "Language", QString::fromLatin1(value))) << value;
    EXPECT_EQ(store.readValue(1, kKey, "Language")->text, "1031") << "the value holds for this run";

    // Once the file can be written again, the next write succeeds and says so.
    ASSERT_TRUE(QDir(file).removeRecursively());
    EXPECT_TRUE(store.writeString(1, kKey, "Language", "1036"));
    RegistryStore reader;
    reader.setFiles(dir.filePath("cr.ini"), file, dir.filePath("lm.ini"));
    EXPECT_EQ(reader.readValue(1, kKey, "Language")->text, "1036");
    EXPECT_TRUE(store.writeString(1, kKey, "Language", "1033"));
}

// The settings file holds the password's derivation: it is made for its owner alone, an existing
// file loses what others could read, and a stricter mode stays.
TEST_F(RegistryTest, SettingsFileIsForItsOwnerAlone)
{
    const mode_t mask = ::umask(022);
    const auto modeOf = [](const QString& p) {
        struct stat st {};
        return ::stat(QFile::encodeName(p).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(0);
    };
    struct Case {
        const char* what;
        int existingMode;  // -1: a new file
        mode_t expected;
    };
    const Case cases[] = {{"new file", -1, 0600}, {"readable file", 0644, 0600}, {"stricter file", 0200, 0200}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = dir.filePath(QStringLiteral("user%1.ini").arg(++n));
        if (c.existingMode >= 0) {
            writeFile(file, "[software]\nkestavo\\v_language=s:1031\n");
            ::chmod(QFile::encodeName(file).constData(), mode_t(c.existingMode));
        }
        RegistryStore store;
        store.setFiles(dir.filePath("cr.ini"), file, dir.filePath("lm.ini"));
        ASSERT_TRUE(store.createKey(1, kKey));
        EXPECT_TRUE(store.writeString(1, kKey, "Language", "1033"));
        EXPECT_EQ(modeOf(file), c.expected);
    }
    ::umask(mask);
}

// A full disk: the settings file stays byte for byte, nothing is left beside it, the write says
// it failed and why; the value holds for the run and reaches the file once there is room.
TEST_F(RegistryTest, FullDiskKeepsTheSettingsFile)
{
    testsupport::FullFileSystem fs;
    if (!fs.skipReason().isEmpty())
        GTEST_SKIP() << fs.skipReason().toStdString();
    ASSERT_TRUE(reg.createKey(1, kKey));
    ASSERT_TRUE(reg.writeString(1, kKey, "Language", "1031"));
    const QByteArray old = readFile(dir.filePath("cu.ini"));
    const QString file = fs.put(QStringLiteral("user.ini"), old);
    RegistryStore store;
    store.setFiles(fs.path(QStringLiteral("classes.ini")), file, dir.filePath("lm.ini"));
    fs.fill();
    EXPECT_FALSE(store.writeString(1, kKey, "Language", "1033"));
    EXPECT_EQ(store.lastWriteError(), ENOSPC);
    EXPECT_FALSE(store.deleteValue(1, kKey, "Language"));
    EXPECT_EQ(fs.bytes(file), old);
    EXPECT_EQ(fs.entries(), (QStringList{QStringLiteral("filler"), QStringLiteral("user.ini")}));
    EXPECT_FALSE(store.readValue(1, kKey, "Language")) << "the deletion holds for this run";

    QFile::remove(fs.path(QStringLiteral("filler")));
    store.sync();
    EXPECT_EQ(store.lastWriteError(), 0);
    RegistryStore reader;
    reader.setFiles(fs.path(QStringLiteral("classes.ini")), file, dir.filePath("lm.ini"));
    EXPECT_TRUE(reader.keyExists(1, kKey));
    EXPECT_FALSE(reader.readValue(1, kKey, "Language"));
}

// Each start writes the language it selects; a write that changes nothing leaves the file as it
// is, unless the file is not yet as a write leaves it (readable by others) or an earlier write of
// this run did not reach it.
TEST_F(RegistryTest, AWriteThatChangesNothingLeavesTheFileAlone)
{
    const QString file = dir.filePath("cu.ini");
    const auto inode = [&file] {
        struct stat st {};
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    ASSERT_TRUE(reg.createKey(1, kKey));
    ASSERT_TRUE(reg.writeString(1, kKey, "Language", "1031"));
    ino_t before = inode();
    ASSERT_NE(before, ino_t(0));

    EXPECT_TRUE(reg.writeString(1, kKey, "Language", "1031"));
    EXPECT_EQ(inode(), before) << "the same value again";

    EXPECT_TRUE(reg.writeString(1, kKey, "Language", "1033"));
    EXPECT_NE(inode(), before) << "a new value";
    before = inode();

    ::chmod(QFile::encodeName(file).constData(), 0644);
    EXPECT_TRUE(reg.writeString(1, kKey, "Language", "1033"));
    EXPECT_NE(inode(), before) << "a file others can read is written anew, for its owner alone";
    EXPECT_EQ(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());
    before = inode();

    // A write that did not reach the file: the same value later still goes to the file.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file));
    EXPECT_FALSE(reg.writeString(1, kKey, "Language", "1036"));
    ASSERT_TRUE(QDir(file).removeRecursively());
    EXPECT_TRUE(reg.writeString(1, kKey, "Language", "1036"));
    RegistryStore reader;
    reader.setFiles(dir.filePath("cr.ini"), file, dir.filePath("lm.ini"));
    EXPECT_EQ(reader.readValue(1, kKey, "Language")->text, "1036");

    // A file removed behind the program's back is written again.
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_TRUE(reg.writeString(1, kKey, "Language", "1036"));
    EXPECT_TRUE(QFileInfo(file).isFile());
}

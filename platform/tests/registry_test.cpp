#include "platform/registry.h"
#include "platform/tests/rawentries.h"
#include "platform/userhome.h"
#include "testsupport/boundedchild.h"
#include "testsupport/eventloop.h"
#include "testsupport/fullfilesystem.h"
#include "testsupport/scopedenv.h"

#include <QDir>
#include <QMap>
#include <functional>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <iostream>
#include <cstring>
#include <dirent.h>
#include <pwd.h>
#include <unistd.h>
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
        for (const char* value : {"1033", "1031", "1033"}) {
            EXPECT_TRUE(store.writeString(1, kKey, "Language", QString::fromLatin1(value))) << value;
            EXPECT_TRUE(store.sync()) << value;
        }
        EXPECT_TRUE(store.writeDWord(1, kKey, "Count", 3));
        EXPECT_TRUE(store.sync());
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
        ASSERT_TRUE(store.sync());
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

    // Each change holds for this run; each flush tries the file and says that it failed.
    int failures = 0;
    store.setWriteFailureHandler([&failures](int hive) { failures += hive == 1; });
    EXPECT_TRUE(store.createKey(1, kKey));
    for (const char* value : {"1033", "1031"}) {
        EXPECT_TRUE(store.writeString(1, kKey, "Language", QString::fromLatin1(value))) << value;
        EXPECT_FALSE(store.sync()) << value;
        EXPECT_NE(store.lastWriteError(), 0) << value;
    }
    EXPECT_EQ(failures, 2);
    EXPECT_EQ(store.readValue(1, kKey, "Language")->text, "1031") << "the value holds for this run";

    // Once the file can be written again, the next flush succeeds and says so.
    ASSERT_TRUE(QDir(file).removeRecursively());
    EXPECT_TRUE(store.writeString(1, kKey, "Language", "1036"));
    EXPECT_TRUE(store.sync());
    EXPECT_EQ(store.lastWriteError(), 0);
    RegistryStore reader;
    reader.setFiles(dir.filePath("cr.ini"), file, dir.filePath("lm.ini"));
    EXPECT_EQ(reader.readValue(1, kKey, "Language")->text, "1036");
    EXPECT_TRUE(store.writeString(1, kKey, "Language", "1033"));
    EXPECT_TRUE(store.sync());
    EXPECT_EQ(failures, 2);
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
        EXPECT_TRUE(store.sync());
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
    ASSERT_TRUE(reg.sync());
    const QByteArray old = readFile(dir.filePath("cu.ini"));
    const QString file = fs.put(QStringLiteral("user.ini"), old);
    RegistryStore store;
    store.setFiles(fs.path(QStringLiteral("classes.ini")), file, dir.filePath("lm.ini"));
    fs.fill();
    EXPECT_TRUE(store.writeString(1, kKey, "Language", "1033"));
    EXPECT_FALSE(store.sync());
    EXPECT_EQ(store.lastWriteError(), ENOSPC);
    EXPECT_TRUE(store.deleteValue(1, kKey, "Language"));
    EXPECT_FALSE(store.sync());
    EXPECT_EQ(fs.bytes(file), old);
    EXPECT_EQ(fs.entries(), (QStringList{QStringLiteral("filler"), QStringLiteral("user.ini")}));
    EXPECT_FALSE(store.readValue(1, kKey, "Language")) << "the deletion holds for this run";

    QFile::remove(fs.path(QStringLiteral("filler")));
    EXPECT_TRUE(store.sync());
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
    // A write and the flush point that takes it to the file.
    const auto write = [this](const char* value) { return reg.writeString(1, kKey, "Language", value) && reg.sync(); };
    ASSERT_TRUE(reg.createKey(1, kKey));
    ASSERT_TRUE(write("1031"));
    ino_t before = inode();
    ASSERT_NE(before, ino_t(0));

    EXPECT_TRUE(write("1031"));
    EXPECT_EQ(inode(), before) << "the same value again";

    EXPECT_TRUE(write("1033"));
    EXPECT_NE(inode(), before) << "a new value";
    before = inode();

    ::chmod(QFile::encodeName(file).constData(), 0644);
    EXPECT_TRUE(write("1033"));
    EXPECT_NE(inode(), before) << "a file others can read is written anew, for its owner alone";
    EXPECT_EQ(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());
    before = inode();

    // A write that did not reach the file: the same value later still goes to the file.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file));
    EXPECT_FALSE(write("1036"));
    ASSERT_TRUE(QDir(file).removeRecursively());
    EXPECT_TRUE(write("1036"));
    RegistryStore reader;
    reader.setFiles(dir.filePath("cr.ini"), file, dir.filePath("lm.ini"));
    EXPECT_EQ(reader.readValue(1, kKey, "Language")->text, "1036");

    // A file removed behind the program's back is written again.
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_TRUE(write("1036"));
    EXPECT_TRUE(QFileInfo(file).isFile());
}

using testsupport::ScopedEnv;

// The settings are read where they are: a full, read-only or missing temporary folder (or a file
// in its place) changes nothing, and nothing is written there.
TEST_F(RegistryTest, SettingsAreReadWhateverTheTemporaryFolder)
{
    ASSERT_TRUE(reg.createKey(1, kKey));
    ASSERT_TRUE(reg.writeString(1, kKey, "Language", "1031"));
    ASSERT_TRUE(reg.sync());
    writeFile(dir.filePath("lm.ini"), "[software]\nkestavo\\v_demo=s:false\n");
    writeFile(dir.filePath("not-a-folder"), "x");

    testsupport::FullFileSystem full;
    testsupport::FullFileSystem readOnly;
    struct Case {
        const char* what;
        QString tmp;
    };
    QList<Case> cases = {{"a file in the temporary folder's place", dir.filePath("not-a-folder")},
                         {"no such folder", dir.filePath("gone/tmp")}};
    if (full.skipReason().isEmpty()) {
        full.fill();
        cases.append({"a full temporary folder", full.path(QString())});
    } else {
        std::cout << "[ SKIPPED  ] full temporary folder: " << full.skipReason().toStdString() << std::endl;
    }
    if (readOnly.makeReadOnly())
        cases.append({"a read-only temporary folder", readOnly.path(QString())});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScopedEnv tmp("TMPDIR", QFile::encodeName(c.tmp));
        RegistryStore store;
        store.setFiles(dir.filePath("cr.ini"), dir.filePath("cu.ini"), dir.filePath("lm.ini"));
        EXPECT_EQ(store.checkFile(1), RegistryStore::FileCheck::Readable);
        const auto language = store.readValue(1, kKey, "Language");
        ASSERT_TRUE(language);
        EXPECT_EQ(language->text, "1031");
        const auto demo = store.readValue(2, "Software\\Kestavo", "Demo");
        ASSERT_TRUE(demo);
        EXPECT_EQ(demo->text, "false");
        EXPECT_FALSE(store.readRefusal(1));
        EXPECT_TRUE(store.writeString(1, kKey, "Language", "1033"));
        EXPECT_TRUE(store.sync());
        EXPECT_TRUE(store.writeString(1, kKey, "Language", "1031"));
        EXPECT_TRUE(store.sync());
    }
    if (full.skipReason().isEmpty()) {
        EXPECT_EQ(full.entries(), QStringList{QStringLiteral("filler")});
    }
}

// Values a settings file written by hand or by another INI writer holds (quotes, commas, spaces,
// escapes, characters beyond ASCII, lists, a leading "@") read as that writer meant them and come
// through every later write unchanged.
TEST_F(RegistryTest, ValuesOfAnyFormKeepTheirFormAcrossWrites)
{
    const QList<std::pair<QString, QVariant>> values = {
        {"software/kestavo/v_plain", QStringLiteral("s:1031")},
        {"software/kestavo/v_spaces", QStringLiteral("s:  two  spaces ")},
        {"software/kestavo/v_quotes", QStringLiteral("s:\"quoted\" \\ back")},
        {"software/kestavo/v_separators", QStringLiteral("s:a,b;c=d")},
        {"software/kestavo/v_controls", QStringLiteral("s:tab\there\nline\x01\x7f")},
        {"software/kestavo/v_umlauts", QStringLiteral("s:Schütz Größe \u20ac \U0001F600")},
        {"software/kestavo/v_at", QStringLiteral("@at the start")},
        {"software/kestavo/v_empty", QString()},
        {"software/kestavo/ports/v_com9", QStringLiteral("s:/dev/ttyCH341USB0")},
        {"software/kestavo/v_list", QStringList{QStringLiteral("a"), QStringLiteral("b c")}},
        {"General/v_x", QStringLiteral("s:in a section named General")},
        {"toplevel", QStringLiteral("s:top")},
        {"software/kestavo/odd key %&", QStringLiteral("s:odd")},
        {"software/kestavo/\u00e4\u4e2d", QStringLiteral("s:wide key")},
    };
    {
        QSettings writer(dir.filePath("cu.ini"), QSettings::IniFormat);
        for (const auto& [key, value] : values)
            writer.setValue(key, value);
    }
    RegistryStore store;
    store.setFiles(dir.filePath("cr.ini"), dir.filePath("cu.ini"), dir.filePath("lm.ini"));
    EXPECT_EQ(store.readValue(1, kKey, "Spaces")->text, QStringLiteral("  two  spaces "));
    EXPECT_EQ(store.readValue(1, kKey, "Umlauts")->text, QStringLiteral("Schütz Größe \u20ac \U0001F600"));
    EXPECT_EQ(store.readValue(1, "Software\\Kestavo\\Ports", "COM9")->text, QStringLiteral("/dev/ttyCH341USB0"));
    ASSERT_TRUE(store.createKey(1, kKey));
    ASSERT_TRUE(store.writeString(1, kKey, "Language", "1033"));
    ASSERT_TRUE(store.deleteValue(1, kKey, "Plain"));
    ASSERT_TRUE(store.sync());
    QSettings reader(dir.filePath("cu.ini"), QSettings::IniFormat);
    EXPECT_EQ(reader.status(), QSettings::NoError);
    for (const auto& [key, value] : values) {
        SCOPED_TRACE(key.toStdString());
        if (key.endsWith(QLatin1String("v_plain")))
            EXPECT_FALSE(reader.contains(key));
        else
            EXPECT_EQ(reader.value(key), value);
    }
    EXPECT_EQ(reader.value("software/kestavo/v_language"), QStringLiteral("s:1033"));
}

namespace {
// HOME (and XDG_CONFIG_HOME) for a scope; set is false to unset HOME.
class ScopedHome {
public:
    ScopedHome(const QByteArray& home, bool set = true)
        : m_home("HOME", QByteArray()), m_config("XDG_CONFIG_HOME", QByteArray())
    {
        qunsetenv("XDG_CONFIG_HOME");
        if (set)
            qputenv("HOME", home);
        else
            qunsetenv("HOME");
    }

private:
    ScopedEnv m_home;
    ScopedEnv m_config;
};

QByteArray passwdHome()
{
    const struct passwd* pw = ::getpwuid(::geteuid());
    return pw && pw->pw_dir ? QByteArray(pw->pw_dir) : QByteArray();
}
} // namespace

// The settings live below the user's own home folder, named as the system names it: an unset HOME
// is the user database's home (never "/"), a home whose name is no UTF-8 text gets no settings
// file (never a new folder beside it, under a name read wrongly), and a home that cannot be
// written is said to be read-only, not missing.
TEST_F(RegistryTest, SettingsGoBelowTheUsersOwnHomeOrNowhere)
{
    {
        SCOPED_TRACE("HOME unset");
        const ScopedHome home(QByteArray(), false);
        const QByteArray database = passwdHome();
        if (database.isEmpty() || database == "/") {
            std::cout << "[ SKIPPED  ] the user database names no home for this user" << std::endl;
        } else {
            EXPECT_EQ(userhome::settle(), userhome::Problem::None);
            EXPECT_EQ(qgetenv("HOME"), database);
            RegistryStore store;
            EXPECT_TRUE(QFile::encodeName(store.file(1)).startsWith(database + '/')) << store.file(1).toStdString();
        }
    }
    {
        SCOPED_TRACE("HOME not text");
        const QByteArray parent = QFile::encodeName(dir.filePath("homes"));
        const QByteArray raw = parent + "/j\xF6rg";
        const auto removeHomes = qScopeGuard([&parent] { platformtest::removeTree(parent); });
        ASSERT_EQ(::mkdir(parent.constData(), 0700), 0);
        ASSERT_EQ(::mkdir(raw.constData(), 0700), 0);
        const ScopedHome home(raw);
        EXPECT_EQ(userhome::settle(), userhome::Problem::NotText);
        EXPECT_EQ(userhome::shownHome(), QFile::decodeName(parent) + QStringLiteral("/j\\xf6rg"));
        RegistryStore store;
        EXPECT_TRUE(store.file(1).isEmpty());
        EXPECT_FALSE(store.createKey(1, kKey));
        EXPECT_EQ(store.lastWriteError(), EILSEQ);
        EXPECT_EQ(platformtest::rawEntryCount(parent), 1) << "no folder beside the home";
        EXPECT_EQ(platformtest::rawEntryCount(raw), 0);
    }
    {
        SCOPED_TRACE("read-only HOME");
        testsupport::FullFileSystem fs;
        if (!fs.makeReadOnly()) {
            std::cout << "[ SKIPPED  ] read-only home: " << fs.skipReason().toStdString() << std::endl;
        } else {
            const ScopedHome home(QFile::encodeName(fs.path(QString())));
            RegistryStore store;
            EXPECT_TRUE(store.createKey(1, kKey)) << "held for the run";
            EXPECT_FALSE(store.sync());
            EXPECT_EQ(store.lastWriteError(), EROFS);
        }
    }
}

namespace {
// A settings file as the store writes it, of short values of key "S": "[s]", the key's marker,
// then "v_k<number>=s:<value>" in the store's order. values[i] is the value of value i; a value
// that is null is left out.
QByteArray shortKeysFile(const QList<QByteArray>& values)
{
    QByteArray out = "[s]\n.key=\n";
    for (qsizetype i = 0; i < values.size(); ++i)
        if (!values[i].isNull())
            out += "v_k" + QByteArray::number(i).rightJustified(5, '0') + "=s:" + values[i] + '\n';
    return out;
}
} // namespace

// With the largest settings file the reader takes (80,000 short values), a batch of writes (what
// closing the window writes) is held until the event loop turns and then reaches the file in one
// write: until then the file on disk is the old one, whole; after it, the new one, byte for byte
// as the store writes it, with every other line as it was. A run killed between two flushes
// leaves the file of the first.
TEST_F(RegistryTest, ABatchOfWritesToTheLargestFileReachesItWholeInOneWrite)
{
    const QString file = dir.filePath("cu.ini");
    const qsizetype lineBytes = shortKeysFile({QByteArray("v")}).size() - shortKeysFile({}).size();
    QList<QByteArray> values((RegistryStore::MaxFileBytes - shortKeysFile({}).size()) / lineBytes, QByteArray("v"));
    const QByteArray before = shortKeysFile(values);
    ASSERT_LE(before.size(), RegistryStore::MaxFileBytes);
    ASSERT_GT(before.size(), RegistryStore::MaxFileBytes - lineBytes);
    writeFile(file, before);
    const QString key = QStringLiteral("S");
    const auto name = [](qsizetype i) { return QStringLiteral("K%1").arg(i, 5, 10, QLatin1Char('0')); };

    RegistryStore store;
    store.setFiles(dir.filePath("cr.ini"), file, dir.filePath("lm.ini"));
    ASSERT_EQ(store.valueNames(1, key).size(), values.size());
    QList<QByteArray> after = values;
    for (qsizetype i = 0; i < 70; ++i) {
        const qsizetype at = i * (values.size() / 70);
        const char value = char('a' + i % 26);
        ASSERT_TRUE(store.writeString(1, key, name(at), QString(QLatin1Char(value))));
        after[at] = QByteArray(1, value);
    }
    ASSERT_TRUE(store.deleteValue(1, key, name(values.size() - 1)));
    after.last() = QByteArray();
    EXPECT_EQ(readFile(file), before) << "the batch waits for the event loop; the old file stays whole";

    ASSERT_TRUE(testsupport::waitUntil([&] { return readFile(file) != before; }));
    EXPECT_EQ(readFile(file), shortKeysFile(after));
    EXPECT_EQ(store.lastWriteError(), 0);
    {
        RegistryStore reader;
        reader.setFiles(dir.filePath("cr.ini"), file, dir.filePath("lm.ini"));
        EXPECT_EQ(reader.valueNames(1, key).size(), values.size() - 1);
        EXPECT_EQ(reader.readValue(1, key, name(0))->text, QStringLiteral("a"));
        EXPECT_EQ(reader.readValue(1, key, name(1))->text, QStringLiteral("v"));
    }

    // A write that would take the file past what the reader takes never reaches it: the next
    // start would have to set the whole file aside.
    const QByteArray whole = readFile(file);
    ASSERT_TRUE(store.writeString(1, key, name(3), QString(4 * lineBytes, QLatin1Char('x'))));
    EXPECT_FALSE(store.sync());
    EXPECT_EQ(store.lastWriteError(), EFBIG);
    EXPECT_EQ(readFile(file), whole);
    ASSERT_TRUE(store.writeString(1, key, name(3), QStringLiteral("v")));
    EXPECT_TRUE(store.sync());

    // Killed between two flushes: the file holds the first one's values, whole.
    const testsupport::ChildEnd end = testsupport::RunBoundedChild(256, 120, [&] {
        RegistryStore child;
        child.setFiles(dir.filePath("cr.ini"), file, dir.filePath("lm.ini"));
        if (!child.writeString(1, key, name(1), QStringLiteral("flushed")) || !child.sync())
            return 1;
        child.writeString(1, key, name(2), QStringLiteral("held"));
        ::raise(SIGKILL);
        return 2;
    });
    EXPECT_EQ(end.signal, SIGKILL);
    after[1] = "flushed";
    EXPECT_EQ(readFile(file), shortKeysFile(after));
}

namespace {
// What a fresh store reads of the user's file: every key's values by name.
QMap<QString, QString> valuesInFile(const QString& dirPath, const QStringList& keyPaths)
{
    RegistryStore reader;
    reader.setFiles(dirPath + "/cr.ini", dirPath + "/cu.ini", dirPath + "/lm.ini");
    QMap<QString, QString> out;
    for (const QString& keyPath : keyPaths)
        for (const QString& name : reader.valueNames(1, keyPath))
            out.insert(keyPath + "|" + name, reader.readValue(1, keyPath, name)->text);
    return out;
}
} // namespace

// The file holds after every flush exactly what the store holds, whatever was changed where: a
// value changed, added, removed in a section followed by others and in the last one, a new
// section, values that must be escaped, the section named General, a key removed with its
// subkeys, the same value changed twice before a flush.
TEST_F(RegistryTest, EveryFlushLeavesTheFileAsTheStoreHoldsIt)
{
    const QStringList keyPaths = {"A", "B\\Sub", "B\\Sub\\Deep", "General", "Z", "New"};
    writeFile(dir.filePath("cu.ini"), "[a]\n.key=\nv_1=s:one\nv_2=s:two\n\n[b]\nsub\\.key=\nsub\\v_1=s:x\n"
                                      "sub\\deep\\.key=\nsub\\deep\\v_1=s:y\n\n[%general]\n.key=\nv_1=s:g\n\n"
                                      "[z]\n.key=\nv_1=s:last\n");
    QMap<QString, QString> expected = valuesInFile(dir.path(), keyPaths);
    ASSERT_EQ(expected.size(), 6);
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const auto set = [&](const QString& keyPath, const QString& name, const QString& value) {
        ASSERT_TRUE(reg.createKey(1, keyPath));
        ASSERT_TRUE(reg.writeString(1, keyPath, name, value));
        expected.insert(keyPath + "|" + name.toLower(), value);
    };
    const auto remove = [&](const QString& keyPath, const QString& name) {
        ASSERT_TRUE(reg.deleteValue(1, keyPath, name));
        expected.remove(keyPath + "|" + name.toLower());
    };
    const Step steps[] = {
        {"change in a section followed by others", [&] { set("A", "1", "uno"); }},
        {"add to a section followed by others", [&] { set("A", "3", "three"); }},
        {"change and add in the last section", [&] { set("Z", "1", "end"); set("Z", "2", "more"); }},
        {"a new section", [&] { set("New", "1", "fresh"); }},
        {"escapes", [&] { set("A", "2", " a;b,c=d \"q\" \\ \t\u00e4 "); set("B\\Sub", "odd name", "@x"); }},
        {"the section named General", [&] { set("General", "1", "G"); set("General", "2", "G2"); }},
        {"removed in the first and the last section", [&] { remove("A", "1"); remove("Z", "2"); }},
        {"changed twice before the flush", [&] { set("A", "3", "first"); set("A", "3", "second"); }},
        {"a key removed with its subkeys", [&] {
             ASSERT_TRUE(reg.deleteKey(1, "B\\Sub"));
             for (auto it = expected.begin(); it != expected.end();)
                 it = it.key().startsWith("B\\Sub") ? expected.erase(it) : std::next(it);
         }},
        {"added again where it was removed", [&] { set("A", "1", "back"); set("B\\Sub", "1", "back"); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        ASSERT_TRUE(reg.sync());
        EXPECT_EQ(valuesInFile(dir.path(), keyPaths), expected);
    }
}

// Another program (an editor, another tool) changes the settings file while the store holds it:
// the next write keeps what the other program changed, added or removed, except the values this
// run changed since it last read or wrote the file, which stay this run's.
TEST_F(RegistryTest, AnotherProgramsChangesToTheFileAreKept)
{
    const QString file = dir.filePath("cu.ini");
    writeFile(file, "[s]\n.key=\nv_a=s:1\nv_b=s:1\nv_both=s:1\nv_gone=s:1\n");
    ASSERT_TRUE(reg.writeString(1, "S", "A", "ours"));
    ASSERT_TRUE(reg.sync());
    // Changes held and not yet written when the other program writes count as this run's too.
    ASSERT_TRUE(reg.writeString(1, "S", "Held", "ours"));

    QByteArray edited = readFile(file);
    edited.replace("v_b=s:1", "v_b=s:theirs");
    edited.replace("v_both=s:1", "v_both=s:theirs");
    edited.replace("v_gone=s:1\n", "");
    edited += "v_new=s:theirs\n";
    writeFile(file, edited);

    ASSERT_TRUE(reg.writeString(1, "S", "Both", "ours"));
    ASSERT_TRUE(reg.writeString(1, "S", "Mine", "ours"));
    ASSERT_TRUE(reg.sync());
    const QMap<QString, QString> expected = {
        {"S|a", "ours"}, {"S|b", "theirs"}, {"S|both", "ours"}, {"S|held", "ours"},
        {"S|mine", "ours"}, {"S|new", "theirs"},
    };
    EXPECT_EQ(valuesInFile(dir.path(), {"S"}), expected);
    // The store itself reads what the file now holds.
    EXPECT_EQ(reg.readValue(1, "S", "B")->text, "theirs");
    EXPECT_FALSE(reg.readValue(1, "S", "Gone"));

    // A later write after the other program's second change keeps that one as well.
    writeFile(file, readFile(file).replace("v_a=s:ours", "v_a=s:theirs again"));
    ASSERT_TRUE(reg.writeString(1, "S", "Mine", "ours 2"));
    ASSERT_TRUE(reg.sync());
    EXPECT_EQ(valuesInFile(dir.path(), {"S"}).value("S|a"), "theirs again");
    EXPECT_EQ(valuesInFile(dir.path(), {"S"}).value("S|mine"), "ours 2");
}

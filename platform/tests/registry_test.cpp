#include "platform/registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

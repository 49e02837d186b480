// The copy of the sample workbook in the user's data folder.

#include "export/userworkbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(UserWorkbook, FirstUseCopiesTheSampleAndNeverReplacesTheUsersWorkbook)
{
    QTemporaryDir dir;
    const QString sample = dir.filePath("program/sample.xlsx");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("program")));
    write(sample, "sample bytes");
    ASSERT_TRUE(QFile::setPermissions(sample, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QString target = dir.filePath("data/Kestavo/sample.xlsx");

    // First use: the folder is made and the copy is the user's to write.
    QString error;
    ASSERT_TRUE(CopySampleWorkbook(sample, target, &error)) << error.toStdString();
    EXPECT_EQ(read(target), "sample bytes");
    EXPECT_TRUE(QFileInfo(target).permissions() & QFile::WriteOwner);

    // Later: the user's workbook stays as it is.
    write(target, "the user's exports");
    ASSERT_TRUE(CopySampleWorkbook(sample, target, &error));
    EXPECT_EQ(read(target), "the user's exports");
    EXPECT_EQ(read(sample), "sample bytes");

    // No sample: the reason, and no file left behind.
    const QString other = dir.filePath("data/Kestavo/other.xlsx");
    EXPECT_FALSE(CopySampleWorkbook(dir.filePath("program/missing.xlsx"), other, &error));
    EXPECT_TRUE(error.contains("missing.xlsx")) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(other));
    EXPECT_EQ(QDir(dir.filePath("data/Kestavo")).entryList(QDir::Files), QStringList{"sample.xlsx"});
}

// Saving and loading by device mode: what reaches the disk and what a failure leaves.

#include "app/project/projectfiles.h"
#include "projectfixture.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

class ProjectFilesTest : public ProjectTest {};

TEST_F(ProjectFilesTest, AnEmptyNameWritesNothing)
{
    EXPECT_FALSE(files.DatenSpeichern(QString()));
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(ProjectFilesTest, AWriterThatStopsNeverReplacesTheFile)
{
    fillThreePole();
    const QString p = writeUtf8(QStringLiteral("keep.xml"), "old");
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        messages.clear();
        frmMain().setDeviceMode(mode);
        ProjectFiles broken([&] {
            ProjectFiles::Objects o = objects();
            o.breaker.control = nullptr;  // the main control is missing
            o.ixo.ixo = nullptr;
            return o;
        });
        EXPECT_FALSE(broken.DatenSpeichern(p));
        EXPECT_EQ(bytes(p), QByteArray("old"));
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.messages()[0].title, mode == 1 ? QStringLiteral("DatenAusgeben") : QStringLiteral("IxoDatenAusgeben"));
    }
    // The Ixo writer stopping on a language index outside its list.
    messages.clear();
    fillIxo(0x50, true);
    ixo.newParam.LanguageID = 6;
    EXPECT_FALSE(files.DatenSpeichern(p));
    EXPECT_EQ(bytes(p), QByteArray("old"));
    EXPECT_EQ(messages.count(), 1);
}

TEST_F(ProjectFilesTest, AFileThatDoesNotParseIsReportedAndChangesNothing)
{
    fillThreePole();
    const DeviceDataType before = dl.DeviceData();
    const QString p = writeUtf8(QStringLiteral("broken.xml"), "<Kyr><Identifikation></Kyr>");
    EXPECT_FALSE(files.DatenLaden(p, false));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.messages()[0].text.endsWith(QStringLiteral("\r\n") + p));
    EXPECT_EQ(messages.messages()[0].style & vb::vbCritical, vb::vbCritical);
    EXPECT_EQ(dl.DeviceData(), before);
    // An Ixo project in breaker mode stops at the first node it needs.
    messages.clear();
    EXPECT_FALSE(files.DatenLaden(writeUtf8(QStringLiteral("ixo.xml"), "<Ixo devicelistversion=\"1\"/>"), false));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].text, QStringLiteral("Rahmen 206\r\nRahmen 218"));
    EXPECT_EQ(dl.DeviceData(), before);
}

// An Ixo project holds the device's password: a new file is for its owner alone, an existing
// one loses what others could read and keeps a stricter mode; a breaker project is an ordinary
// file.
TEST_F(ProjectFilesTest, IxoProjectsAreReadableByTheirOwnerOnly)
{
    fillThreePole();
    fillIxo(0x50, true);
    const mode_t mask = ::umask(022);
    const auto modeOf = [](const QString& p) {
        struct stat st {};
        return ::stat(QFile::encodeName(p).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(0);
    };
    struct Case {
        const char* what;
        int deviceMode;
        int existingMode;  // -1: a new file
        mode_t expected;
    };
    const Case cases[] = {
        {"new Ixo project", 2, -1, 0600},
        {"Ixo project over a readable file", 2, 0644, 0600},
        {"Ixo project over a stricter file", 2, 0200, 0200},
        {"new breaker project", 1, -1, 0644},
        {"breaker project keeps its file's mode", 1, 0640, 0640},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frmMain().setDeviceMode(c.deviceMode);
        const QString p = path(QStringLiteral("p%1.xml").arg(++n));
        if (c.existingMode >= 0) {
            writeUtf8(QFileInfo(p).fileName(), "old");
            ::chmod(QFile::encodeName(p).constData(), mode_t(c.existingMode));
        }
        EXPECT_TRUE(files.DatenSpeichern(p));
        EXPECT_EQ(modeOf(p), c.expected);
    }
    ::umask(mask);
    EXPECT_EQ(messages.count(), 0);
}

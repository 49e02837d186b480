// A named pipe where the program reads a file: every reader refuses it without opening it (opening
// it would wait for a writer for ever), and says so, naming the file. Each reader is reached the
// way the program reaches i

#include "dwfixture.h"

#include "app/frame/basregistry.h"
#include "app/project/printpage.h"
#include "app/project/projectfiles.h"
#include "device_db/kyrdevinfo.h"
#include "export/exportconfig.h"
#include "export/kyrexcelexp2.h"
#include "ixo/firmwareimage.h"
#include "main_control/marvent.h"
#include "platform/registry.h"
#include "platform/vb.h"
#include "testsupport/pipefile.h"
#include "texts/resourcetext.h"

#include <QDateTime>
#include <QDir>
#include <functional>

using namespace dwtest;

namespace {

// Each case loads its own device window through load(), and the loop below closes it before the
// next case.
class PipeReaders : public DeviceWindowTest {
protected:
    void SetUp() override
    {
        DeviceWindowTest::SetUp();
        // The refusals in words the test can look for.
        texts.set(QStringLiteral("Rahmen"), 10200, QStringLiteral("%1 is not a regular file."));
        texts.set(QStringLiteral("Rahmen"), 10204, QStringLiteral("This is not a regular file."));
        // The text keyed Filename 18 is set to the name the Ixo demo case places its pipe under,
        // in userdata.
        texts.set(QStringLiteral("Filename"), 18, QStringLiteral("IxoDemo.xml"));
        // The demo data pipes are created inside userdata, so the folder must exist first.
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("userdata"))));
    }

    // The frame's device mode and demo flag are set before load(), so the window opens in that
    // mode. Both data layers then get the same demo flag.
    frmDialog& loadIn(int mode, bool demoMode)
    {
        frmMain().setDeviceMode(mode);
        frmMain().setDemomode(demoMode);
        frmDialog& w = load();
        w.obDataLayer()->setDemoMode(demoMode);
        w.obDataLayerIxo()->setDemoMode(demoMode);
        return w;
    }
};

// Boxes and thrown errors alike: their texts.
QStringList textsOf(const testsupport::MessageRecorder& boxes)
{
    // Each recorded message's text, in the order recorded; the stylesheet case builds its list
    // from a thrown error instead.
    QStringList out;
    for (const auto& m : boxes.messages())
        out << m.text;
    return out;
}

} // namespace

TEST_F(PipeReaders, EveryReaderRefusesAPipeAndSaysSo)
{
    // reader names the case in the trace, pipe is where the pipe is made, and read reaches the
    // reader and returns the texts it showed.
    struct Case {
        const char* reader;
        QString pipe;  // where the pipe stands
        std::function<QStringList(const QString&)> read;
    };
    const QString project = dir.filePath(QStringLiteral("project.xml"));
    // Readers that find their file on their own ignore the path passed in: the demo data files sit
    // in userdata, the trend file is derived from the project, and the settings file comes from
    // the store.
    const Case cases[] = {
        {"breaker project", project,
         [this](const QString& file) {
             frmDialog& w = loadIn(1, false);
             ProjectFiles files([&w] { return DeviceWindowObjects(&w); });
             EXPECT_FALSE(files.DatenLaden(file, false));
             return textsOf(boxes);
         }},
        {"Ixo project", project,
         [this](const QString& file) {
             frmDialog& w = loadIn(2, false);
             ProjectFiles files([&w] { return DeviceWindowObjects(&w); });
             EXPECT_FALSE(files.DatenLaden(file, false));
             return textsOf(boxes);
         }},
        {"Ixo demo data file (upload)", dir.filePath(QStringLiteral("userdata/IxoDemo.xml")),
         [this](const QString&) {
             loadIn(2, true).Upload();
             return textsOf(boxes);
         }},
        {"breaker demo data file (connect)", dir.filePath(QStringLiteral("userdata/KyrDemo.xml")),
         [this](const QString&) {
             frmDialog& w = loadIn(1, true);
             w.Connect();
             const QStringList shown = textsOf(boxes);
             w.Disconnect();
             return shown;
         }},
        {"trend file", project + QStringLiteral("_trnd"),
         [this, project](const QString&) {
             // LoadTrend is given the project path; the pipe stands at that path with "_trnd"
             // appended.
             loadIn(1, false).mainControl()->LoadTrend(project);
             return textsOf(boxes);
         }},
        {"firmware file (update)", dir.filePath(QStringLiteral("ixo.hex")),
         [this](const QString& file) {
             frmDialog& w = loadIn(2, false);
             // The password prompt and the file dialog are answered in code, so the update reaches
             // the read of the chosen file. After the refusal the frame must not be left in
             // firmware-update state.
             w.passwordPrompt = [] { return true; };
             w.firmwareFileDialog = [file](const FileDialogSetup&) -> std::optional<QString> { return file; };
             w.Firmware_Update(FW_Update);
             EXPECT_FALSE(frmMain().bFW_Update());
             return textsOf(boxes);
         }},
        {"firmware file (image)", dir.filePath(QStringLiteral("ixo.hex")),
         [this](const QString& file) {
             ixo::FirmwareImage image;
             EXPECT_TRUE(image.ReadHexFile(file, &texts));
             return textsOf(boxes);
         }},
        {"export configuration", dir.filePath(QStringLiteral("export.xml")),
         [this](const QString& file) {
             KyrExcelExp2 control;
             control.obKyrResText = &texts;
             control.SetPath(file);
             return textsOf(boxes);
         }},
        {"settings file", dir.filePath(QStringLiteral("user.ini")),
         [this](const QString&) {
             // The store's user file is pointed at the pipe; setting it aside and reporting it
             // must refuse the pipe. A set-aside copy is removed after the case.
             RegistryStore::instance().setFiles(dir.filePath(QStringLiteral("classes.ini")),
                                                dir.filePath(QStringLiteral("user.ini")),
                                                dir.filePath(QStringLiteral("machine.ini")));
             ReportSetAsideSettings(SetAsideUnreadableSettings(QDateTime::fromSecsSinceEpoch(1700000000)));
             return textsOf(boxes);
         }},
        {"device database", dir.filePath(QStringLiteral("KyrDevInfo.xml")),
         [this](const QString& file) {
             KyrDevInfo devices;
             devices.LoadData(file);
             return textsOf(boxes);
         }},
        {"language file", dir.filePath(QStringLiteral("KyrResourceText.xml")),
         [this](const QString& file) {
             CResourceText language;
             language.LoadData(file);
             return textsOf(boxes);
         }},
        {"print stylesheet", dir.filePath(QStringLiteral("Kyr.xsl")),
         [](const QString& file) {
             // This reader reports by throwing a VbError; its description counts as the shown
             // text. With no throw, the empty list fails the checks below.
             try {
                 project::PrepareStylesheet(file, QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/KyrPrintDate.txt"),
                                            QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/KyrPrintNumber.txt"),
                                            QStringLiteral("1033"));
             } catch (const vb::VbError& e) {
                 return QStringList{e.description()};
             }
             return QStringList();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reader);
        // Cleared so each case is judged only by its own messages.
        boxes.clear();
        QStringList shown;
        {
            // A file an earlier case left at this path would stop the pipe from being created.
            QFile::remove(c.pipe);  // a file an earlier case left (the settings written)
            // The pipe exists only inside this block and is removed at its end; opened() counts
            // how often anything opened it.
            testsupport::PipeFile pipe(c.pipe);
            ASSERT_TRUE(pipe.error().isEmpty()) << pipe.error().toStdString();
            shown = c.read(c.pipe);
            EXPECT_EQ(pipe.opened(), 0) << "the pipe was opened";
        }
        // QDir::System makes the listing include system entries such as pipes, so a set-aside copy
        // is found whatever kind of file it is.
        for (const QString& old : QDir(dir.path()).entryList({QStringLiteral("user.ini.broken-*")}, QDir::System))
            QFile::remove(dir.filePath(old));
        const QString all = shown.join(QStringLiteral(" | "));
        // The message must both give the reason and name the exact path of the pipe.
        EXPECT_TRUE(all.contains(QStringLiteral("not a regular file"))) << all.toStdString();
        EXPECT_TRUE(all.contains(c.pipe)) << all.toStdString();
        // Only cases that called loadIn leave a window. It is unloaded and dropped so the next
        // case loads a fresh one.
        if (window) {
            window->Form_Unload();
            window.reset();
        }
    }
}

// The data files beside the program, and the export configuration, far larger than any real one:
// refused unread, naming the file and the limit.
TEST_F(PipeReaders, DataFilesFarLargerThanAnyRealOneAreRefusedUnread)
{
    // The size refusal's text, with the file and the limit as placeholders.
    texts.set(QStringLiteral("Rahmen"), 10201, QStringLiteral("%1 is larger than %2."));
    struct Case {
        const char* reader;
        QString file;
        qint64 limit;
        std::function<QStringList(const QString&)> read;
    };
    const Case cases[] = {
        {"device database", dir.filePath(QStringLiteral("KyrDevInfo.xml")), KyrDevInfo::MaxFileBytes,
         [this](const QString& file) {
             KyrDevInfo devices;
             devices.LoadData(file);
             return textsOf(boxes);
         }},
        {"language file", dir.filePath(QStringLiteral("KyrResourceText.xml")), CResourceText::MaxFileBytes,
         [this](const QString& file) {
             CResourceText language;
             language.LoadData(file);
             return textsOf(boxes);
         }},
        {"export configuration", dir.filePath(QStringLiteral("export.xml")), ExportConfig::MaxFileBytes,
         [this](const QString& file) {
             KyrExcelExp2 control;
             control.obKyrResText = &texts;
             control.SetPath(file);
             return textsOf(boxes);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reader);
        boxes.clear();
        {
            // Well-formed: empty elements, one byte more than the limit.
            QFile f(c.file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The body starts as "<r>" followed by limit spaces. A multiple-of-four span from
            // index 3 is overwritten with as many "<a/>" elements, so the length stays the same.
            // Appending "</r>" makes it limit + 7 bytes. For example, with a limit of 20, (20-8)/4
            // = 3 elements replace 12 spaces, leaving 8 spaces, for 3 + 20 + 4 = 27 bytes.
            QByteArray body = "<r>";
            body += QByteArray(int(c.limit), ' ');
            body.replace(3, 4 * ((c.limit - 8) / 4), QByteArray("<a/>").repeated(int((c.limit - 8) / 4)));
            body += "</r>";
            ASSERT_GT(body.size(), c.limit);
            f.write(body);
        }
        const QString all = c.read(c.file).join(QStringLiteral(" | "));
        // Each of the three readers is expected to write its limit as 4 MB after the file name.
        EXPECT_TRUE(all.contains(c.file + QStringLiteral(" is larger than 4 MB."))) << all.left(300).toStdString();
    }
}

// The firmware progress window: the address line and bar per record, hidden after the end
// record; the demo progress and its early end by a click; bound to a data layer, the demo update;
// the animation played while the window shows, and the window without one.

#include "ixo/firmwarewindow.h"

#include "ixo/datalayerixo.h"
#include "testsupport/eventloop.h"
#include "testsupport/messagerecorder.h"
#include "testsupport/pipefile.h"

#include <QFile>
#include <QLabel>
#include <QMovie>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using ixo::FirmwareWindow;

namespace {

const QString kShippedAnimation = QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/IxoFirmware.gif");
const QByteArray kSmallHex = ":10000000000102030405060708090A0B0C0D0E0F78\n:0400100010111213A6\n:00000001FF\n";

// Names the library's animation file for one test and collects the Ixo warnings meanwhile.
class AnimationFile {
public:
    explicit AnimationFile(const QString& file)
    {
        s_warnings = &warnings;
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (type == QtWarningMsg && s_warnings && QByteArray(context.category) == "kestavo.ixo")
                s_warnings->append(text);
        });
        m_layer.setAnimationFile(file);
    }
    ~AnimationFile()
    {
        m_layer.setAnimationFile(QString());
        qInstallMessageHandler(m_previous);
        s_warnings = nullptr;
    }
    QStringList warnings;

private:
    static inline QStringList* s_warnings = nullptr;
    QtMessageHandler m_previous = nullptr;
    CDataLayerIxo m_layer;
};

// The frame number the movie shows, or -1 without a movie.
int shownFrame(const FirmwareWindow& window)
{
    return window.animation() ? window.animation()->currentFrameNumber() : -1;
}

} // namespace

TEST(FirmwareWindow, FollowsTheRecordsOfAnUpdate)
{
    ixo::FirmwareImage image;
    FirmwareWindow window;
    image.setProgress(&window);
    ASSERT_FALSE(image.read(":10000000000102030405060708090A0B0C0D0E0F78\n:0400100010111213A6\n:00000001FF\n").rejected());
    bool first = true;
    image.GetNextRecord(first);
    first = false;
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.addressLine(), QStringLiteral("Adr: 16"));
    EXPECT_EQ(window.progressValue(), 16);
    EXPECT_EQ(window.progressMaximum(), 20);
    image.GetNextRecord(first);
    image.GetNextRecord(first); // checksum record
    EXPECT_EQ(window.addressLine(), QStringLiteral("Adr: 20"));
    EXPECT_TRUE(window.isVisible());
    image.GetNextRecord(first); // end record
    EXPECT_FALSE(window.isVisible());
}

TEST(FirmwareWindow, DemoProgressRunsTo65535ThenCloses)
{
    FirmwareWindow window;
    window.startDemo();
    EXPECT_FALSE(window.demoRunning()); // only in demo mode
    window.setDemoMode(true);
    window.startDemo();
    QSignalSpy closed(&window, &FirmwareWindow::unloaded);
    int ticks = 0;
    while (window.demoRunning() && ticks < 2000) {
        window.demoTick();
        ++ticks;
    }
    // 1023 steps of 64 and a last one of 63.
    EXPECT_EQ(ticks, 1024);
    EXPECT_EQ(window.addressLine(), QStringLiteral("Adr: 65535"));
    EXPECT_EQ(window.progressValue(), window.progressMaximum());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(window.isVisible());
}

TEST(FirmwareWindow, ClickEndsTheDemoAtOnce)
{
    FirmwareWindow window;
    window.setDemoMode(true);
    window.startDemo();
    QSignalSpy closed(&window, &FirmwareWindow::unloaded);
    window.demoTick();
    EXPECT_EQ(window.addressLine(), QStringLiteral("Adr: 64"));
    window.endDemo();
    EXPECT_EQ(window.addressLine(), QStringLiteral("Adr: 65535"));
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(window.demoRunning());
    window.endDemo(); // nothing more once ended
    EXPECT_EQ(closed.count(), 1);
}

TEST(FirmwareWindow, BoundToADataLayerItShowsAndEndsTheDemoUpdate)
{
    testsupport::MessageRecorder boxes; // the update question is answered OK
    CDataLayerIxo layer;
    FirmwareWindow window;
    ixo::bindProgressWindow(layer, window);
    layer.setDemoMode(true);
    EXPECT_TRUE(window.DemoMode());
    QSignalSpy ready(&layer, &CDataLayerIxo::OnFWDownloadReady);

    layer.Firmware_Update(FW_Delete, QString());
    ASSERT_TRUE(testsupport::waitUntil([&] { return layer.bDemoFWDeleted(); }, 60000));
    layer.Firmware_Update(FW_Update, QStringLiteral("ixo_130_fw.hex"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.isVisible(); }, 60000));
    EXPECT_TRUE(window.demoRunning());
    // A click on the picture ends the progress at once, and with it the update.
    window.endDemo();
    EXPECT_FALSE(window.isVisible());
    ASSERT_EQ(ready.count(), 2);
    EXPECT_EQ(ready[1][0].value<FWUpdateMode>(), FW_Update);
    EXPECT_FALSE(layer.bDemoFWDeleted());
}

TEST(FirmwareWindow, PlaysTheShippedAnimationWhileAnUpdateRunsAndStopsAfter)
{
    AnimationFile named(kShippedAnimation);
    ixo::FirmwareImage image;
    FirmwareWindow window;
    image.setProgress(&window);
    EXPECT_FALSE(window.animationPlaying());
    for (int update = 0; update < 2; ++update) {
        SCOPED_TRACE(update);
        ASSERT_FALSE(image.read(kSmallHex).rejected());
        bool first = true;
        image.GetNextRecord(first);
        first = false;
        ASSERT_TRUE(window.isVisible());
        EXPECT_TRUE(window.animationPlaying());
        EXPECT_EQ(window.animationFile(), kShippedAnimation);
        ASSERT_NE(window.animation(), nullptr);
        EXPECT_GT(window.animation()->frameCount(), 1);
        // It moves: the frames advance on their own.
        const int start = shownFrame(window);
        EXPECT_TRUE(testsupport::waitUntil([&] { return shownFrame(window) != start; }, 60000));
        // The whole animation is shown: the frame is inside the grey frame.
        const auto* picture = window.findChild<QLabel*>(QStringLiteral("Animation1"));
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->movie(), window.animation());
        EXPECT_TRUE(picture->contentsRect().contains(QRect(picture->contentsRect().topLeft(),
                                                           window.animation()->currentPixmap().size())));
        while (!image.GetNextRecord(first).isEmpty()) {
        }
        EXPECT_FALSE(window.isVisible());
        EXPECT_FALSE(window.animationPlaying());
    }
    EXPECT_TRUE(named.warnings.isEmpty()) << named.warnings.join('\n').toStdString();
}

TEST(FirmwareWindow, AnAnimationLargerThanTheFrameIsScaledIntoIt)
{
    // 640 x 240 pixels, two frames: a red border and a moving blue block.
    AnimationFile named(QStringLiteral(KESTAVO_TEST_DATA_DIR "/large.gif"));
    FirmwareWindow window;
    window.setDemoMode(true);
    window.startDemo();
    ASSERT_TRUE(window.animationPlaying());
    const auto* picture = window.findChild<QLabel*>(QStringLiteral("Animation1"));
    ASSERT_NE(picture, nullptr);
    const QSize shown = window.animation()->currentPixmap().size();
    EXPECT_LE(shown.width(), picture->contentsRect().width());
    EXPECT_LE(shown.height(), picture->contentsRect().height());
    EXPECT_NEAR(double(shown.width()) / shown.height(), 640.0 / 240.0, 0.1);
    // The other lines keep their place.
    EXPECT_EQ(window.size(), QSize(353, 159));
    EXPECT_GT(picture->geometry().bottom(), 0);
    window.endDemo();
}

TEST(FirmwareWindow, DemoProgressPlaysTheAnimationUntilTheWindowCloses)
{
    AnimationFile named(kShippedAnimation);
    FirmwareWindow window;
    window.setDemoMode(true);
    window.startDemo();
    EXPECT_TRUE(window.animationPlaying());
    window.demoTick();
    EXPECT_TRUE(window.animationPlaying());
    window.endDemo();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.animationPlaying());
}

TEST(FirmwareWindow, WithoutAPlayableAnimationTheWindowWorksWithoutOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile shipped(kShippedAnimation);
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const QByteArray gif = shipped.readAll();
    const auto write = [&](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    };
    const auto damaged = [&](int at) {
        QByteArray bytes = gif;
        bytes.replace(at, 400, QByteArray(400, '\xff'));
        return bytes;
    };
    testsupport::PipeFile pipe(dir.filePath(QStringLiteral("pipe.gif")));
    ASSERT_TRUE(pipe.error().isEmpty()) << pipe.error().toStdString();
    struct Case {
        const char* name;
        QString file;
        bool logged;
    };
    const Case cases[] = {
        {"none named", QString(), false},
        {"a pipe (reading it would wait for a writer)", pipe.path(), true},
        {"missing", dir.filePath(QStringLiteral("gone.gif")), true},
        {"not a picture", write("text.gif", "this is no animation\n"), true},
        {"empty", write("empty.gif", QByteArray()), true},
        // The colour table is overwritten: Qt refuses the file at once.
        {"damaged header", write("header.gif", damaged(800)), true},
        // A few frames read, then the frame data are garbage: it stops at the first bad frame.
        {"damaged frames", write("frames.gif", damaged(gif.size() / 3)), true},
        // A header that promises a picture far beyond any sensible size.
        {"huge", write("huge.gif", QByteArray("GIF89a\xff\xff\xff\xff\x00\x00\x00", 13) + gif.mid(13)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnimationFile named(c.file);
        ixo::FirmwareImage image;
        FirmwareWindow window;
        image.setProgress(&window);
        ASSERT_FALSE(image.read(kSmallHex).rejected());
        bool first = true;
        image.GetNextRecord(first);
        first = false;
        ASSERT_TRUE(window.isVisible());
        // A file whose frames cannot all be read stops at the first bad one.
        EXPECT_TRUE(testsupport::waitUntil([&] { return !window.animationPlaying(); }, 60000));
        testsupport::spin(200);
        EXPECT_FALSE(window.animationPlaying());
        EXPECT_EQ(window.addressLine(), QStringLiteral("Adr: 16"));
        window.grab();
        while (!image.GetNextRecord(first).isEmpty()) {
        }
        EXPECT_EQ(window.addressLine(), QStringLiteral("Adr: 20"));
        EXPECT_EQ(window.progressValue(), 20);
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(!named.warnings.isEmpty(), c.logged) << named.warnings.join('\n').toStdString();
    }
    EXPECT_EQ(pipe.opened(), 0);
}

// A print to a PDF file is a save: an existing file is replaced only after a question that names
// it, the name proposed holds no file yet, another user's link in a shared folder is not written
// through, a pipe is refused before it is opened, and every failure (a folder as the name, a
// read-only or full file system, an over-long path) is said with the file and its cause, the
// earlier file kept and no part of a file left. Real files in private folders.

#include "platform/printstep.h"
#include "platform/printsystem.h"
#include "testsupport/boundedchild.h"
#include "testsupport/fullfilesystem.h"
#include "testsupport/messagerecorder.h"
#include "testsupport/pipefile.h"
#include "testsupport/sharedfolder.h"
#include "shippedtexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

void paintFilePage(QPrinter& printer)
{
    QPainter painter(&printer);
    painter.drawText(QPointF(100, 100), QStringLiteral("Kestavo"));
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

bool isWholePdf(const QByteArray& bytes)
{
    return bytes.startsWith("%PDF-") && bytes.trimmed().endsWith("%%EOF");
}

testsupport_print::ShippedTexts& englishTexts()
{
    static testsupport_print::ShippedTexts texts("1033");
    return texts;
}
const printstep::Job kFileJob{QStringLiteral("job"), nullptr, &englishTexts(), QPageLayout::Portrait};

// The print dialog answers: the PDF file `file` with `copies` copies, as often as `times` (then it
// is cancelled); what it proposed each time is kept.
struct FileDialog {
    explicit FileDialog(QString f, int c = 1, int t = 1) : file(std::move(f)), copies(c), times(t) {}
    QString file;
    int copies = 1;
    int times = 1;
    int shown = 0;
    QStringList proposed;
    void install()
    {
        printstep::setDialogs({.print =
                                   [this](QPrinter& printer, const printsystem::Known&, printstep::Choice& choice) {
                                       proposed << printer.outputFileName();
                                       if (++shown > times)
                                           return false;
                                       choice.printer.clear();
                                       choice.copies = copies;
                                       printer.setOutputFileName(file);
                                       return true;
                                   },
                               .preview = {},
                               .sending = {}});
    }
};

class PrintFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No print server here: a PDF file only, at once.
        ::setenv("CUPS_SERVER", "/nonexistent/kestavo-test.sock", 1);
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { printstep::setDialogs({}); }
    QString path(const QString& name) const { return dir.filePath(name); }
    // The names in `folder` but the ones given.
    static QStringList others(const QString& folder, const QStringList& known)
    {
        QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& k : known)
            left.removeAll(k);
        return left;
    }

    QTemporaryDir dir;
    testsupport::MessageRecorder messages;
};

} // namespace

// Files of the chosen name and of the further copies' names are replaced only after one question
// that names them, No its default: on No nothing is written and the dialog comes again; on Yes
// each is a whole PDF. (They were replaced without a word.)
TEST_F(PrintFile, AnExistingFileIsReplacedOnlyAfterAQuestionThatNamesIt)
{
    put(path("out.pdf"), "old first");
    put(path("out_3.pdf"), "old third");
    FileDialog dialog(path("out.pdf"), 3, 1);
    dialog.install();
    messages.answer(vb::vbNo);
    printstep::print(kFileJob, paintFilePage);
    ASSERT_GE(messages.count(), 1);
    const testsupport::RecordedMessage question = messages.messages().at(0);
    EXPECT_TRUE(question.text.contains(path("out.pdf"))) << question.text.toStdString();
    EXPECT_TRUE(question.text.contains(path("out_3.pdf"))) << question.text.toStdString();
    EXPECT_FALSE(question.text.contains(path("out_2.pdf"))) << question.text.toStdString();
    EXPECT_EQ(question.style & 0xF, vb::vbYesNo);
    EXPECT_EQ(question.style & vb::vbDefaultButton2, vb::vbDefaultButton2);
    EXPECT_EQ(dialog.shown, 2);  // No: back to the dialog (cancelled the second time)
    EXPECT_EQ(contents(path("out.pdf")), "old first");
    EXPECT_EQ(contents(path("out_3.pdf")), "old third");
    EXPECT_FALSE(QFile::exists(path("out_2.pdf")));
    EXPECT_EQ(others(dir.path(), {"out.pdf", "out_3.pdf"}), QStringList());

    messages.clear();
    messages.answer(vb::vbYes);
    dialog.shown = 0;
    dialog.times = 1;
    printstep::print(kFileJob, paintFilePage);
    EXPECT_EQ(messages.count(), 1);
    for (const char* name : {"out.pdf", "out_2.pdf", "out_3.pdf"})
        EXPECT_TRUE(isWholePdf(contents(path(name)))) << name;
    EXPECT_EQ(others(dir.path(), {"out.pdf", "out_2.pdf", "out_3.pdf"}), QStringList());
}

// The dialog proposes a name that holds no file: after a print to a name (by any print of the
// program) the next print proposes another one, and a new name needs no question. (It proposed the
// last name, and OK replaced that file.)
TEST_F(PrintFile, TheProposedNameHoldsNoFile)
{
    FileDialog dialog(path("curve1.pdf"));
    dialog.install();
    printstep::print(kFileJob, paintFilePage);
    ASSERT_TRUE(isWholePdf(contents(path("curve1.pdf"))));
    dialog.shown = 0;
    dialog.file.clear();
    printstep::setDialogs({.print =
                               [&](QPrinter& printer, const printsystem::Known&, printstep::Choice& choice) {
                                   dialog.proposed << printer.outputFileName();
                                   choice.printer.clear();
                                   return true;  // OK with the name proposed
                               },
                           .preview = {},
                           .sending = {}});
    const QByteArray curve = contents(path("curve1.pdf"));
    printstep::print(kFileJob, paintFilePage);
    ASSERT_EQ(dialog.proposed.size(), 2);
    const QString second = dialog.proposed.at(1);
    EXPECT_NE(second, path("curve1.pdf"));
    EXPECT_EQ(QFileInfo(second).absolutePath(), dir.path());
    EXPECT_EQ(contents(path("curve1.pdf")), curve);
    EXPECT_TRUE(isWholePdf(contents(second)));
    EXPECT_EQ(messages.count(), 0) << messages.messages().value(0).text.toStdString();
}

// A link another user made in a shared folder (sticky, or only writable by all) leads the print
// nowhere: the user's own file it points to stays as it was, and a box names the link and why.
// (The PDF was written through it onto the user's file.)
TEST_F(PrintFile, AnotherUsersLinkInASharedFolderIsNotWrittenThrough)
{
    for (const bool sticky : {true, false}) {
        SCOPED_TRACE(sticky);
        testsupport::SharedFolder shared;
        if (!shared.skipReason().isEmpty())
            GTEST_SKIP() << shared.skipReason().toStdString();
        if (!sticky) {
            ASSERT_TRUE(shared.makeNotSticky());
        }
        put(shared.home("mine.pdf"), "my own file");
        const QString link = shared.plant("print.pdf", shared.home("mine.pdf"));
        ASSERT_FALSE(link.isEmpty());
        messages.clear();
        FileDialog dialog(link);
        dialog.install();
        printstep::print(kFileJob, paintFilePage);
        EXPECT_EQ(contents(shared.home("mine.pdf")), "my own file");
        ASSERT_EQ(messages.count(), 1);
        EXPECT_TRUE(messages.messages()[0].text.contains(link)) << messages.messages()[0].text.toStdString();
        EXPECT_TRUE(messages.messages()[0].text.contains(QStringLiteral("symbolic link")));
        EXPECT_EQ(others(QFileInfo(link).absolutePath(), {"print.pdf"}), QStringList());
    }
}

// Every failure gets one box that names the file and the cause; the earlier file stays as it was
// and nothing else is left. (None of them said anything; the full disk left a PDF without its end
// in place of the earlier file.)
TEST_F(PrintFile, EveryFailureIsSaidWithTheFileAndItsCause)
{
    QDir(dir.path()).mkdir(QStringLiteral("folder.pdf"));
    // 4,096 bytes: one more than a file is opened by ("/." steps to an existing folder).
    QString longPath = dir.path();
    const QString name = (4096 - longPath.size()) % 2 == 0 ? QStringLiteral("/x.pdf") : QStringLiteral("/xy.pdf");
    while (longPath.size() + name.size() < 4096)
        longPath += QStringLiteral("/.");
    longPath += name;
    testsupport::FullFileSystem full(256);
    testsupport::FullFileSystem readOnly(256);
    struct Case {
        const char* what;
        QString file;
        QString cause;  // a part of the box's text
        QString folder;  // where nothing but the earlier file may be left
    };
    std::vector<Case> cases{
        {"a folder as the name", path("folder.pdf"), QStringLiteral("directory"), QString()},
        {"an over-long path", longPath, QStringLiteral("4096 bytes long"), QString()},
    };
    if (full.skipReason().isEmpty()) {
        full.put(QStringLiteral("full.pdf"), "earlier file");
        full.fill();
        cases.push_back({"a full file system", full.path(QStringLiteral("full.pdf")), QStringLiteral("disk is full"), full.path(QString())});
    }
    if (readOnly.skipReason().isEmpty()) {
        readOnly.put(QStringLiteral("ro.pdf"), "earlier file");
        ASSERT_TRUE(readOnly.makeReadOnly());
        cases.push_back({"a read-only file system", readOnly.path(QStringLiteral("ro.pdf")), QStringLiteral("read-only"), QString()});
    }
    ASSERT_EQ(QFile::encodeName(longPath).size(), 4096);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        const QByteArray before = contents(c.file);
        FileDialog dialog(c.file);
        dialog.install();
        messages.answer(vb::vbYes);  // a question to replace the earlier file: Yes
        printstep::print(kFileJob, paintFilePage);
        ASSERT_GE(messages.count(), 1);
        const testsupport::RecordedMessage& box = messages.messages().back();
        EXPECT_TRUE(box.text.contains(c.file)) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(c.cause, Qt::CaseInsensitive)) << box.text.toStdString();
        EXPECT_EQ(contents(c.file), before);
        if (!c.folder.isEmpty()) {
            EXPECT_EQ(others(c.folder, {"full.pdf", "filler"}), QStringList());
        }
    }
    if (!full.skipReason().isEmpty() || !readOnly.skipReason().isEmpty())
        GTEST_SKIP() << "only some cases: " << full.skipReason().toStdString();
}

// A named pipe as the name is refused before it is opened (the window's thread waited in the open
// until the program was killed), and so is one a link of the user's own leads to.
TEST_F(PrintFile, APipeIsRefusedBeforeItIsOpened)
{
    testsupport::PipeFile pipe(path("pipe.pdf"));
    ASSERT_TRUE(pipe.error().isEmpty()) << pipe.error().toStdString();
    ASSERT_TRUE(QFile::link(path("pipe.pdf"), path("link.pdf")));
    const testsupport::ChildEnd end = testsupport::RunBoundedChild(1024, 30, [&] {
        for (const char* name : {"pipe.pdf", "link.pdf"}) {
            testsupport::MessageRecorder seen;
            FileDialog dialog(path(name));
            dialog.install();
            printstep::print(kFileJob, paintFilePage);
            if (seen.count() != 1 || !seen.messages()[0].text.contains(path("pipe.pdf"))
                || !seen.messages()[0].text.contains(QStringLiteral("named pipe")))
                return 1;
        }
        return 0;
    });
    EXPECT_TRUE(end.ok()) << "signal " << end.signal << " (SIGALRM: held in the open), status " << end.code;
    EXPECT_EQ(pipe.opened(), 0);
}

// Saving and loading by device mode: what reaches the disk and what a failure leaves.

#include "app/frame/languagetexts.h"
#include "app/project/projectfiles.h"
#include "projectfixture.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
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

// A project that lacks a value it must hold names that value, its element and the file, in the
// program's language, over the line that says which kind of project cannot be loaded.
TEST_F(ProjectFilesTest, AMissingValueIsNamedWithItsElementAndTheFile)
{
    ResourceTextObject shipped;
    shipped.LoadData(QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/KyrResourceText.xml"));
    ASSERT_EQ(shipped.GetSupportedLanguages(), 2);
    frmMain().setobKyrResText(&shipped);
    const auto restore = qScopeGuard([&] { frmMain().setobKyrResText(&texts); });
    struct Case {
        const char* language;
        int mode;
        const char* text;  // the project
        const char* message;
    };
    const Case cases[] = {
        {"1033", 1, "<Ixo devicelistversion=\"1\"/>",
         "A value the project file must hold is missing: the attribute \"Datum\" of the element Kyr/AktuelleWerte in "
         "the file %1.\r\nThe breaker project file cannot be loaded."},
        {"1031", 1, "<Kyr><AktuelleWerte Datum=\"\"/></Kyr>",
         "Ein Wert, den die Projektdatei enthalten muss, fehlt: das Attribut „Uhrzeit“ des Elements Kyr/AktuelleWerte "
         "in der Datei %1.\r\nDie Leistungsschalter-Projektdatei kann nicht geladen werden."},
        {"1033", 2, "<Ixo/>",
         "A value the project file must hold is missing: the attribute \"devicelistversion\" of the element Ixo in the "
         "file %1.\r\nThe Ixo project file cannot be loaded."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.text);
        shipped.SelectLanguage2(QString::fromLatin1(c.language));
        frmMain().setDeviceMode(c.mode);
        messages.clear();
        const QString p = writeUtf8(QStringLiteral("plant 1.xml"), c.text);
        EXPECT_FALSE(files.DatenLaden(p, false));
        ASSERT_GE(messages.count(), 1);
        EXPECT_EQ(messages.messages()[0].text, QString::fromUtf8(c.message).arg(p));
    }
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

TEST_F(ProjectFilesTest, ADamagedFileIsReportedWithItsFirstErrorAndLine)
{
    // The project as the program writes it, stylesheet instruction on line 2 included; each case
    // damages it once. The stylesheet line is no error: the first real one is named.
    const QString good = golden(QStringLiteral("breaker4.xml"));
    const int identLine = good.left(good.indexOf(QStringLiteral("</Identifikation>"))).count(QLatin1Char('\n')) + 1;
    const int lastLine = good.count(QLatin1Char('\n')) + 1;
    QString loop = good;
    loop.insert(loop.indexOf(QStringLiteral("<Kyr ")),
                QStringLiteral("<!DOCTYPE Kyr [\r\n<!ENTITY a \"&b;\">\r\n<!ENTITY b \"&a;\">\r\n]>\r\n"));
    loop.replace(QStringLiteral("<Identifikation>"), QStringLiteral("<Identifikation>&a;"));
    const int referenceLine = loop.left(loop.indexOf(QStringLiteral("<Identifikation>&a;"))).count(QLatin1Char('\n')) + 1;
    QString badTag = good;
    badTag.replace(QStringLiteral("</Identifikation>"), QStringLiteral("</Identifikatio>"));
    struct Case {
        const char* name;
        QString text;
        QString expected;  // the start of the message
    };
    const Case cases[] = {
        {"cut short", good.left(good.lastIndexOf(QStringLiteral("</Kyr>")) + 3), QStringLiteral("line %1: ").arg(lastLine)},
        {"entity loop", loop, QStringLiteral("line %1: Detected an entity reference loop").arg(referenceLine)},
        {"bad tag", badTag, QStringLiteral("line %1: Opening and ending tag mismatch: Identifikation").arg(identLine)},
        {"oversized text", good.left(good.indexOf(QStringLiteral("</Kyr>"))) + QString(1100000, QLatin1Char('x')) + QStringLiteral("</Kyr>"),
         QStringLiteral("Rahmen 9600 2 MB\r\n")},
    };
    fillThreePole();
    const DeviceDataType before = dl.DeviceData();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        const QString p = writeUnicode(QStringLiteral("damaged.xml"), c.text);
        EXPECT_FALSE(files.DatenLaden(p, false));
        ASSERT_EQ(messages.count(), 1);
        const QString text = messages.messages()[0].text;
        EXPECT_TRUE(text.startsWith(c.expected)) << text.left(200).toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("stylesheet"))) << text.left(200).toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n") + p));
        EXPECT_EQ(dl.DeviceData(), before);
    }
}

TEST_F(ProjectFilesTest, AFileAboveTheSizeLimitIsRefusedBeforeItIsRead)
{
    // Valid projects padded with a comment to just above and just below the limit; UTF-16 takes
    // two bytes a character, the byte-order mark two more.
    const QString good = golden(QStringLiteral("breaker4.xml"));
    const qint64 limit = 2 * 1024 * 1024;
    const auto padded = [&](qint64 bytes) {
        QString text = good;
        const qsizetype pad = (bytes - 2) / 2 - good.size() - 7;
        text += QStringLiteral("<!--") + QString(pad, QLatin1Char(' ')) + QStringLiteral("-->");
        return text;
    };
    const QString above = writeUnicode(QStringLiteral("above.xml"), padded(limit + 2));
    ASSERT_EQ(QFileInfo(above).size(), limit + 2);
    fillThreePole();
    const DeviceDataType before = dl.DeviceData();
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        messages.clear();
        frmMain().setDeviceMode(mode);
        EXPECT_FALSE(files.DatenLaden(above, false));
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.messages()[0].text, QStringLiteral("Rahmen 9600 2 MB\r\n") + above);
        EXPECT_EQ(dl.DeviceData(), before);
    }
    frmMain().setDeviceMode(1);
    messages.clear();
    const QString below = writeUnicode(QStringLiteral("below.xml"), padded(limit));
    ASSERT_EQ(QFileInfo(below).size(), limit);
    EXPECT_TRUE(files.DatenLaden(below, false));
    EXPECT_EQ(messages.count(), 0);
}

// A project the program writes always opens again. Up to the longest user information a project
// keeps, even with every character escaped, the file saved opens and gives the text back; a longer
// one (read from a file written elsewhere) and a file that would pass the size up to which projects
// are opened are refused before anything is written, in a box that names the file and the cause,
// and the file saved before stays.
TEST_F(ProjectFilesTest, AProjectThatWouldNotOpenAgainIsNotSaved)
{
    texts.replaced[{QStringLiteral("Rahmen"), 10721}] = QStringLiteral("information of %1: %2 of %3");
    texts.replaced[{QStringLiteral("Rahmen"), 10722}] = QStringLiteral("too large %1: %2");
    texts.replaced[{QStringLiteral("Rahmen"), 9410}] = QStringLiteral("Saving the project");
    struct Case {
        const char* what;
        QString information;
        QString designation;
        QString box;  // the refusal's text, %1 the file; empty: saved
    };
    const QString longest(kMaxUserInformation, QLatin1Char('"'));  // each written as &quot;
    const QString longer = longest + QLatin1Char('"');
    const QString huge(1100 * 1000, QLatin1Char('d'));  // 2.2 MB in UTF-16
    const Case cases[] = {
        {"the longest user information", longest, QStringLiteral("d"), QString()},
        {"a longer user information", longer, QStringLiteral("d"),
         QStringLiteral("information of %1: ") + QString::number(kMaxUserInformation + 1) + QStringLiteral(" of ")
             + QString::number(kMaxUserInformation)},
        {"a file too large to open", QStringLiteral("i"), huge, QStringLiteral("too large %1: 2 MB")},
    };
    fillThreePole();
    for (int mode : {1, 2}) {
        if (mode == 2)
            fillIxo(0x50, true);
        frmMain().setDeviceMode(mode);
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("mode %1: %2").arg(mode).arg(QLatin1String(c.what)).toStdString());
            messages.clear();
            const QString file = writeUtf8(QStringLiteral("saved.xml"), "saved before");
            if (mode == 1) {
                CommentType comment = dl.Comments();
                comment.Benutzerinformation = c.information;
                comment.Bezeichnung = c.designation;
                dl.setComments(comment);
            } else {
                ixo.comments.Benutzerinformation = c.information;
                ixo.comments.Bezeichnung = c.designation;
            }
            if (c.box.isEmpty()) {
                ASSERT_TRUE(files.DatenSpeichern(file));
                EXPECT_EQ(messages.count(), 0);
                EXPECT_LE(QFileInfo(file).size(), 2 * 1024 * 1024);
                dl.setComments(CommentType{});
                ixo.comments = CommentTypeIxo{};
                ASSERT_TRUE(files.DatenLaden(file, false)) << messages.messages().value(0).text.left(200).toStdString();
                EXPECT_EQ(mode == 1 ? dl.Comments().Benutzerinformation : ixo.comments.Benutzerinformation, c.information);
                continue;
            }
            EXPECT_FALSE(files.DatenSpeichern(file));
            EXPECT_EQ(bytes(file), QByteArray("saved before"));
            ASSERT_EQ(messages.count(), 1);
            EXPECT_EQ(messages.messages()[0].title, QStringLiteral("Saving the project"));
            EXPECT_EQ(messages.messages()[0].text, c.box.arg(file));
        }
    }
}

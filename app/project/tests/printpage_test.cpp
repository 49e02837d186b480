// The print page: preparing the stylesheet for the selected language, the transformation and its
// access rules, where the page is written, and printing a project from the frame's commands.

#include "app/frame/basglobalsandinits.h"
#include "app/frame/basregistry.h"
#include "app/frame/frmmain.h"
#include "app/frame/languagetexts.h"
#include "app/frame/pageprinter.h"
#include "app/frame/programfolder.h"
#include "app/project/printpage.h"
#include "app/project/projecttext.h"
#include "interfaces/devicewindow.h"
#include "interfaces/projectfiles.h"
#include "platform/printstep.h"
#include "platform/regionalforms.h"
#include "platform/xmldocument.h"
#include "projectfixture.h"
#include "testsupport/boundedchild.h"
#include "testsupport/loopbacklistener.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <set>
#include <unistd.h>

namespace {

// Print texts "P<n>" in the language the test selects; text 20 holds a marker itself, text 30
// is missing.
class PrintTexts : public IResourceText {
public:
    QString languageId = QStringLiteral("1033");
    QString GetResourceText(const QString& object, int number) override
    {
        if (object == QLatin1String("Druckvorlage")) {
            if (number == 20)
                return QStringLiteral("Text(12)");
            if (number == 30)
                return QString();
            return QStringLiteral("P%1").arg(number);
        }
        if (object == QLatin1String("Filename") && number == 10)
            return QStringLiteral("date.txt");
        if (object == QLatin1String("Filename") && number == 21)
            return QStringLiteral("number.txt");
        return object + QLatin1Char(' ') + QString::number(number);
    }
    void LoadData(const QString&) override {}
    int GetSupportedLanguages() override { return 1; }
    QString GetLanguageName(int) override { return QStringLiteral("English"); }
    QString GetLanguageID(int) override { return languageId; }
    void SelectLanguage2(const QString&) override {}
};

// A small stylesheet that shows the root's date and the first comment's text.
const char* const kSmallStylesheet =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
    "<xsl:output method=\"html\" encoding=\"UTF-8\"/>\n"
    "<xsl:template match=\"/*\"><html><body><p>Text(12): <xsl:value-of select=\"@Datum\"/></p></body></html></xsl:template>\n"
    "</xsl:stylesheet>\n";

// A device window that prints the page it is sent to with the frame's page printer.
class PrintingWindow : public IDeviceWindow {
public:
    PagePrinter printer;
    QStringList navigated;
    QWidget* widget() override { return nullptr; }
    void Form_Load() override {}
    bool Form_QueryUnload() override { return true; }
    void Form_Unload() override {}
    void Connect() override {}
    void Disconnect() override {}
    void Upload() override {}
    void Download() override {}
    void SendCommand(qint32) override {}
    void Change_Mode() override {}
    void Change_Language() override {}
    void Firmware_Update(qint32) override {}
    void ShowEventProtocol() override {}
    void ShowCurrentProtocol() override {}
    IFrameDataLayer* obDataLayer() override { return nullptr; }
    IFrameDataLayerIxo* obDataLayerIxo() override { return nullptr; }
    IDeviceLookup* obKyrDevInfo() override { return nullptr; }
    IMainControl* KyrControl() override { return nullptr; }
    void Navigate(const QString& page, qint32 mode) override
    {
        navigated << page;
        printer.Navigate(page, mode);
    }
};

// The program's short date form with a four-digit year: the form of every date on the page.
QString userDateFormat()
{
    return regional::shortDateFormat();
}
QString userDate(const QDate& date)
{
    return regional::shortDate(date);
}

// The text of a PDF as pdftotext gives it (an empty text when the tool is missing).
// The layout form keeps the cells of a table row on one line but lays the text on a grid of
// columns, on which a narrow gap between short words ("2 s") can vanish; the raw form keeps every
// gap the page has.
QString pdfText(const QString& pdf, bool layout = true)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return QString();
    QProcess p;
    p.start(tool, {layout ? QStringLiteral("-layout") : QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(120000))
        return QString();
    // Ligatures ("fi" as one glyph) read back as their letters.
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}


} // namespace

class PrintPageTest : public ProjectTest {
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        frmMain().setobKyrResText(&printTexts);
        setProgramFolder(dir.path());
        stylesheet = writeUtf8(QStringLiteral("page.xsl"), kSmallStylesheet);
        frmMain().setstrStylesheet(stylesheet);
        writeReplacements("1000\n@Datum\n1033\nconcat('day ', @Datum)\n", "1000\nnothing\n");
    }
    void TearDown() override
    {
        frmMain().setstrStylesheet(QString());
        setProgramFolder(QString());
        ProjectTest::TearDown();
    }
    void writeReplacements(const QByteArray& date, const QByteArray& number)
    {
        writeUtf8(QStringLiteral("date.txt"), date);
        writeUtf8(QStringLiteral("number.txt"), number);
    }
    QString prepare(const QByteArray& stylesheetText)
    {
        return project::PrepareStylesheet(writeUtf8(QStringLiteral("prepared.xsl"), stylesheetText));
    }
    // A small project file at the path (folders made as needed).
    QString writeProject(const QString& file)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\"?>\n<Kyr Datum=\"2026-03-04\"/>");
        return file;
    }

    PrintTexts printTexts;
    QString stylesheet;
};

TEST_F(PrintPageTest, ReplacementFilesGiveThePairOfTheSelectedLanguage)
{
    const QStringList sixLines = {QStringLiteral("1000"), QStringLiteral("S"), QStringLiteral("1031"),
                                  QStringLiteral("D"), QStringLiteral("1033"), QStringLiteral("E")};
    struct Case {
        const char* name;
        QStringList lines;
        const char* language;
        const char* search;
        const char* replacement;
    };
    const Case cases[] = {
        {"English", sixLines, "1033", "S", "E"},
        {"German", sixLines, "1031", "S", "D"},
        {"a language the file does not name", sixLines, "2057", "S", ""},
        {"the last announcement counts",
         {QStringLiteral("1000"), QStringLiteral("A"), QStringLiteral("1033"), QStringLiteral("x"), QStringLiteral("1000"),
          QStringLiteral("B"), QStringLiteral("1033"), QStringLiteral("y")},
         "1033", "B", "y"},
        {"a line taken as text still announces", {QStringLiteral("1000"), QStringLiteral("1033"), QStringLiteral("R")}, "1033",
         "1033", "R"},
        {"blanks belong to the texts", {QStringLiteral("1000"), QStringLiteral(" a b "), QStringLiteral("1033"), QString()},
         "1033", " a b ", ""},
        {"no search announced", {QStringLiteral("1033"), QStringLiteral("E")}, "1033", "", "E"},
        {"an announcement on the last line", {QStringLiteral("1033"), QStringLiteral("E"), QStringLiteral("1000")}, "1033", "",
         "E"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const project::TextReplacement pair = project::ReadReplacement(c.lines, QString::fromLatin1(c.language));
        EXPECT_EQ(pair.search, QString::fromLatin1(c.search));
        EXPECT_EQ(pair.replacement, QString::fromLatin1(c.replacement));
    }

    // The same through the stylesheet: every S of a line becomes the replacement, or goes.
    writeReplacements("1000\r\nS\r\n1031\r\nD\r\n1033\r\nE\r\n", "1000\nnothing\n");
    for (const auto& [language, expected] : {std::pair{"1033", "aEbE"}, {"1031", "aDbD"}, {"2057", "ab"}}) {
        SCOPED_TRACE(language);
        printTexts.languageId = QString::fromLatin1(language);
        EXPECT_EQ(prepare("aSbS"), QString::fromLatin1(expected));
    }
}

TEST_F(PrintPageTest, TextFileLinesEndAtAnyLineBreak)
{
    EXPECT_EQ(project::TextFileLines("a\r\nb\rc\nd"), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(project::TextFileLines("a\r\n\r\nb\r\n"), (QStringList{"a", "", "b"}));
    EXPECT_EQ(project::TextFileLines("\n\nx"), (QStringList{"", "", "x"}));
    EXPECT_TRUE(project::TextFileLines("").isEmpty());
    EXPECT_EQ(project::TextFileLines("\xc3\xbc"), QStringList{QStringLiteral("\u00fc")});
}

TEST_F(PrintPageTest, MarkersBecomePrintTexts)
{
    struct Case {
        const char* line;
        const char* expected;
    };
    const Case cases[] = {
        {"<b>Text(12)</b>", "<b>P12</b>"},
        {"Text(12)Text(12)", "P12P12"},
        {"a Text(12) b Text(9) c", "a P12 b P9 c"},
        {"Text(12.5)", "P12"},
        {"Text(13.5)", "P14"},
        {"Text( 7)", "P7"},
        {"Text(x)", "P0"},
        {"Text(-3)", "P-3"},
        {"Text(30)", ""},                  // a text the language file does not hold
        {"Text(20) Text(9)", "Text(12) P9"},  // a language text is not expanded again
        {"text(12) Text (12)", "text(12) Text (12)"},
        {"no marker", "no marker"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(project::ReplaceResourceText(QString::fromLatin1(c.line)), QString::fromLatin1(c.expected));
    }
    EXPECT_EQ(messages.count(), 0);

    // A marker without its bracket or with a number beyond 16 bits empties the line after a box.
    const std::pair<const char*, const char*> faults[] = {
        {"a Text(12) Text(3", "Errror(5) Invalid procedure call or argument Line: 0"},
        {"Text(40000)", "Errror(6) Overflow Line: 0"},
    };
    for (const auto& [line, box] : faults) {
        SCOPED_TRACE(line);
        messages.clear();
        EXPECT_EQ(project::ReplaceResourceText(QString::fromLatin1(line)), QString());
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.messages()[0].title, QStringLiteral("ReplaceResourceText"));
        EXPECT_EQ(messages.messages()[0].text, QString::fromLatin1(box));
    }
}

TEST_F(PrintPageTest, PreparingAppliesTheFirstPairThatMatches)
{
    writeReplacements("1000\nformat(@Datum)\n1033\nday(@Datum)\n", "1000\nWERT\n1033\nvalue\n");
    // The date pair, its comment form, the second file's pair; one pair per line, the first that
    // matches; empty lines at the start dropped, later ones kept.
    EXPECT_EQ(prepare("\n\nformat(@Datum) WERT\nformat(Kommentar/@Datum)\nWERT WERT\n\nText(12) format(@Datum)\nend"),
              QStringLiteral("day(@Datum) WERT\r\nday(Kommentar/@Datum)\r\nvalue value\r\n\r\nP12 day(@Datum)\r\nend"));

    // A file without a search text changes nothing and keeps no other pair from a line.
    writeReplacements("1033\nday\n", "1000\nWERT\n1033\nvalue\n");
    EXPECT_EQ(prepare("x WERT"), QStringLiteral("x value"));
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(PrintPageTest, PagesAreWrittenBesideTheProjectUnderItsName)
{
    struct Case {
        const char* project;
        const char* page;
    };
    const Case cases[] = {
        {"plant 1.xml", "plant 1.htm"},
        {"a.xml/b.xml", "a.xml/b.htm"},  // a folder named like a project keeps its name
        {"PLANT.XML", "PLANT.htm"},
        {"plant.xml.bak", "plant.xml.bak.htm"},
        {"plant", "plant.htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.project);
        const QString project = writeProject(path(QString::fromLatin1(c.project)));
        const QByteArray before = bytes(project);
        ASSERT_TRUE(project::Create_HTMLPage(project));
        EXPECT_EQ(bytes(project), before);
        const QString page = unicodeText(path(QString::fromLatin1(c.page)));
        EXPECT_TRUE(page.contains(QStringLiteral("<p>P12: day 2026-03-04</p>"))) << page.toStdString();
    }

    // A page of the same name is written over.
    const QString project = path(QStringLiteral("plant 1.xml"));
    QFile(project).remove();
    writeUnicode(QStringLiteral("plant 1.xml"), QStringLiteral("<Kyr Datum=\"2027-01-01\"/>"));
    ASSERT_TRUE(project::Create_HTMLPage(project));
    EXPECT_TRUE(unicodeText(path(QStringLiteral("plant 1.htm"))).contains(QStringLiteral("day 2027-01-01")));
    EXPECT_EQ(messages.count(), 0);

    EXPECT_FALSE(project::Create_HTMLPage(QString()));
    EXPECT_EQ(messages.count(), 0);
}

// The page file is UTF-16 with its byte-order mark and declares UTF-16, whatever encoding the
// stylesheet's output names.
TEST_F(PrintPageTest, ThePageDeclaresTheEncodingItIsWrittenIn)
{
    const QString project = path(QStringLiteral("plant.xml"));
    writeUnicode(QStringLiteral("plant.xml"), QStringLiteral("<Kyr Datum=\"Grüße € 2026\"/>"));
    for (const char* output : {"encoding=\"UTF-8\"", "encoding=\"ISO-8859-1\"", ""}) {
        SCOPED_TRACE(output);
        QByteArray style(kSmallStylesheet);
        style.replace("encoding=\"UTF-8\"", output);
        style.replace("<html><body>", "<html><head><title>t</title></head><body>");
        frmMain().setstrStylesheet(writeUtf8(QStringLiteral("page.xsl"), style));
        ASSERT_TRUE(project::Create_HTMLPage(project));
        const QByteArray page = bytes(path(QStringLiteral("plant.htm")));
        ASSERT_TRUE(page.startsWith("\xFF\xFE"));
        const QString text = unicodeText(path(QStringLiteral("plant.htm")));
        static const QRegularExpression charset(QStringLiteral("charset=([A-Za-z0-9_-]+)"));
        QStringList declared;
        for (auto it = charset.globalMatch(text); it.hasNext();)
            declared << it.next().captured(1);
        EXPECT_EQ(declared, QStringList{QStringLiteral("UTF-16")}) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("day Grüße € 2026"))) << text.toStdString();
    }
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(PrintPageTest, AFailureIsReportedAndLeavesTheOlderPage)
{
    const QString project = writeProject(path(QStringLiteral("plant.xml")));
    const QString page = writeUtf8(QStringLiteral("plant.htm"), "older page");
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* title;  // empty: the program's title
        QString textPart;
    };
    const Case cases[] = {
        {"the project does not parse", [&] { writeUtf8(QStringLiteral("plant.xml"), "<Kyr>"); }, "",
         QStringLiteral("\r\n") + project},
        {"the second replacement file is missing", [&] { QFile::remove(path(QStringLiteral("number.txt"))); },
         "Create_HTMLPage", QStringLiteral(" Line: 3")},
        {"the stylesheet is missing", [&] { QFile::remove(stylesheet); }, "Create_HTMLPage", QStringLiteral(" Line: 3")},
        {"a marker empties a line of markup", [&] { writeUtf8(QStringLiteral("page.xsl"), "<xsl:stylesheet Text(1\n"); },
         "", QStringLiteral("\r\n") + stylesheet},
        {"the stylesheet is no XSL stylesheet", [&] { writeUtf8(QStringLiteral("page.xsl"), "<html/>"); },
         "Create_HTMLPage", QStringLiteral(" Line: 5")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeProject(project);
        writeUtf8(QStringLiteral("page.xsl"), kSmallStylesheet);
        writeReplacements("1000\n@Datum\n1033\nconcat('day ', @Datum)\n", "1000\nnothing\n");
        c.arrange();
        messages.clear();
        EXPECT_FALSE(project::Create_HTMLPage(project));
        ASSERT_GE(messages.count(), 1);
        const auto& box = messages.messages().back();
        EXPECT_EQ(box.title, c.title[0] ? QString::fromLatin1(c.title) : ProgramTitle());
        EXPECT_TRUE(box.text.contains(c.textPart)) << box.text.toStdString();
        EXPECT_EQ(bytes(page), QByteArray("older page"));
    }
}

TEST_F(PrintPageTest, TheTransformationWritesNoFileAndReachesNoNetwork)
{
    XmlDocument project;
    ASSERT_TRUE(project.loadMemory("<Kyr/>"));
    testsupport::LoopbackListener server;
    ASSERT_NE(server.port(), 0);
    const QString url = QStringLiteral("http://127.0.0.1:%1/page.xml").arg(server.port());
    const QString target = path(QStringLiteral("made/written.txt"));
    const QString sibling = path(QStringLiteral("written.txt"));

    const QString head = QStringLiteral(
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
        "xmlns:saxon=\"http://icl.com/saxon\" xmlns:xalan=\"org.apache.xalan.xslt.extensions.Redirect\" "
        "extension-element-prefixes=\"saxon xalan\"><xsl:template match=\"/\">");
    const QString tail = QStringLiteral("<r/></xsl:template></xsl:stylesheet>");
    const std::pair<const char*, QString> bodies[] = {
        {"saxon:output", QStringLiteral("<saxon:output href=\"%1\" method=\"text\">x</saxon:output>").arg(sibling)},
        {"saxon:output into a new folder", QStringLiteral("<saxon:output href=\"%1\" method=\"text\">x</saxon:output>").arg(target)},
        {"xalan:write", QStringLiteral("<xalan:write file=\"%1\">x</xalan:write>").arg(sibling)},
        {"document() over the network", QStringLiteral("<xsl:value-of select=\"count(document('%1'))\"/>").arg(url)},
    };
    for (const auto& [name, body] : bodies) {
        SCOPED_TRACE(name);
        XmlDocument style;
        ASSERT_TRUE(style.loadMemory((head + body + tail).toUtf8()));
        EXPECT_THROW(project::TransformToPage(project, style), vb::VbError);
        EXPECT_FALSE(QFileInfo::exists(sibling));
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("made"))));
        EXPECT_FALSE(server.connected());
    }

    // A stylesheet that imports another one over the network is refused as well.
    XmlDocument importing;
    ASSERT_TRUE(importing.loadMemory(QStringLiteral("<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                                                    "<xsl:import href=\"%1\"/></xsl:stylesheet>")
                                         .arg(url)
                                         .toUtf8()));
    EXPECT_THROW(project::TransformToPage(project, importing), vb::VbError);
    EXPECT_FALSE(server.connected());

    // The same machinery makes a page from a plain stylesheet.
    XmlDocument plain;
    ASSERT_TRUE(plain.loadMemory((head + QStringLiteral("<p>made</p>") + tail).toUtf8()));
    EXPECT_TRUE(project::TransformToPage(project, plain).contains(QStringLiteral("<p>made</p>")));
}

// ---------------------------------------------------------------------------------------------
// The shipped stylesheet, replacement files and language file, printed from the frame's commands.

class ShippedPrintTest : public ProjectTest {
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        languageFile.LoadData(QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/KyrResourceText.xml"));
        ASSERT_EQ(languageFile.GetSupportedLanguages(), 2);
        frmMain().setobKyrResText(&languageFile);
        setProgramFolder(QStringLiteral(KESTAVO_SOURCE_DATA_DIR));
        frmMain().setstrStylesheet(ProgramFile(QStringLiteral("Kyr.xsl")));
        control.setpDataLayer(&dl);
        control.ChangeDevice(Marvent::DeviceBreaker);
    }
    void TearDown() override
    {
        if (frame) {
            frame->Delete_TempFiles();
            frame->setDeviceWindow(nullptr);
            frame.reset();
        }
        printstep::setDialogs({});
        frmMain().setstrStylesheet(QString());
        setProgramFolder(QString());
        regional::SetSystem(QLocale(QLocale::English, QLocale::UnitedStates));
        QLocale::setDefault(m_locale);
        ProjectTest::TearDown();
    }
    const QLocale m_locale;
    // As the frame's language menu chooses a language: its texts, the program's forms and the
    // stylesheet; the system is in the language's home region unless a region is given.
    void selectLanguage(const char* id, int position, const char* region = nullptr)
    {
        const bool german = QLatin1String(id) == QLatin1String("1031");
        regional::SetSystem(QLocale(QLatin1String(region ? region : german ? "de_DE" : "en_US")));
        frmMain().setiLanguage(static_cast<qint16>(position));
        frmMain().setLanguageID(QString::fromLatin1(id).toInt());
        SelectFrameLanguage();
    }
    // The frame's print (mode 1) or preview (mode 0) command; the printer writes the PDF.
    // The project of the device mode (a three-pole breaker, an Ixo record) with these comments,
    // saved as far as the frame knows.
    void projectWithComments(int mode, const QString& designation, const QString& plant, const QString& author,
                             const QString& info)
    {
        frmMain().setDeviceMode(mode);
        frmMain().setSavedIntoXML(true);
        if (mode == 1) {
            fillThreePole();
            CommentType c = dl.Comments();
            c.Bezeichnung = designation;
            c.Anlagenkennzeichen = plant;
            c.Autor = author;
            c.Benutzerinformation = info;
            dl.setComments(c);
        } else {
            fillIxo(0x50, true);
            ixo.comments.Bezeichnung = designation;
            ixo.comments.Anlagenkennzeichen = plant;
            ixo.comments.Autor = author;
            ixo.comments.Benutzerinformation = info;
        }
    }
    QString printFromFrame(int mode)
    {
        const QString pdf = path(QStringLiteral("page%1.pdf").arg(window.navigated.size()));
        const auto toPdf = [pdf](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
        };
        printstep::setDialogs({.print = [toPdf](QPrinter& printer, const printsystem::Known&, printstep::Choice&) { return toPdf(printer), true; },
                               .preview =
                                   [toPdf](QPrinter& printer, const std::function<void(QPrinter*)>& paint) {
                                       toPdf(printer);
                                       paint(&printer);
                                   },
                               .sending = {}});
        if (!frame) {
            frmMainWindow::Services services;
            services.projectFiles = &files;
            frame = std::make_unique<frmMainWindow>(services);
            frame->setDeviceWindow(&window);
        }
        if (mode == 1)
            frame->mnuPrint_Click();
        else
            frame->mnuPrintPreview_Click();
        return pdf;
    }
    void expectAll(const QString& text, const QStringList& parts)
    {
        for (const QString& part : parts)
            EXPECT_TRUE(text.contains(part)) << "missing: " << part.toStdString();
    }

    ResourceTextObject languageFile;
    PrintingWindow window;
    std::unique_ptr<frmMainWindow> frame;
};

TEST_F(ShippedPrintTest, EveryPrintTextOfTheStylesheetExistsInBothLanguages)
{
    QFile xsl(ProgramFile(QStringLiteral("Kyr.xsl")));
    ASSERT_TRUE(xsl.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(xsl.readAll());
    static const QRegularExpression marker(QStringLiteral("Text\\(([0-9]+)\\)"));
    std::set<int> numbers;
    for (auto it = marker.globalMatch(text); it.hasNext();)
        numbers.insert(it.next().captured(1).toInt());
    ASSERT_GT(numbers.size(), 50u);
    for (const auto& [id, position] : {std::pair{"1033", 1}, {"1031", 2}}) {
        selectLanguage(id, position);
        for (int n : numbers) {
            const QString t = GetResText(n, QStringLiteral("Druckvorlage"));
            EXPECT_FALSE(t.isEmpty()) << id << " text " << n;
            // The texts go into the stylesheet as they stand.
            EXPECT_FALSE(t.contains(QLatin1Char('<')) || t.contains(QLatin1Char('&'))) << id << " text " << n;
        }
    }
}

TEST_F(ShippedPrintTest, PrintingABreakerProjectGivesAPdfOfItsData)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is needed to read the PDF back (Debian package poppler-utils, scripts/install-deps)";
    selectLanguage("1031", 2);
    frmMain().setDeviceMode(1);
    frmMain().setSavedIntoXML(true);
    fillFourPole();

    const QString text = pdfText(printFromFrame(1));
    ASSERT_EQ(window.navigated.size(), 1);
    EXPECT_EQ(QFileInfo(window.navigated[0]).fileName(), QStringLiteral("KestavoPrint.htm"));
    expectAll(text, {
        QStringLiteral("Leistungsschalter-Projekt - Pump <P1> & \"Main\""),  // title (header and heading)
        QStringLiteral("Gespeichert am ") + userDate(QDate(2026, 3, 4)) + QStringLiteral(" 05:06:07"),
        QStringLiteral("Seriennummer"), QStringLiteral("7654321"), QStringLiteral("HR <630> & Co"),
        QStringLiteral("Erdschlussmodul"), QStringLiteral("630 A"), QStringLiteral("Motorschutz"),
        QStringLiteral("O'Neill's"), QStringLiteral("2 & 3 March"),  // a comment date that is no date stays
        QStringLiteral("line one"), QStringLiteral("line two"),
        QStringLiteral("Schaltereinstellungen"), QStringLiteral("Sollwerte"), QStringLiteral("× In"), QStringLiteral("ms"),
        QStringLiteral("Auslöseursachen"), QStringLiteral("Kurzzeitverzögerter Kurzschluss (Isd)"),
        QStringLiteral("Motorschutz"), QStringLiteral("Lastwarnung"), QStringLiteral("Unsymmetrie"),
        QStringLiteral("Phasen"), QStringLiteral("L1 & N"),
        QStringLiteral("Ströme"), QStringLiteral("12,5"), QStringLiteral("2,06"), QStringLiteral("Erdschlussstrom"),
        userDate(QDate(2026, 3, 3)), QStringLiteral("09:05:07"),  // the live values' date
        // Records 2 and 5, named as the pages name them.
        QStringLiteral("Diagnose 03"), userDate(QDate(2025, 12, 31)), QStringLiteral("Diagnose 06"), QStringLiteral("P1 <5>"),
        QStringLiteral("Trendeinstellungen"), QStringLiteral("relativ (%)"), QStringLiteral("60 s"),
        QStringLiteral("Seite 1 von"),
    });
    EXPECT_FALSE(text.contains(QStringLiteral("Text("))) << text.toStdString();
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(ShippedPrintTest, PreviewingAnIxoProjectShowsItsDataButNeverThePassword)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is needed to read the PDF back (Debian package poppler-utils, scripts/install-deps)";
    selectLanguage("1033", 1);
    frmMain().setDeviceMode(2);
    frmMain().setSavedIntoXML(true);
    fillIxo(0x50, true);
    ixo.newParam.Passwort = 8642;

    const QString text = pdfText(printFromFrame(0));
    ASSERT_EQ(window.navigated.size(), 1);
    expectAll(text, {
        QStringLiteral("Ixo project - Motor M1 & M2"), QStringLiteral("Saved on ") + userDate(QDate(2026, 3, 4)),
        QStringLiteral("Firmware version"), QStringLiteral("4711"),
        QStringLiteral("J. <Doe>"), userDate(QDate(2026, 3, 1)), QStringLiteral("first"), QStringLiteral("second"),
        QStringLiteral("HR 630"), QStringLiteral("Display language"), QStringLiteral("Acknowledgement"),
        QStringLiteral("Motor function"), QStringLiteral("2500 ms"), QStringLiteral("Remote drive"),
        QStringLiteral("Output conditions"), QStringLiteral("Q5"), QStringLiteral("Display lines"),
        QStringLiteral("Parameters"), QStringLiteral("Fixed value"), QStringLiteral("I2t"),
        QStringLiteral("Labels"), QStringLiteral("Stop & <hold>"), QStringLiteral("Out 5"),
    });
    EXPECT_FALSE(text.contains(QStringLiteral("8642"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("PROFIBUS")));  // newer firmware: no profile
    EXPECT_EQ(messages.count(), 0);
}

namespace {

// The shipped database's three-pole breaker whose settings lists the settings prints use.
DeviceDataType settingsBreaker()
{
    DeviceDataType d;
    d.strBaugruppe = QStringLiteral("LS3");
    d.strGeraetetyp = QStringLiteral("1");
    d.VersionLS_SW = QStringLiteral("1.2.0");
    d.Polzahl = 3;
    d.Iu = 250;
    return d;
}

} // namespace

// A setting list that nothing filled prints as not available, never as the start positions: the
// target settings, which nothing in breaker mode sets, and the switch settings of the demo
// breaker, whose data carry no switch positions. The project file keeps every element of such a
// list, with the index that means no value; opened again and saved, it prints the same.
TEST_F(ShippedPrintTest, SettingListsNothingFilledPrintAsNotAvailable)
{
    const auto section = [](const QString& page, const QString& title) {
        const int start = page.indexOf(QLatin1Char('>') + title + QStringLiteral("</h3>"));
        if (start < 0)
            return QStringLiteral("<no section %1>").arg(title);
        const int end = page.indexOf(QStringLiteral("<h"), start + title.size() + 6);
        return page.mid(start, end < 0 ? -1 : end - start);
    };
    const DeviceDataType d = settingsBreaker();
    LS_DataType akt;
    akt.DatenVorhanden = true;
    akt.Datum = QStringLiteral("2026-03-03");
    akt.Uhrzeit = QStringLiteral("9:05:07");
    const ParameterType reported{2, 2, 2, 2, 2, 0, 0, 0};

    struct Case {
        const char* what;
        std::function<void()> fill;
        QStringList notAvailable;  // print texts of the sections
        QStringList filled;
    };
    const Case cases[] = {
        {"breaker mode: switches and settings reported, no targets",
         [&] {
             dl.setDeviceData(d);
             LS_DataType withSwitches = akt;
             withSwitches.HW = ParameterType{1, 1, 1, 1, 1, 0, 0, 0};
             dl.setAktDaten(withSwitches);
             dl.setAktParam(reported);
             dl.setAktParamVal(ParameterValType{1, 8, 16, 8, 300, 0, 0, false, false});
         },
         {QStringLiteral("763")},
         {QStringLiteral("762"), QStringLiteral("772")}},
        {"demo mode: the demo breaker reports settings, no switch positions",
         [&] {
             dl.setDemoMode(true);
             dl.demo().setDemoDeviceData(d);
             dl.demo().setDemoAktDaten(akt);
             dl.demo().setDemoAktParam(reported);
             dl.Link();
             dl.NewData();
             ASSERT_EQ(dl.AktParam(), reported);
         },
         {QStringLiteral("762"), QStringLiteral("763")},
         {QStringLiteral("772")}},
    };
    frmMain().setDeviceMode(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.fill();
        if (HasFatalFailure())
            return;
        for (const auto& [id, position] : {std::pair{"1033", 1}, {"1031", 2}}) {
            SCOPED_TRACE(id);
            selectLanguage(id, position);
            const QString notAvailable = GetResText(10100, QStringLiteral("Druckvorlage"));
            ASSERT_FALSE(notAvailable.isEmpty());
            const QString file = path(QStringLiteral("breaker %1 %2.xml").arg(QLatin1String(id)).arg(c.what[0]));
            for (int pass = 0; pass < 2; ++pass) {
                SCOPED_TRACE(pass == 0 ? "saved" : "opened and saved again");
                if (pass == 1) {
                    ASSERT_TRUE(files.DatenLaden(file, false));
                }
                ASSERT_TRUE(files.DatenSpeichern(file));
                ASSERT_TRUE(project::Create_HTMLPage(file));
                const QString page = unicodeText(QString(file).replace(QStringLiteral(".xml"), QStringLiteral(".htm")));
                for (const QString& n : c.notAvailable) {
                    const QString s = section(page, GetResText(n.toInt(), QStringLiteral("Druckvorlage")));
                    EXPECT_TRUE(s.contains(notAvailable)) << s.toStdString();
                    EXPECT_FALSE(s.contains(QStringLiteral("× In")) || s.contains(QStringLiteral(" s<")) || s.contains(QStringLiteral("ms<")))
                        << s.toStdString();
                }
                for (const QString& n : c.filled) {
                    const QString s = section(page, GetResText(n.toInt(), QStringLiteral("Druckvorlage")));
                    EXPECT_FALSE(s.contains(notAvailable)) << s.toStdString();
                    EXPECT_TRUE(s.contains(QStringLiteral("× In"))) << s.toStdString();
                }
                // The file keeps the elements of the list, each saying it holds no value.
                const QString xml = unicodeText(file);
                const int targets = xml.indexOf(QStringLiteral("<Sollwerte>"));
                ASSERT_GE(targets, 0);
                EXPECT_TRUE(xml.mid(targets, 400).contains(
                    QStringLiteral("<Ir Idx=\"255\" Wert=\"undef\" Unit=\"A\" Depends=\"In\"/>")))
                    << xml.mid(targets, 400).toStdString();
            }
        }
    }
    EXPECT_EQ(messages.count(), 0) << messages.messages().value(0).text.toStdString();
}

// A reported setting outside its type's list prints at the position the breaker reported, its
// value not available, never as the index that stands for no value; the list says that the
// breaker reported positions outside its type's lists.
TEST_F(ShippedPrintTest, AReportedSettingOutsideItsListPrintsAsNotAvailable)
{
    const DeviceDataType d = settingsBreaker();
    LS_DataType akt;
    akt.DatenVorhanden = true;
    frmMain().setDeviceMode(1);
    selectLanguage("1033", 1);
    dl.setDeviceData(d);
    dl.setAktDaten(akt);
    dl.setAktParam(ParameterType{2, 2, 2, 2, 2, 0, 0, 0});
    dl.setAktParamVal(ParameterValType{1, 8, 16, 8, 300, 0, 0, false, false});
    const QString file = path(QStringLiteral("outside.xml"));
    ASSERT_TRUE(files.DatenSpeichern(file));
    QString xml = unicodeText(file);
    const int live = xml.indexOf(QStringLiteral("<AktuelleWerte"));
    const QString inList = QStringLiteral("<Ir Idx=\"2\"");
    const int ir = xml.indexOf(inList, live);
    ASSERT_GT(ir, live);
    xml.replace(ir, inList.size(), QStringLiteral("<Ir Idx=\"20\""));
    ASSERT_TRUE(files.DatenLaden(writeUnicode(QStringLiteral("outside.xml"), xml), false)) << messages.messages().value(0).text.toStdString();
    ASSERT_TRUE(files.DatenSpeichern(file));
    ASSERT_TRUE(project::Create_HTMLPage(file));
    const QString page = unicodeText(QString(file).replace(QStringLiteral(".xml"), QStringLiteral(".htm")));
    const QString title = GetResText(772, QStringLiteral("Druckvorlage"));
    const int from = page.indexOf(QLatin1Char('>') + title + QStringLiteral("</h3>"));
    ASSERT_GE(from, 0);
    const QString reported = page.mid(from, page.indexOf(QStringLiteral("</table>"), from) - from);
    EXPECT_FALSE(reported.contains(QStringLiteral(">255<"))) << reported.toStdString();
    EXPECT_TRUE(reported.contains(GetResText(11201, QStringLiteral("Druckvorlage")))) << reported.toStdString();
    EXPECT_FALSE(reported.contains(GetResText(10100, QStringLiteral("Druckvorlage")))) << reported.toStdString();
    const QString na = GetResText(202, QStringLiteral("KyrIxoControl"));
    // The Ir row, the first after the heading row: name, position and value.
    const int row = reported.indexOf(QStringLiteral("<tr>"));
    ASSERT_GT(row, 0);
    const QString irRow = reported.mid(row).section(QStringLiteral("</tr>"), 0, 0);
    EXPECT_TRUE(irRow.contains(QStringLiteral(">20<"))) << reported.toStdString();
    EXPECT_EQ(irRow.count(QStringLiteral(">") + na + QStringLiteral("<")), 1) << reported.toStdString();
}

TEST_F(ShippedPrintTest, APageThatCannotBeMadeIsNeverPrinted)
{
    selectLanguage("1033", 1);
    frmMain().setDeviceMode(1);
    fillThreePole();
    ASSERT_TRUE(QFileInfo::exists(printFromFrame(1)));
    ASSERT_EQ(window.navigated.size(), 1);
    const QString olderPage = window.navigated[0];
    ASSERT_TRUE(QFileInfo::exists(olderPage));

    // The older page still lies where the new one would go; it is not printed again.
    frmMain().setstrStylesheet(path(QStringLiteral("missing.xsl")));
    const QString pdf = printFromFrame(1);
    EXPECT_EQ(window.navigated.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(pdf));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].title, QStringLiteral("Create_HTMLPage"));
    EXPECT_TRUE(messages.messages()[0].text.endsWith(QStringLiteral(" Line: 3"))) << messages.messages()[0].text.toStdString();
}

// The longest user information a project keeps, in lines as short as they come, prints line by
// line (in a breaker project it is an attribute, in an Ixo project the comment's text): every
// line in its order, a line break between two lines, CRs dropped, without any box. The page
// declares the encoding it is written in.
TEST_F(ShippedPrintTest, TheLongestUserInformationPrintsLineByLine)
{
    selectLanguage("1033", 1);
    // "a0", "&1", "<2", ... joined by CR LF, as long as a project keeps; some lines empty.
    QString info;
    QStringList lines;
    for (int i = 0;; ++i) {
        const QString line = i % 7 == 3 ? QString() : QStringLiteral("%1%2").arg(QLatin1Char("a&<\"'"[i % 5])).arg(i);
        if (info.size() + 2 + line.size() > kMaxUserInformation)
            break;
        info += (lines.isEmpty() ? QString() : QStringLiteral("\r\n")) + line;
        lines << line;
    }
    ASSERT_GT(lines.size(), 10000);
    // The page's text of the lines: escaped, a line break between two.
    QStringList shown;
    for (const QString& line : lines)
        shown << line.toHtmlEscaped().replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    const QString expected = shown.join(QStringLiteral("<br>"));

    for (const int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        frmMain().setDeviceMode(mode);
        if (mode == 1) {
            fillThreePole();
            CommentType c = dl.Comments();
            c.Benutzerinformation = info;
            dl.setComments(c);
        } else {
            fillIxo(0x50, true);
            ixo.comments.Benutzerinformation = info;
        }
        const QString file = path(QStringLiteral("long%1.xml").arg(mode));
        ASSERT_TRUE(files.DatenSpeichern(file));
        ASSERT_TRUE(project::Create_HTMLPage(file));
        const QString page = unicodeText(PrintPageName(file));
        // The page's serialiser may break the cell's text into lines of its own.
        QString flat = page;
        flat.remove(QLatin1Char('\n'));
        EXPECT_TRUE(flat.contains(QStringLiteral(">") + expected + QStringLiteral("<"))) << flat.left(3000).toStdString();
        EXPECT_FALSE(page.contains(QLatin1Char('\r')));
        EXPECT_TRUE(page.contains(QStringLiteral("charset=UTF-16")));
        EXPECT_EQ(messages.count(), 0) << messages.messages().value(0).text.left(300).toStdString();
    }
}

// Every coded field of a project prints as the name the program shows for it, in the selected
// language; a value that is no number gets no unit; every date on the page, the header's
// included, is in the short date form of that language; currents are rounded as the pages round
// them, with the language's decimal sign; the footer is in the selected language.
TEST_F(ShippedPrintTest, CodedFieldsPrintAsNamesInTheProgramsLanguageWithOneDateForm)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is needed to read the PDF back (Debian package poppler-utils, scripts/install-deps)";
    struct Row {
        const char* label;
        const char* name;  // what must follow the label in its table row
    };
    struct Case {
        const char* what;
        int deviceMode;
        const char* language;
        int position;
        std::vector<Row> rows;
        std::vector<const char*> absent;  // codes, units after words, the other language's footer
        std::vector<QDate> dates;         // dates of the project that the page shows
    };
    const Case cases[] = {
        {"breaker, English", 1, "1033", 1,
         {{"Type", "LS4"},  // the identification page's labels
          {"Device", "HR <630> & Co"},
          {"Function", "Motor protection"},
          {"Number of poles", "4"},
          {"Neutral conductor", "Neutral 100 %"},
          {"Tr", "9 n/a"},  // a target position the database has no value for
          {"L1", "L1 & N"},
          {"L2", "Load warning (relative to Ir)"},
          {"L3", "Tripped"},
          {"Trend values", "relative (%)"},
          {"Saved on", "3/4/2026"},
          {"I1", "12.5 2.0"},  // currents as the pages show them: "##0.0#"
          {"I2", "13.0 2.06"},
          {"IN", "1.25 0.25"}},
         {"undef", "Seite", "Frame size", "2.0625"},
         {QDate(2026, 3, 4), QDate(2026, 3, 3), QDate(2025, 12, 31)}},
        {"breaker, German", 1, "1031", 2,
         {{"Typ", "LS4"},
          {"Gerät", "HR <630> & Co"},
          {"Funktion", "Motorschutz"},
          {"Polzahl", "4"},
          {"Neutralleiter", "Neutralleiter 100 %"},
          {"Tr", "9 n.v."},
          {"L3", "Ausgelöst"},
          {"Trendwerte", "relativ (%)"},
          {"Gespeichert am", "04.03.2026"},
          {"I1", "12,5 2,0"},
          {"I2", "13,0 2,06"},
          {"IN", "1,25 0,25"}},
         {"undef", "Page ", "Baugröße", "2,0625", "2.06"},
         {QDate(2026, 3, 4), QDate(2026, 3, 3), QDate(2025, 12, 31)}},
        {"Ixo, English", 2, "1033", 1,
         {{"Motor function", "Star-delta starter"},
          {"Switching element type", "unknown"},
          {"Remote drive", "off"},
          {"Neutral conductor", "Neutral 100 %"},
          {"Q0", "Trip"},
          {"Q1", "Overload trip (L)"},
          {"Q2", "Reversing starter"},
          {"Q3", "unknown"},
          {"1", "Highest current"},
          {"2", "Earth-fault current"},
          {"4", "Current L1"},
          {"Isd", "n/a n/a adjustable"},  // a setting not defined: n/a as on the page, never "-"
          {"I2 / Q2", "Stop & <hold>"}},
         {"undef", "Seite", "free", "Q2 101"},
         {QDate(2026, 3, 4), QDate(2026, 3, 1)}},
        {"Ixo, German", 2, "1031", 2,
         {{"Motorfunktion", "Stern-Dreieck-Starter"},
          {"Schaltelementtyp", "unbekannt"},
          {"Fernantrieb", "aus"},
          {"Q0", "Auslösung"},
          {"Q2", "Wendestarter"},
          {"Q3", "unbekannt"},
          {"3", "Last"},
          {"Isd", "n.v. n.v. einstellbar"}},
         {"undef", "Page ", "free", "Q2 101"},
         {QDate(2026, 3, 4), QDate(2026, 3, 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        selectLanguage(c.language, c.position);
        frmMain().setDeviceMode(c.deviceMode);
        frmMain().setSavedIntoXML(true);
        if (c.deviceMode == 1) {
            fillFourPole();
            dl.setSollParam(ParameterType{0, 0, 9, 0, 0, 0, 0, 0});  // Tr above the list's highest position
            LS_DataValType live = dl.AktDatenVal();
            live.Status_Val.Phase2 = QStringLiteral("1");  // the data layer's phase states are codes
            live.Status_Val.Phase3 = QStringLiteral("4");
            dl.setAktDatenVal(live);
        } else {
            fillIxo(0x50, true);
        }
        // pdftotext puts the cells of a table row on one line, apart by blanks.
        const QString pdf = printFromFrame(0);
        QString text = pdfText(pdf);
        ASSERT_FALSE(text.isEmpty());
        text.replace(QRegularExpression(QStringLiteral("[ \t]+")), QStringLiteral(" "));

        for (const Row& row : c.rows) {
            const QRegularExpression cell(QStringLiteral("(^|\\s)") + QRegularExpression::escape(QString::fromUtf8(row.label))
                                              + QStringLiteral(" ") + QRegularExpression::escape(QString::fromUtf8(row.name))
                                              + QStringLiteral("( |$)"),
                                          QRegularExpression::MultilineOption);
            EXPECT_TRUE(text.contains(cell)) << row.label << " should read " << row.name << "\n" << text.toStdString();
        }
        for (const char* part : c.absent)
            EXPECT_FALSE(text.contains(QString::fromUtf8(part))) << part;
        // Every unit stands a blank after its number.
        static const QRegularExpression gluedUnit(QStringLiteral("\\b\\d+(?:[.,]\\d+)?(?:m?s|A)\\b"));
        const QString raw = pdfText(pdf, false);
        EXPECT_TRUE(raw.contains(QRegularExpression(QStringLiteral("\\d m?s\\b"))));
        EXPECT_FALSE(raw.contains(gluedUnit)) << "a unit without its blank: " << gluedUnit.match(raw).captured().toStdString();

        // One date form: the program's language's, in the body and in the header.
        for (const QDate& d : c.dates)
            EXPECT_TRUE(text.contains(userDate(d))) << userDate(d).toStdString();
        EXPECT_TRUE(text.contains(userDate(QDate::currentDate())));
        static const QRegularExpression dateLike(QStringLiteral("\\b(\\d{4}[./-]\\d{1,2}[./-]\\d{1,2}|\\d{1,2}[./-]\\d{1,2}[./-]\\d{4})\\b"));
        for (auto it = dateLike.globalMatch(text); it.hasNext();) {
            const QString found = it.next().captured();
            EXPECT_TRUE(QLocale().toDate(found, userDateFormat()).isValid()) << found.toStdString();
        }

        const bool english = QLatin1String(c.language) == QLatin1String("1033");
        EXPECT_TRUE(text.contains(QRegularExpression(english ? QStringLiteral("Page 1 of [1-9]") : QStringLiteral("Seite 1 von [1-9]"))));
    }
    EXPECT_EQ(messages.count(), 0);
}

// A project that was never saved (nor opened) has no save date: its print says that it is not
// saved, in both modes and languages; once saved, the save date is back.
TEST_F(ShippedPrintTest, APrintOfDataNeverSavedSaysItIsNotSaved)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is needed to read the PDF back (Debian package poppler-utils, scripts/install-deps)";
    struct Case {
        int deviceMode;
        const char* language;
        int position;
        const char* notSaved;
        const char* savedOn;
    };
    const Case cases[] = {
        {1, "1033", 1, "Not saved", "Saved on"},
        {1, "1031", 2, "Nicht gespeichert", "Gespeichert am"},
        {2, "1033", 1, "Not saved", "Saved on"},
        {2, "1031", 2, "Nicht gespeichert", "Gespeichert am"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.deviceMode) + " " + c.language);
        selectLanguage(c.language, c.position);
        frmMain().setDeviceMode(c.deviceMode);
        if (c.deviceMode == 1)
            fillFourPole();
        else
            fillIxo(0x50, true);
        for (const bool saved : {false, true}) {
            frmMain().setSavedIntoXML(saved);
            const QString text = pdfText(printFromFrame(1));
            ASSERT_FALSE(text.isEmpty());
            EXPECT_EQ(text.contains(QString::fromUtf8(c.notSaved)), !saved) << text.toStdString();
            EXPECT_EQ(text.contains(QString::fromUtf8(c.savedOn)), saved) << text.toStdString();
        }
    }
    EXPECT_EQ(messages.count(), 0);
}

// Direction and control characters in what the project holds (the designation, the plant
// identifier, the author, the user information) print as marks: the title, the page header and
// the comment table read as the file holds them, in both device modes; line breaks stay.
TEST_F(ShippedPrintTest, DirectionCharactersFromTheProjectPrintAsMarks)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is needed to read the PDF back (Debian package poppler-utils, scripts/install-deps)";
    selectLanguage("1033", 1);
    const QString mark(QChar(QChar::ReplacementCharacter));
    const QString designation = QStringLiteral("DESIG\u202EEVIL");
    const QString plant = QStringLiteral("PLANT\u2067TNALP");
    const QString author = QStringLiteral("AUTH\u202BROHTUA\u0085");
    const QString info = QStringLiteral("FIRST\u202DLINE\r\nSECOND\u2028LINE");
    for (const int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        projectWithComments(mode, designation, plant, author, info);
        const QString text = pdfText(printFromFrame(1), false);
        ASSERT_FALSE(window.navigated.isEmpty());
        const QString page = unicodeText(window.navigated.back());
        for (const QChar c : page)
            EXPECT_NE(c.category(), QChar::Other_Format) << "U+" << QString::number(c.unicode(), 16).toStdString();
        for (const QString& shown : {QStringLiteral("DESIG") + mark + QStringLiteral("EVIL"),
                                     QStringLiteral("PLANT") + mark + QStringLiteral("TNALP"),
                                     QStringLiteral("AUTH") + mark + QStringLiteral("ROHTUA") + mark,
                                     QStringLiteral("FIRST") + mark + QStringLiteral("LINE"),
                                     QStringLiteral("SECOND") + mark + QStringLiteral("LINE")}) {
            EXPECT_TRUE(page.contains(shown)) << shown.toStdString();
            EXPECT_TRUE(text.contains(shown)) << shown.toStdString() << "\n" << text.toStdString();
        }
        // The title heads the page and stands in the page header.
        EXPECT_GE(text.count(QStringLiteral("DESIG") + mark + QStringLiteral("EVIL")), 2) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("LIVE"))) << text.toStdString();
    }
    EXPECT_EQ(messages.count(), 0);
}

// What moves nothing prints as typed: a soft hyphen, a zero-width space, a word joiner, the
// direction marks and a byte-order mark stand in the page as the project holds them, and neither
// the page nor the print shows a mark for them.
TEST_F(ShippedPrintTest, InvisibleCharactersThatMoveNothingPrintAsTyped)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is needed to read the PDF back (Debian package poppler-utils, scripts/install-deps)";
    selectLanguage("1033", 1);
    const QString mark(QChar(QChar::ReplacementCharacter));
    const QString designation = QStringLiteral("Schalt\u00ADanlage");
    const QString plant = QStringLiteral("PLANT\u200BNORD\u2060SUED");
    const QString author = QStringLiteral("\u200EAUTHOR\u200F\u061C");
    const QString info = QStringLiteral("\uFEFFFIRST LINE");
    for (const int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        projectWithComments(mode, designation, plant, author, info);
        const QString text = pdfText(printFromFrame(1), false);
        ASSERT_FALSE(window.navigated.isEmpty());
        const QString page = unicodeText(window.navigated.back());
        for (const QString& typed : {designation, plant, author, info})
            EXPECT_TRUE(page.contains(typed)) << typed.toStdString();
        EXPECT_FALSE(page.contains(mark));
        EXPECT_FALSE(text.contains(mark)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("AUTHOR"))) << text.toStdString();
    }
    EXPECT_EQ(messages.count(), 0);
}

// A plant identifier of 50,000 emoji sequences, or of one letter with 200,000 combining accents,
// is cut short with "…" before the page is laid out: File → Print ends at once, the PDF written
// (the window froze 77 s and 23 s). Each print runs in a child bounded in time.
TEST_F(ShippedPrintTest, AnEndlessPlantIdentifierIsCutShortBeforeTheLayout)
{
    selectLanguage("1033", 1);
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    const std::vector<std::pair<const char*, QString>> plants{
        {"emoji sequences", family.repeated(50000)},
        {"combining accents", QStringLiteral("A") + QString(200000, QChar(0x0301))},
    };
    for (const auto& [what, plant] : plants) {
        SCOPED_TRACE(what);
        projectWithComments(1, QStringLiteral("Feeder 4"), QStringLiteral("PLANT") + plant, QStringLiteral("Author"),
                            QStringLiteral("Info"));
        // The child before wrote the PDF of this name.
        QFile::remove(path(QStringLiteral("page%1.pdf").arg(window.navigated.size())));
        const testsupport::ChildEnd end = testsupport::RunBoundedChild(4096, 60, [&] {
            // The print folder the frame makes in this child goes with it.
            const auto removeFolder = qScopeGuard([this] {
                if (frame)
                    frame->Delete_TempFiles();
            });
            const QString pdf = printFromFrame(1);
            if (window.navigated.isEmpty() || !QFileInfo::exists(pdf))
                return 1;
            const QString page = unicodeText(window.navigated.back());
            const qsizetype at = page.indexOf(QStringLiteral("PLANT"));
            if (at < 0 || page.contains(QStringLiteral("PLANT") + plant))
                return 2;
            // Its start is on the page, then "…".
            if (!page.mid(at).startsWith(QStringLiteral("PLANT") + plant.left(100)) || !page.mid(at).contains(QChar(0x2026)))
                return 3;
            for (const testsupport::RecordedMessage& m : messages.messages())
                std::fprintf(stderr, "box: %s\n", qPrintable(m.text.left(300)));
            return messages.count() == 0 ? 0 : 4;
        });
        EXPECT_TRUE(end.ok()) << "signal " << end.signal << " (SIGALRM: the print froze), status " << end.code;
    }
}

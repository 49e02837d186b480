// The export panel of the trip-curve page: the set-up from the settings, the path dialog with
// its "do not show again" box, and the export button's error reports.

#include "export/kyrexcelexp2.h"
#include "export/userworkbook.h"
#include "main_control/exportpanel.h"
#include "main_control/exportpathdialog.h"
#include "main_control/marvent.h"
#include "main_control/tests/marventtestpeer.h"
#include "main_control/tests/fakes.h"
#include "main_control/tripcurvepage.h"
#include "platform/registry.h"
#include "testsupport/messagerecorder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace maincontroltest;

// Helpers that reach into private parts of the control, the trip-curve page and its export panel;
// all except setDevice assume the page exists, so build runs first.
struct MarventTestPeer::Export {
    // The page's controls as the page makes them when first shown, before anything else happens.
    static void build(Marvent& c) { c.page<TripCurvePage>()->buildCurvePage(); }
    // Calls the button handler directly instead of clicking a widget.
    static void click(Marvent& c) { c.page<TripCurvePage>()->m_exportPanel->btnExcelExport_Click(); }
    static void init(Marvent& c) { c.page<TripCurvePage>()->m_exportPanel->InitExcelExport(); }
    static void setDialog(Marvent& c, std::function<void(ExportPathDialog&)> f)
    {
        // Replaces the modal dialog run with a function that acts on the dialog in place, so
        // nothing blocks.
        c.page<TripCurvePage>()->m_exportPanel->m_runExportDialog = std::move(f);
    }
    // Dereferences the panel's export object, which must exist, so the page must have been built.
    static KyrExcelExp2& exp(Marvent& c) { return *c.page<TripCurvePage>()->m_exportPanel->m_KyrExcelExp1; }
    static void setValues(Marvent& c, const BreakerExportValues& v) { c.page<TripCurvePage>()->setExportValues(v); }
    // Writes the device field directly without ChangeDevice, so no page is rebuilt.
    static void setDevice(Marvent& c, int16_t d) { c.m_iDevice = d; }
};
using MarventExportPeer = MarventTestPeer::Export;

namespace {

// The HKCU key that userValue writes; the install file holds the same settings under the lowercase
// section [filename8].
const QString kKey = QStringLiteral("Filename8");

// The control's texts, where a file that was not found names the file.
class ExportTexts : public FakeTexts {
public:
    QString GetResourceText(const QString& objectName, int number) override
    {
        // Both texts carry %1, which the control fills with a file path, as the expected messages
        // show; other texts fall back to "K<n>".
        if (objectName == QLatin1String("Rahmen") && number == 10202)
            return QStringLiteral("%1 was not found.");
        if (objectName == QLatin1String("KyrIxoControl") && number == 10751)
            return QStringLiteral("%1 names no export configuration.");
        return FakeTexts::GetResourceText(objectName, number);
    }
};

class ExportPanel : public ::testing::Test {
protected:
    ExportPanel()
    {
        MarventExportPeer::build(control);
        // The three current settings files are saved for the destructor, then all three are
        // redirected to ini files in the temp dir.
        RegistryStore& reg = RegistryStore::instance();
        for (int h = 0; h < 3; ++h)
            m_oldFiles[h] = reg.file(h);
        reg.setFiles(dir.filePath(QStringLiteral("hkcr.ini")), dir.filePath(QStringLiteral("hkcu.ini")),
                     dir.filePath(QStringLiteral("hklm.ini")));
        // The workbook is copied beside the configuration, whose IEC norm path is the temp dir, so
        // exports write this copy.
        QFile::copy(QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/../export/tests/data/book.xlsx"), dir.filePath("book.xlsx"));
        QFile cfg(dir.filePath(QStringLiteral("export.xml")));
        cfg.open(QIODevice::WriteOnly);
        // The IEC norm maps frame 3, column 2, unit QP to cells D5 to D8; a second UL/CSA norm has
        // its own path and file.
        cfg.write(QStringLiteral("<zandrix><export>"
                                 "<norm value=\"IEC\" path=\"%1\" filename=\"book.xlsx\"><family name=\"Kyr\">"
                                 "<bg value=\"3\" name=\"Frame 3\"><col nr=\"2\"><unit name=\"QP\">"
                                 "<pos name=\"name\" col=\"D\" row=\"5\"/><pos name=\"device\" col=\"D\" row=\"6\"/>"
                                 "<pos name=\"tripunit\" col=\"D\" row=\"7\"/><pos name=\"In\" col=\"D\" row=\"8\"/>"
                                 "</unit></col></bg></family></norm>"
                                 "<norm value=\"UL/CSA\" path=\"/ul\" filename=\"ul.xlsx\"/></export></zandrix>")
                      .arg(dir.path())
                      .toUtf8());
        cfg.close();
        control.setobKyrResText(&texts);
        // The values below match the configuration: frame 3, unit QP, norm IEC.
        MarventExportPeer::setDevice(control, Marvent::DeviceIxo);
        BreakerExportValues v;
        v.m_bg = 3;
        v.m_typ = QStringLiteral("QP");
        v.m_norm = QStringLiteral("IEC");
        v.m_nam = QStringLiteral("Q1");
        MarventExportPeer::setValues(control, v);
        // The scripted dialog counts its showings, records the path it offers, ticks "do not show
        // again" if asked, then presses OK or Cancel as answerOk says.
        MarventExportPeer::setDialog(control, [this](ExportPathDialog& d) {
            ++shown;
            shownPath = d.m_txtPathFilename->text();
            if (tickBox)
                d.m_chkNotShowDialog->click();
            (answerOk ? d.m_okButton : d.m_cancelButton)->click();
        });
    }
    ~ExportPanel() override
    {
        control.setobKyrResText(nullptr);
        // Puts back the settings files saved in the constructor.
        RegistryStore::instance().setFiles(m_oldFiles[0], m_oldFiles[1], m_oldFiles[2]);
    }
    void machineValue(const QString& name, const QString& value)
    {
        QFile f(dir.filePath(QStringLiteral("hklm.ini")));
        f.open(QIODevice::Append);
        // Appends raw ini text with the name lowercased and prefixed: "QTV_Konf" becomes
        // "v_qtv_konf=s:<path>" under [filename8]; each call repeats the section header.
        f.write(QStringLiteral("[filename8]\nv_%1=s:%2\n").arg(name.toLower(), value).toUtf8());
    }
    void userValue(const QString& name, const QString& value)
    {
        // Creates the key first, then writes the string through the store.
        RegistryStore::instance().createKey(HKEY_CURRENT_USER_IDX, kKey);
        RegistryStore::instance().writeString(HKEY_CURRENT_USER_IDX, kKey, name, value);
    }
    QByteArray book()
    {
        QFile f(dir.filePath(QStringLiteral("book.xlsx")));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    // Declared first, so it is deleted last, after the control and the recorder.
    QTemporaryDir dir;
    testsupport::MessageRecorder messages;
    ExportTexts texts;
    Marvent control;
    int shown = 0;
    QString shownPath;
    // By default the dialog answers OK and leaves the box unticked.
    bool tickBox = false;
    bool answerOk = true;
    // The three settings files in use before the redirect.
    QString m_oldFiles[3];
};

TEST_F(ExportPanel, DialogBoxWritesItsChoiceAtOnceAndCancelExportsNothing)
{
    // Only the configuration path is set; the workbook folder comes from the configuration.
    machineValue(QStringLiteral("QTV_Konf"), dir.filePath(QStringLiteral("export.xml")));
    MarventExportPeer::init(control);
    ASSERT_EQ(messages.count(), 0);
    // Column choice 1, which the second export writes into.
    control.findChild<QComboBox*>(QStringLiteral("comExcelSpalte"))->setCurrentIndex(1);
    const QByteArray before = book();

    tickBox = true;
    answerOk = false;
    MarventExportPeer::click(control);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(shownPath, dir.filePath(QStringLiteral("book.xlsx")));
    // The ticked box is stored at once as Export_Dialog = 0 in HKCU, even though the export was
    // cancelled.
    EXPECT_EQ(RegistryStore::instance().readValue(HKEY_CURRENT_USER_IDX, kKey, QStringLiteral("Export_Dialog"))->dword, 0u);
    EXPECT_EQ(book(), before) << "cancel leaves the workbook untouched";

    // The next export runs without the dialog, into the selected column.
    MarventExportPeer::click(control);
    // With Export_Dialog at 0 the dialog is not shown again.
    EXPECT_EQ(shown, 1);
    EXPECT_NE(book(), before);
    ASSERT_EQ(messages.count(), 1);
    // One report after a successful export, text 642 from the fallback.
    EXPECT_EQ(messages.messages()[0].text, QStringLiteral("K642"));
}

TEST_F(ExportPanel, WorkbookPathFromTheSettingsUserBeforeMachine)
{
    machineValue(QStringLiteral("QTV_Konf"), dir.filePath(QStringLiteral("export.xml")));
    // The machine folder replaces the configuration's path for every norm, UL/CSA too, whose
    // configuration path is /ul.
    machineValue(QStringLiteral("QTV_Path"), QStringLiteral("/machine"));
    answerOk = false;
    MarventExportPeer::init(control);
    MarventExportPeer::click(control);
    EXPECT_EQ(shownPath, QStringLiteral("/machine/book.xlsx"));
    EXPECT_EQ(MarventExportPeer::exp(control).GetFilepath(QStringLiteral("UL/CSA")), QStringLiteral("/machine"));
    // User values take precedence over machine values, for both the folder and the file name.
    userValue(QStringLiteral("QTV_Path"), QStringLiteral("/user"));
    userValue(QStringLiteral("QTV_Name"), QStringLiteral("mine.xlsm"));
    MarventExportPeer::click(control);
    EXPECT_EQ(shownPath, QStringLiteral("/user/mine.xlsm"));
    EXPECT_EQ(messages.count(), 0);
}

// The configuration names the sample beside it (a relative folder): the export writes the user's
// copy in the user's data folder, made on first use, and the sample stays as shipped.
TEST_F(ExportPanel, DefaultWorkbookIsTheUsersCopyOfTheSample)
{
    const QString program = dir.filePath(QStringLiteral("program"));
    const QString userData = dir.filePath(QStringLiteral("home/.local/share/Kestavo"));
    ASSERT_TRUE(QDir().mkpath(program));
    ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("book.xlsx")), program + QStringLiteral("/book.xlsx")));
    QFile cfg(dir.filePath(QStringLiteral("export.xml")));
    ASSERT_TRUE(cfg.open(QIODevice::ReadOnly));
    // The temp dir path becomes ".", so the copied configuration's norm path is relative.
    const QByteArray configuration = cfg.readAll().replace(dir.path().toUtf8(), ".");
    cfg.close();
    QFile sampleCfg(program + QStringLiteral("/export.xml"));
    ASSERT_TRUE(sampleCfg.open(QIODevice::WriteOnly));
    sampleCfg.write(configuration);
    sampleCfg.close();
    const QString sample = program + QStringLiteral("/book.xlsx");
    // The sample is made read-only.
    ASSERT_TRUE(QFile::setPermissions(sample, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    QFile sampleFile(sample);
    ASSERT_TRUE(sampleFile.open(QIODevice::ReadOnly));
    const QByteArray shipped = sampleFile.readAll();
    sampleFile.close();
    // Redirects the user data folder; the guard resets it to empty at the end of the test.
    setUserWorkbookFolder(userData);
    const auto restore = qScopeGuard([] { setUserWorkbookFolder(QString()); });

    machineValue(QStringLiteral("QTV_Konf"), program + QStringLiteral("/export.xml"));
    MarventExportPeer::init(control);
    control.findChild<QComboBox*>(QStringLiteral("comExcelSpalte"))->setCurrentIndex(1);
    answerOk = false;
    MarventExportPeer::click(control);
    // Cancelled: the path offered lies in the user folder, yet no file has been made.
    EXPECT_EQ(shownPath, userData + QStringLiteral("/book.xlsx"));
    EXPECT_FALSE(QFileInfo::exists(userData + QStringLiteral("/book.xlsx"))) << "nothing is made before an export";

    answerOk = true;
    // With OK, the copy is made from the sample and the export is written into it.
    MarventExportPeer::click(control);
    ASSERT_TRUE(QFileInfo::exists(userData + QStringLiteral("/book.xlsx")));
    QFile copy(userData + QStringLiteral("/book.xlsx"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_NE(copy.readAll(), shipped) << "the export went into the copy";
    // The sample is reopened to compare its bytes with what was shipped.
    ASSERT_TRUE(sampleFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(sampleFile.readAll(), shipped) << "the sample stays as shipped";
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].text, QStringLiteral("K642"));

    // A folder chosen in the settings is used as it is.
    userValue(QStringLiteral("QTV_Path"), dir.filePath(QStringLiteral("mine")));
    answerOk = false;
    MarventExportPeer::click(control);
    EXPECT_EQ(shownPath, dir.filePath(QStringLiteral("mine/book.xlsx")));
}

// No configuration path set: reported as a file that does not load, naming the install settings
// file that should name it and why it does not, at every set-up (the first time under the
// control's own title, then under the export frame's).
TEST_F(ExportPanel, AMissingConfigurationSettingIsReported)
{
    // The install settings file exists but names no configuration.
    {
        QFile f(dir.filePath(QStringLiteral("hklm.ini")));
        // An install file that names only a version.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[filename8]\nv_version=s:1.0\n");
    }
    MarventExportPeer::init(control);
    ASSERT_EQ(messages.count(), 1);
    // The prefix, the install file's path, then text 10751 with the path filled in.
    EXPECT_EQ(messages.messages()[0].text, QStringLiteral("Excel Export - Log CFG-File failed\r\n") + dir.filePath("hklm.ini")
                                               + QStringLiteral(" names no export configuration."));
    // The first set-up reports under the control's own title.
    EXPECT_EQ(messages.messages()[0].title, QStringLiteral("Excel export"));
    messages.clear();
    // No install settings file at all.
    QFile::remove(dir.filePath(QStringLiteral("hklm.ini")));
    // The store is pointed at the same paths again before the next set-up.
    RegistryStore::instance().setFiles(dir.filePath(QStringLiteral("hkcr.ini")), dir.filePath(QStringLiteral("hkcu.ini")),
                                       dir.filePath(QStringLiteral("hklm.ini")));
    MarventExportPeer::init(control);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].text, QStringLiteral("Excel Export - Log CFG-File failed\r\n") + dir.filePath("hklm.ini")
                                               + QStringLiteral(" was not found."));
    // The later set-up reports under the frame's title, text 635.
    EXPECT_EQ(messages.messages()[0].title, QStringLiteral("K635"));
}

TEST_F(ExportPanel, FailuresOfTheSetUpAndTheButtonAreReported)
{
    // No configuration loads, but a folder is set: writing it into the configuration fails.
    machineValue(QStringLiteral("QTV_Konf"), dir.filePath(QStringLiteral("missing.xml")));
    userValue(QStringLiteral("QTV_Path"), QStringLiteral("/user"));
    MarventExportPeer::init(control);
    // Two reports: the load failure, then the failure titled after InitExcelExport.
    ASSERT_EQ(messages.count(), 2);
    EXPECT_EQ(messages.messages()[0].text, QStringLiteral("Excel Export - Log CFG-File failed\r\n")
                                               + dir.filePath(QStringLiteral("missing.xml")) + QStringLiteral(" was not found."));
    EXPECT_EQ(messages.messages()[1].title, QStringLiteral("InitExcelExport"));
    // The button reports its own failure and never reaches the dialog.
    MarventExportPeer::click(control);
    ASSERT_EQ(messages.count(), 3);
    EXPECT_EQ(messages.messages()[2].title, QStringLiteral("btnExcelExport_Click"));
    EXPECT_EQ(shown, 0);
}

// The export is set up at every language pass, at start too, whether the trip-curve page was
// shown or not: a configuration that does not load is reported then, and the page is not made for it.
TEST(ExportSetUp, RunsAtEveryLanguagePassWithoutMakingThePage)
{
    // There is no fixture, so the test makes its own temp dir and redirect; the guard, declared
    // before the control, restores the paths after the control is destroyed.
    QTemporaryDir dir;
    RegistryStore& reg = RegistryStore::instance();
    const QString oldFiles[3] = {reg.file(0), reg.file(1), reg.file(2)};
    const auto restore = qScopeGuard([&] { reg.setFiles(oldFiles[0], oldFiles[1], oldFiles[2]); });
    reg.setFiles(dir.filePath(QStringLiteral("hkcr.ini")), dir.filePath(QStringLiteral("hkcu.ini")),
                 dir.filePath(QStringLiteral("hklm.ini")));
    QFile machine(dir.filePath(QStringLiteral("hklm.ini")));
    ASSERT_TRUE(machine.open(QIODevice::WriteOnly));
    // The only setting is a configuration path that names a missing file.
    machine.write(QStringLiteral("[filename8]\nv_qtv_konf=s:%1\n").arg(dir.filePath(QStringLiteral("missing.xml"))).toUtf8());
    machine.close();

    testsupport::MessageRecorder messages;
    ExportTexts texts;
    Marvent control;
    control.setobKyrResText(&texts);
    // Declared after the control, so it runs before the control is destroyed.
    const auto detach = qScopeGuard([&] { control.setobKyrResText(nullptr); });
    // Collects, in order, the titles of only the missing-configuration reports and ignores other
    // messages.
    auto setUpBoxes = [&] {
        QStringList titles;
        for (const auto& m : messages.messages())
            if (m.text.startsWith(QStringLiteral("Excel Export - Log CFG-File failed\r\n")) &&
                m.text.contains(QStringLiteral("missing.xml was not found.")))
                titles << m.title;
        return titles;
    };
    // One control serves both devices, and the messages are cleared before each pass.
    for (int16_t device : {int16_t(Marvent::DeviceBreaker), int16_t(Marvent::DeviceIxo)}) {
        SCOPED_TRACE(device);
        messages.clear();
        control.ChangeDevice(device);
        // Two language passes, each setting up the export once, so two reports are expected per
        // device.
        control.ChangeLanguage(1);
        control.ChangeLanguage(2);
        // The first set-up reports under the export control's own title, the later ones under the
        // export frame's.
        const QStringList expected = device == Marvent::DeviceBreaker
                                         ? QStringList{QStringLiteral("Excel export"), QStringLiteral("K635")}
                                         : QStringList{QStringLiteral("K635"), QStringLiteral("K635")};
        EXPECT_EQ(setUpBoxes(), expected);
        // Neither the trip-curve page nor the export frame was made.
        EXPECT_EQ(control.findChild<QWidget*>(QStringLiteral("Kennlinien1")), nullptr);
        EXPECT_EQ(control.findChild<QWidget*>(QStringLiteral("frmExport")), nullptr);
    }
}

} // namespace

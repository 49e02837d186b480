/*
 * Drives the program's dialogs through Qt Test on the FrameTest fixture. Each test checks what a
 * dialog shows and what it writes to the registry store and to frmMain's state. Covered are the
 * splash, the mode chooser, the password prompt and new-password dialog, the options dialog, the
 * firmware line format, the About box and the date column of Qt's file dialog. Dialogs opened
 * modally by the command functions are reached through whenModal, which polls the event loop for
 * the active modal widget. Dialog texts come from the fixture's numbered text table, and message
 * boxes are counted and read back through its messages record.
 */
#include "fixture.h"

#include "app/frame/basglobalsandinits.h"
#include "app/frame/basregistry.h"
#include "app/frame/dialogcommon.h"
#include "app/frame/frmabout.h"
#include "app/frame/frmnewpassword.h"
#include "app/frame/frmoptionen.h"
#include "app/frame/frmpassword.h"
#include "app/frame/frmprogmode.h"
#include "app/frame/frmstart.h"
#include "app/frame/passwordhash.h"
#include "interfaces/devicelookup.h"
#include "testsupport/nulldevicelookup.h"
#include "platform/regionalforms.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/vbtimer.h"
#include "testsupport/eventloop.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCryptographicHash>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <cstdlib>

namespace {

// Runs action on the next modal dialog as soon as it shows.
void whenModal(std::function<void(QWidget*)> action)
{
    // Polls every 10 ms from the event loop and re-arms itself until a modal widget is active. It
    // must therefore be set up before the call that opens the dialog and blocks in exec. A
    // whenModal set up inside an action reaches the next dialog opened from the first.
    QTimer::singleShot(10, [action] {
        if (QWidget* w = QApplication::activeModalWidget())
            action(w);
        else
            whenModal(action);
    });
}

// Looks a child up by object name. When the child is missing, the test records a failure naming it
// and the null pointer is still returned to the caller.
template <typename T>
T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Answers version questions from two fields each test fills in. ranges maps a device type to its
// (minimum, maximum) firmware versions; a type not in the map gives two empty texts, the same as
// having no range.
class DevicesFake : public testsupport::NullDeviceLookup {
public:
    QMap<QString, QPair<QString, QString>> ranges;
    QString fileVersion;

    QString GetMinVersion(const QString& typ) override { return ranges.value(typ).first; }
    QString GetMaxVersion(const QString& typ) override { return ranges.value(typ).second; }
    QString GetFileVersion() override { return fileVersion; }
};

using Dialogs = FrameTest;

TEST_F(Dialogs, SplashShowsTheModelPictureAndClosesItself)
{
    // The About and splash version text is built from the machine's Version value seeded here.
    seedMachine(QStringLiteral("Version"), QStringLiteral("3.1"));
    frmMain().setModel(1);
    frmStart splash;
    // The version text is made once per run, so an earlier test may have fixed it.
    EXPECT_EQ(child<QLabel>(&splash, "lblVersion")->text(), GetVersionString(2).trimmed());
    // The version text ends in two spaces, which the label does not show.
    EXPECT_TRUE(GetVersionString(2).endsWith(QStringLiteral("  ")));
    EXPECT_FALSE(child<QLabel>(&splash, "lblCopyright")->isVisibleTo(&splash));
    EXPECT_TRUE(child<QLabel>(&splash, "Image1_1")->isVisibleTo(&splash));
    EXPECT_FALSE(child<QLabel>(&splash, "Image1_0")->isVisibleTo(&splash));
    // The timing bound below is 9/10 of this, i.e. 1350 ms.
    constexpr int kShownMs = 1500;
    EXPECT_EQ(splash.Timer1()->Interval(), kShownMs);

    // It closes when its timer fires, and not before: the time is taken from before the window
    // opened, so it is never shorter than the timer's; the timer is a coarse one, which may fire
    // up to 5 % early, and the bound leaves twice that.
    int ticks = 0;
    QObject::connect(splash.Timer1(), &VbTimer::Timer, &splash, [&ticks] { ++ticks; });
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(splash.exec(), QDialog::Accepted);
    EXPECT_EQ(ticks, 1) << "it closes on its timer's first tick";
    EXPECT_GE(elapsed.elapsed(), kShownMs * 9 / 10) << "it stays until its timer fires";

    frmMain().setModel(5);
    frmStart other;
    EXPECT_TRUE(child<QLabel>(&other, "Image1_0")->isVisibleTo(&other)) << "an unknown model shows picture 0";
}

TEST_F(Dialogs, ModeChooserPreselectsAndSetsTheMode)
{
    // Frame texts 209 and 210 are the two list entries, the breaker first. Row r stands for mode r
    // + 1 throughout these tests.
    texts.set(QStringLiteral("Rahmen"), 209, QStringLiteral("Breaker"));
    texts.set(QStringLiteral("Rahmen"), 210, QStringLiteral("Ixo device"));
    {
        frmProgMode chooser;
        auto* list = child<QListWidget>(&chooser, "lstAuswahl");
        ASSERT_EQ(list->count(), 2);
        EXPECT_EQ(list->item(0)->text(), QStringLiteral("Breaker"));
        EXPECT_EQ(list->currentRow(), 0) << "first start: the breaker";
        list->setCurrentRow(1);
        QTest::mouseClick(child<QPushButton>(&chooser, "OKButton"), Qt::LeftButton);
        EXPECT_EQ(frmMain().DeviceMode(), 2);
        // OK confirms without asking the program to end; bGoExit is set only by cancelling.
        EXPECT_FALSE(chooser.bGoExit());
        EXPECT_EQ(chooser.result(), QDialog::Accepted);
    }
    {
        frmProgMode chooser;
        auto* list = child<QListWidget>(&chooser, "lstAuswahl");
        EXPECT_EQ(list->currentRow(), 1) << "the current mode is preselected";
        chooser.show();
        // The window must be shown and exposed so that item rectangles have real coordinates. The
        // single click selects row 0, i.e. mode 1, before the double-click chooses it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooser, 60000));
        const QPoint at = list->visualItemRect(list->item(0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(frmMain().DeviceMode(), 1) << "a double-click chooses";
        EXPECT_FALSE(chooser.isVisible());
    }
    // Clicking Cancel and pressing Escape both mark bGoExit and leave the mode at 1, the value set
    // by the double-click above, even though row 1 was selected.
    for (const bool byEscape : {false, true}) {
        frmProgMode chooser;
        chooser.show();
        child<QListWidget>(&chooser, "lstAuswahl")->setCurrentRow(1);
        if (byEscape)
            QTest::keyClick(&chooser, Qt::Key_Escape);
        else
            QTest::mouseClick(child<QPushButton>(&chooser, "CancelButton"), Qt::LeftButton);
        EXPECT_TRUE(chooser.bGoExit());
        EXPECT_EQ(frmMain().DeviceMode(), 1) << "cancel leaves the mode";
    }
}

TEST_F(Dialogs, ModeChooserArrowKeysSelectWhileOkKeepsTheFocus)
{
    // Each case lists the keys pressed and the mode expected after Enter. Down at the last row
    // stays there (mode 2), Right and Left act like Down and Up, and End goes to the last row.
    const struct {
        std::vector<Qt::Key> keys;
        int mode;
    } cases[] = {
        {{Qt::Key_Down}, 2},
        {{Qt::Key_Down, Qt::Key_Down}, 2},
        {{Qt::Key_Down, Qt::Key_Up}, 1},
        {{Qt::Key_Right, Qt::Key_Left}, 1},
        {{Qt::Key_End}, 2},
    };
    for (const auto& c : cases) {
        // Each case starts from mode 0 and a new chooser whose focus is on OK.
        frmMain().setDeviceMode(0);
        frmProgMode chooser;
        chooser.show();
        // Activation is awaited before focus is checked, since keyboard focus is given only within
        // the active window. Keys go to whatever widget has focus, which must stay the OK button
        // while the list's row moves.
        QApplication::setActiveWindow(&chooser);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&chooser, 60000));
        auto* ok = child<QPushButton>(&chooser, "OKButton");
        ASSERT_TRUE(ok->hasFocus());
        for (const Qt::Key key : c.keys)
            QTest::keyClick(QApplication::focusWidget(), key);
        EXPECT_TRUE(ok->hasFocus()) << c.keys.size();
        EXPECT_EQ(child<QListWidget>(&chooser, "lstAuswahl")->currentRow(), c.mode - 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(chooser.bGoExit()) << "Enter confirms, it never ends the program";
        EXPECT_EQ(chooser.result(), QDialog::Accepted);
        EXPECT_EQ(frmMain().DeviceMode(), c.mode);
    }
}

TEST_F(Dialogs, PasswordPromptAcceptsOnlyThePassword)
{
    texts.set(QStringLiteral("Rahmen"), 81, QStringLiteral("Password"));
    texts.set(QStringLiteral("Rahmen"), 207, QStringLiteral("Wrong password"));
    // The stored value is the hash of "Abc123", so "abc123" must be refused: the check depends on
    // case.
    frmMain().setPassword(password::hash(QStringLiteral("Abc123")));

    frmPassword prompt;
    prompt.show();
    auto* entry = child<QLineEdit>(&prompt, "txtPassword");
    EXPECT_EQ(entry->echoMode(), QLineEdit::Password);
    QTest::keyClicks(entry, QStringLiteral("abc123"));
    QTest::keyClick(entry, Qt::Key_Return);
    // The refusal is one message, text 207 under title 81, and it never contains what was typed.
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].text, QStringLiteral("Wrong password"));
    EXPECT_EQ(messages.messages()[0].title, QStringLiteral("Password"));
    EXPECT_FALSE(messages.messages()[0].text.contains(QStringLiteral("abc123")));
    EXPECT_TRUE(prompt.isVisible()) << "a wrong entry keeps the prompt open";
    // The wrong entry is left selected so that the next typing replaces it.
    EXPECT_EQ(entry->selectedText(), QStringLiteral("abc123"));

    QTest::keyClicks(entry, QStringLiteral("Abc123"));  // replaces the selection
    QTest::mouseClick(child<QPushButton>(&prompt, "cmdOK"), Qt::LeftButton);
    EXPECT_TRUE(prompt.PasswordSucceeded());
    EXPECT_EQ(prompt.result(), QDialog::Accepted);

    // Cancelling fails even after the right password was typed.
    frmPassword cancelled;
    cancelled.show();
    QTest::keyClicks(child<QLineEdit>(&cancelled, "txtPassword"), QStringLiteral("Abc123"));
    QTest::mouseClick(child<QPushButton>(&cancelled, "cmdCancel"), Qt::LeftButton);
    EXPECT_FALSE(cancelled.PasswordSucceeded());
}

TEST_F(Dialogs, PasswordCheckRenewsAStoredValueOfTheEarlierForm)
{
    // "sha256$<salt>$<hash>": one SHA-256 over the salt bytes and the password's UTF-8 bytes.
    const QByteArray salt = QByteArray::fromHex("0f1e2d3c4b5a69788796a5b4c3d2e1f0");
    // Builds the earlier stored form by hand: SHA-256 over the 16 salt bytes and then the
    // password's bytes, both written as hex.
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(salt);
    h.addData(QByteArrayLiteral("Abc123"));
    const QString earlier = QStringLiteral("sha256$") + QString::fromLatin1(salt.toHex()) + QLatin1Char('$')
        + QString::fromLatin1(h.result().toHex());
    // The value is put into the store under Check and into frmMain, so that the test can check
    // both are renewed together.
    ASSERT_TRUE(RegistryStore::instance().createKey(1, kKey));
    ASSERT_TRUE(RegistryStore::instance().writeString(1, kKey, QStringLiteral("Check"), earlier));
    frmMain().setPassword(earlier);

    // A wrong entry changes nothing.
    frmPassword wrong;
    wrong.show();
    QTest::keyClicks(child<QLineEdit>(&wrong, "txtPassword"), QStringLiteral("abc123"));
    QTest::mouseClick(child<QPushButton>(&wrong, "cmdOK"), Qt::LeftButton);
    EXPECT_FALSE(wrong.PasswordSucceeded());
    EXPECT_EQ(frmMain().Password(), earlier);
    EXPECT_EQ(ReadRegValue(1, kKey, QStringLiteral("Check")), earlier);

    // The right one passes, and the value is stored anew in the current form.
    frmPassword prompt;
    prompt.show();
    QTest::keyClicks(child<QLineEdit>(&prompt, "txtPassword"), QStringLiteral("Abc123"));
    QTest::mouseClick(child<QPushButton>(&prompt, "cmdOK"), Qt::LeftButton);
    EXPECT_TRUE(prompt.PasswordSucceeded());
    const QString renewed = ReadRegValue(1, kKey, QStringLiteral("Check"));
    // Only the prefix of the renewed value is fixed: the pbkdf2-sha256 form with 210000 in its
    // second field. The test checks that both places hold the same renewed text and that it
    // verifies.
    EXPECT_TRUE(renewed.startsWith(QStringLiteral("pbkdf2-sha256$210000$"))) << renewed.toStdString();
    EXPECT_EQ(frmMain().Password(), renewed);
    EXPECT_TRUE(password::verify(QStringLiteral("Abc123"), renewed));

    // A current value is left as it is by the next check.
    frmPassword again;
    again.show();
    QTest::keyClicks(child<QLineEdit>(&again, "txtPassword"), QStringLiteral("Abc123"));
    QTest::mouseClick(child<QPushButton>(&again, "cmdOK"), Qt::LeftButton);
    EXPECT_TRUE(again.PasswordSucceeded());
    // A value already in the current form is not rewritten; the stored text, salt included, stays
    // the same.
    EXPECT_EQ(ReadRegValue(1, kKey, QStringLiteral("Check")), renewed);
}

TEST_F(Dialogs, NewPasswordRules)
{
    for (int n : {208, 211, 212, 213})
        texts.set(QStringLiteral("Rahmen"), n, QStringLiteral("text %1").arg(n));
    texts.set(QStringLiteral("Rahmen"), 91, QStringLiteral("New Password"));
    // Each case gives the frame text number of the expected refusal, or 0 when the password is
    // stored. By these cases, 3 characters gives 211 and 11 gives 212, while entries of 4, 6 and
    // 10 characters pass. An underscore or a non-ASCII letter gives 213, and a confirmation
    // differing only in case gives 208.
    const struct {
        const char* entry;
        const char* confirmation;
        int message;  // 0: stored
    } cases[] = {
        {"abc", "abc", 211},
        {"abcdefghijk", "abcdefghijk", 212},
        {"ab_cd", "ab_cd", 213},
        {"abcä1", "abcä1", 213},
        {"Secret1", "secret1", 208},
        {"abcd", "abcd", 0},
        {"abc123", "abc123", 0},
        {"Abcdefghi0", "Abcdefghi0", 0},
    };
    for (const auto& c : cases) {
        const QString entryText = QString::fromUtf8(c.entry);
        messages.clear();
        // Each case starts with no password, so a refusal can be seen to leave it empty.
        frmMain().setPassword(QString());
        frmNewPassword dialog;
        dialog.show();
        // Typed where the test keyboard can type it.
        const auto type = [](QLineEdit* e, const QString& t) {
            // Text whose Latin-1 and UTF-8 bytes match, i.e. plain ASCII, is typed key by key;
            // "abcä1" differs and is set directly.
            if (t.toLatin1() == t.toUtf8())
                QTest::keyClicks(e, t);
            else
                e->setText(t);
        };
        type(child<QLineEdit>(&dialog, "txtPasswort"), entryText);
        type(child<QLineEdit>(&dialog, "txtKontrolle"), QString::fromUtf8(c.confirmation));
        QTest::mouseClick(child<QPushButton>(&dialog, "cmdOK"), Qt::LeftButton);

        // Read before the branch; a refused case is not checked against it.
        const QString check = ReadRegValue(1, kKey, QStringLiteral("Check"));
        if (c.message != 0) {
            ASSERT_EQ(messages.count(), 1) << c.entry;
            EXPECT_EQ(messages.messages()[0].text, QStringLiteral("text %1").arg(c.message)) << c.entry;
            EXPECT_EQ(messages.messages()[0].title, QStringLiteral("New Password"));
            EXPECT_TRUE(dialog.isVisible()) << c.entry;
            // On a refusal the dialog stays open with the entry selected, ready to be retyped.
            EXPECT_EQ(child<QLineEdit>(&dialog, "txtPasswort")->selectedText(), entryText) << c.entry;
            EXPECT_TRUE(frmMain().Password().isEmpty()) << c.entry;
        } else {
            EXPECT_EQ(messages.count(), 0) << c.entry;
            EXPECT_FALSE(dialog.isVisible()) << c.entry;
            EXPECT_TRUE(password::verify(entryText, check)) << c.entry;
            // Only the salted hash is stored (a hex hash may contain "abcd" by chance, so compare
            // the fields, not substrings).
            EXPECT_TRUE(check.startsWith(QStringLiteral("pbkdf2-sha256$210000$"))) << "never stored in the clear";
            EXPECT_FALSE(check.split(QLatin1Char('$')).contains(entryText)) << "never stored in the clear";
            EXPECT_EQ(frmMain().Password(), check);
        }
    }

    // Two empty entries clear the password.
    frmNewPassword dialog;
    dialog.show();
    QTest::mouseClick(child<QPushButton>(&dialog, "cmdOK"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(frmMain().Password(), QString());
    // The store holds a Check value with the empty text, not a missing value: readValue finds it.
    const auto check = RegistryStore::instance().readValue(1, kKey, QStringLiteral("Check"));
    ASSERT_TRUE(check);
    EXPECT_EQ(check->text, QString());
}

TEST_F(Dialogs, PasswordCommandAsksForTheOldPasswordFirst)
{
    // PasswordCommand blocks in the prompt's exec, so what to do in it is set up first through
    // whenModal. In the second run a further whenModal is set up inside the first action before OK
    // is clicked, so it is already polling when the new-password dialog opens.
    frmMain().setPassword(password::hash(QStringLiteral("old1")));
    QStringList shown;
    whenModal([&](QWidget* w) {
        shown << w->objectName();
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("cmdCancel")), Qt::LeftButton);
    });
    PasswordCommand();
    EXPECT_EQ(shown, QStringList{QStringLiteral("frmPassword")}) << "a cancelled prompt opens nothing more";

    shown.clear();
    whenModal([&](QWidget* w) {
        shown << w->objectName();
        QTest::keyClicks(w->findChild<QLineEdit*>(QStringLiteral("txtPassword")), QStringLiteral("old1"));
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
        whenModal([&](QWidget* next) {
            shown << next->objectName();
            QTest::keyClicks(next->findChild<QLineEdit*>(QStringLiteral("txtPasswort")), QStringLiteral("new2"));
            QTest::keyClicks(next->findChild<QLineEdit*>(QStringLiteral("txtKontrolle")), QStringLiteral("new2"));
            QTest::mouseClick(next->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
        });
    });
    PasswordCommand();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("frmPassword"), QStringLiteral("frmNewPassword")}));
    EXPECT_TRUE(password::verify(QStringLiteral("new2"), frmMain().Password()));
}

class OptionsTest : public FrameTest {
protected:
    void TearDown() override
    {
        // Clears the file-dialog hook a test set, before the fixture's own teardown.
        frmOptionen::setOpenFileDialog({});
        FrameTest::TearDown();
    }
    QString makeFile(const QString& name)
    {
        // Creates an empty file in the fixture's temporary folder and returns its full path; the
        // file is closed when f goes out of scope.
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return f.fileName();
    }
};

TEST_F(OptionsTest, ExportFlagIsWrittenWhenMissingAndOnEveryClick)
{
    {
        // With no stored flag, the dialog shows the box checked and writes Export_Dialog as the
        // DWORD 1 as soon as it is built.
        frmOptionen dialog;
        EXPECT_TRUE(child<QCheckBox>(&dialog, "chkAnzeigeExportPath")->isChecked());
        const auto stored = RegistryStore::instance().readValue(1, kKey, QStringLiteral("Export_Dialog"));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->type, RegValue::DWord);
        EXPECT_EQ(stored->dword, 1u);
    }
    // A stored 0 shows the box unchecked. Each click writes the new state at once, read back as
    // "1" and then "0".
    WriteRegDWord(1, kKey, QStringLiteral("Export_Dialog"), 0);
    frmOptionen dialog;
    dialog.show();
    auto* box = child<QCheckBox>(&dialog, "chkAnzeigeExportPath");
    EXPECT_FALSE(box->isChecked());
    box->click();
    EXPECT_EQ(ReadRegValue(1, kKey, QStringLiteral("Export_Dialog")), QStringLiteral("1"));
    box->click();
    EXPECT_EQ(ReadRegValue(1, kKey, QStringLiteral("Export_Dialog")), QStringLiteral("0"));
    dialog.reject();
}

TEST_F(OptionsTest, ChosenWorkbookIsStoredAsFolderAndName)
{
    texts.set(QStringLiteral("Rahmen"), 200, QStringLiteral("was not found."));
    const QString first = makeFile(QStringLiteral("old.xlsx"));
    const QString chosen = makeFile(QStringLiteral("Zandrix.xlsm"));
    // The stored user name and folder make the dialog show the path of the file made first.
    WriteRegString(1, kKey, QStringLiteral("QTV_Name"), QStringLiteral("old.xlsx"));
    WriteRegString(1, kKey, QStringLiteral("QTV_Path"), dir.path());

    QString startFolder;
    QString shownPath;
    // The hook stands in for the file dialog: it records the folder the dialog would start in and
    // returns the chosen file as if the user had picked it.
    frmOptionen::setOpenFileDialog([&](QWidget*, const QString& folder) -> std::optional<QString> {
        startFolder = folder;
        return chosen;
    });
    whenModal([&](QWidget* w) {
        shownPath = w->findChild<QPlainTextEdit*>(QStringLiteral("txtPathZandrix"))->toPlainText();
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("btnFileOpen")), Qt::LeftButton);
        // The dialog is closed by reject after the pick, which shows that the choice is stored at
        // once and not on OK.
        static_cast<QDialog*>(w)->reject();
    });
    OptionsCommand();
    EXPECT_EQ(shownPath, first);
    EXPECT_EQ(startFolder, dir.path() + QStringLiteral("/."));
    EXPECT_EQ(ReadRegValue(1, kKey, QStringLiteral("QTV_Name")), QStringLiteral("Zandrix.xlsm"));
    EXPECT_EQ(ReadRegValue(1, kKey, QStringLiteral("QTV_Path")), dir.path());
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(OptionsTest, TypedPathIsTakenOnlyWhenTheFileExists)
{
    texts.set(QStringLiteral("Rahmen"), 200, QStringLiteral("was not found."));
    // The machine holds a folder and a name while the user store has only a name, so the shown
    // path is taken wholly from the machine values.
    seedMachine(QStringLiteral("QTV_Name"), QStringLiteral("machine.xlsx"));
    seedMachine(QStringLiteral("QTV_Path"), QStringLiteral("/opt/zandrix"));
    WriteRegString(1, kKey, QStringLiteral("QTV_Name"), QStringLiteral("only-name.xlsx"));

    // A typed path to a missing file, on closing, gives frame text 200 after the path and writes
    // nothing.
    const QString missing = dir.filePath(QStringLiteral("nothere.xlsx"));
    QString shownPath;
    whenModal([&](QWidget* w) {
        auto* text = w->findChild<QPlainTextEdit*>(QStringLiteral("txtPathZandrix"));
        shownPath = text->toPlainText();
        text->setPlainText(missing);
        static_cast<QDialog*>(w)->reject();
    });
    OptionsCommand();
    EXPECT_EQ(shownPath, QStringLiteral("/opt/zandrix/machine.xlsx")) << "one user value missing: both from the machine";
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].text, missing + QStringLiteral(" was not found."));
    EXPECT_EQ(ReadRegValue(1, kKey, QStringLiteral("QTV_Path")), QString()) << "nothing changed, nothing written";

    // A typed path to an existing file is stored split into folder and name, again when the dialog
    // is closed by reject.
    const QString typed = makeFile(QStringLiteral("typed.xlsx"));
    whenModal([&](QWidget* w) {
        w->findChild<QPlainTextEdit*>(QStringLiteral("txtPathZandrix"))->setPlainText(typed);
        static_cast<QDialog*>(w)->reject();
    });
    OptionsCommand();
    EXPECT_EQ(ReadRegValue(1, kKey, QStringLiteral("QTV_Name")), QStringLiteral("typed.xlsx"));
    EXPECT_EQ(ReadRegValue(1, kKey, QStringLiteral("QTV_Path")), dir.path());
}

TEST(FirmwareLine, Format)
{
    const QString fourteen(14, QLatin1Char(' '));
    // Each case is a prefix, the first (IEC) range and the second (UL/CSA) range. In these cases a
    // maximum ending in 7 is shown with x in its place (2.1.7 becomes 2.1.x), while one ending in
    // 0 is shown whole. A maximum equal to the minimum, 0.0.0 or empty gives a single version. A
    // minimum of 0.0.0 or empty leaves that range out, and a second range follows 14 spaces.
    const struct {
        const char* prefix;
        const char* min;
        const char* max;
        const char* min2;
        const char* max2;
        QString expected;
    } cases[] = {
        {"Kyr2:", "1.1.0", "2.1.7", "", "", "Kyr2:    V1.1.0 - V2.1.x    (IEC)"},
        {"Kyr2:", "1.1.0", "1.1.0", "", "", "Kyr2:    V1.1.0    (IEC)"},
        {"Kyr2:", "1.1.0", "0.0.0", "", "", "Kyr2:    V1.1.0    (IEC)"},
        {"Kyr2:", "1.1.0", "", "", "", "Kyr2:    V1.1.0    (IEC)"},
        {"Kyr3:", "0.0.0", "1.2.0", "", "", "Kyr3:"},
        {"Kyr3:", "1.0.0", "1.2.0", "1.1.0", "1.1.7",
         "Kyr3:    V1.0.0 - V1.2.0    (IEC)" + fourteen + "V1.1.0 - V1.1.x    (UL/CSA)"},
        {"Kyr4:", "", "", "1.1.0", "1.1.0", "Kyr4:" + fourteen + "V1.1.0    (UL/CSA)"},
        {"Ixo:", "1.0.0", "1.3.0", "", "", "Ixo:    V1.0.0 - V1.3.0       "},
    };
    // The Ixo case shows no standard label; its line ends in seven spaces instead.
    for (const auto& c : cases)
        EXPECT_EQ(Get_ZeileMinMaxVersFW(QString::fromLatin1(c.prefix), QString::fromLatin1(c.min),
                                        QString::fromLatin1(c.max), QString::fromLatin1(c.min2),
                                        QString::fromLatin1(c.max2)),
                  c.expected)
            << c.prefix << c.min << c.max << c.min2 << c.max2;
}

class AboutTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        texts.set(QStringLiteral("Rahmen"), 43, QStringLiteral("_About"));
        texts.set(QStringLiteral("Rahmen"), 308, QStringLiteral("Supported firmware versions:"));
        texts.set(QStringLiteral("Rahmen"), 309, QStringLiteral("Device database"));
        // About texts 32 to 49 are numbered placeholders. Texts 38 and 39 are replaced by a mail
        // address and a web address, which the link test uses.
        for (int n = 32; n <= 49; ++n)
            texts.set(QStringLiteral("About"), n, QStringLiteral("about %1").arg(n));
        texts.set(QStringLiteral("About"), 38, QStringLiteral("service@kestavo.example"));
        texts.set(QStringLiteral("About"), 39, QStringLiteral("https://www.kestavo.example"));
        // Ranges are given for four device types; BG4 and BG4NA are left out, so the Kyr4 line is
        // the bare prefix. BG3's range is one version, so it shows as a single one.
        devices.ranges[QStringLiteral("BG2")] = {QStringLiteral("1.1.0"), QStringLiteral("2.1.7")};
        devices.ranges[QStringLiteral("BG3")] = {QStringLiteral("1.0.0"), QStringLiteral("1.0.0")};
        devices.ranges[QStringLiteral("BG3NA")] = {QStringLiteral("1.1.0"), QStringLiteral("1.2.0")};
        devices.ranges[QStringLiteral("Ixo")] = {QStringLiteral("1.0.0"), QStringLiteral("1.3.7")};
        devices.fileVersion = QStringLiteral("1.02");
    }
    void TearDown() override
    {
        setShellExecute({});
        FrameTest::TearDown();
    }
    DevicesFake devices;
};

TEST_F(AboutTest, ListsTheFirmwareRangesAndTheModelTexts)
{
    frmMain().setModel(1);
    // frmAbout reads the ranges and the database version through the lookup it is given. The list
    // is a heading, one line per frame size, and the Ixo line with the database version after it.
    frmAbout about(&devices);
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About..."));
    auto* list = child<QListWidget>(&about, "lstFirmware");
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    const QString seven(7, QLatin1Char(' '));
    const QString fourteen(14, QLatin1Char(' '));
    const QStringList expected{
        "    Supported firmware versions:",
        "    Kyr2:    V1.1.0 - V2.1.x    (IEC)",
        "    Kyr3:    V1.0.0    (IEC)" + fourteen + "V1.1.0 - V1.2.0    (UL/CSA)",
        "    Kyr4:",
        seven + "Ixo:    V1.0.0 - V1.3.x" + seven + fourteen + "Device database V1.02",
    };
    EXPECT_EQ(lines, expected);
    // For model 1, address label 0 shows About text 42 and phone label 2 shows text 49. For model
    // 5 the label would read text 82, which the table lacks, so it is empty.
    EXPECT_EQ(child<QLabel>(&about, "lblAddress_0")->text(), QStringLiteral("about 42"));
    EXPECT_EQ(child<QLabel>(&about, "lblAddress_3")->text(), QStringLiteral("about 45"));
    EXPECT_EQ(child<QLabel>(&about, "lblPhone_2")->text(), QStringLiteral("about 49"));
    EXPECT_TRUE(child<QLabel>(&about, "Image1_1")->isVisibleTo(&about));
    EXPECT_TRUE(child<QLabel>(&about, "lblTitle")->text().startsWith(ProgramTitle() + " V"));
    EXPECT_EQ(messages.count(), 0);

    frmMain().setModel(5);
    frmAbout other(&devices);
    EXPECT_EQ(child<QLabel>(&other, "lblAddress_0")->text(), QString()) << "text 82 does not exist here";
    EXPECT_TRUE(child<QLabel>(&other, "Image1_0")->isVisibleTo(&other));
}

TEST_F(AboutTest, FirmwareListShowsItsLongestLineWithoutScrolling)
{
    // Both ranges of every frame size: the longest lines the list holds.
    for (const char* frame : {"BG2", "BG3", "BG4"}) {
        // Every frame size gets long ranges in both standards, and the database version is long
        // too, so the list holds its widest lines.
        devices.ranges[QString::fromLatin1(frame)] = {QStringLiteral("10.10.10"), QStringLiteral("12.11.17")};
        devices.ranges[QString::fromLatin1(frame) + QStringLiteral("NA")] = {QStringLiteral("10.10.10"),
                                                                               QStringLiteral("12.11.17")};
    }
    devices.fileVersion = QStringLiteral("12.345");
    frmAbout about(&devices);
    about.show();
    // The event pass lets the shown dialog lay out, so the scroll bars and item rectangles are
    // final.
    QApplication::processEvents();

    auto* list = child<QListWidget>(&about, "lstFirmware");
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << "no line needs scrolling";
    EXPECT_EQ(list->verticalScrollBar()->maximum(), 0) << "every line is in view";
    const QRect view = list->viewport()->rect();
    for (int i = 0; i < list->count(); ++i) {
        SCOPED_TRACE(list->item(i)->text().toStdString());
        const QRect line = list->visualItemRect(list->item(i));
        const int textWidth = list->fontMetrics().horizontalAdvance(list->item(i)->text());
        // A line fits when its top-left corner lies in the viewport and its text's pixel width
        // ends at or before the viewport's right edge.
        EXPECT_TRUE(view.contains(line.topLeft()) && view.right() >= line.left() + textWidth);
    }
    EXPECT_TRUE(about.rect().contains(list->geometry())) << "the box holds the whole list";
}

TEST_F(AboutTest, WithoutDeviceDatabaseTheLoadReportsAndGoesOn)
{
    // With no lookup, loading reports error 91 under the title Form_Load and the dialog still
    // opens, its list holding one line.
    frmAbout about(nullptr);
    EXPECT_EQ(child<QListWidget>(&about, "lstFirmware")->count(), 1);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].title, QStringLiteral("Form_Load"));
    EXPECT_TRUE(messages.messages()[0].text.startsWith(QStringLiteral("Error(91): ")));
}

TEST_F(AboutTest, LinksOpenMailAndWebThroughTheShell)
{
    QStringList opened;
    int result = 33;
    // The shell hook records each file opened with "open" and returns result. It is set to 33 for
    // the first clicks, under which no message is shown, and to 31 afterwards.
    setShellExecute([&](const QString& op, const QString& file, const QString&, const QString&, int) {
        EXPECT_EQ(op, QStringLiteral("open"));
        opened << file;
        return result;
    });
    frmAbout about(&devices);
    about.show();
    // Phone label 1 opens the mail link, label 2 the web address, and label 0 opens nothing: three
    // clicks, two opens.
    QTest::mouseClick(child<QLabel>(&about, "lblPhone_1"), Qt::LeftButton);
    QTest::mouseClick(child<QLabel>(&about, "lblPhone_2"), Qt::LeftButton);
    QTest::mouseClick(child<QLabel>(&about, "lblPhone_0"), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 2);
    // The mail link carries the title label's text as its subject, decoded here from the query.
    const QUrl mail(opened[0]);
    EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(mail.path(), QStringLiteral("service@kestavo.example"));
    EXPECT_EQ(QUrlQuery(mail).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              child<QLabel>(&about, "lblTitle")->text());
    EXPECT_EQ(opened[1], QStringLiteral("https://www.kestavo.example"));
    EXPECT_EQ(messages.count(), 0);

    result = 31;
    QTest::mouseClick(child<QLabel>(&about, "lblPhone_2"), Qt::LeftButton);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].text, QStringLiteral("(31) No application is associated with this file type."));
    EXPECT_EQ(messages.messages()[0].title, QStringLiteral("About..."));
    // Only the icon bits of the message style, mask 0xF0, are compared.
    EXPECT_EQ(messages.messages()[0].style & 0xF0, vb::vbCritical);
    about.accept();
}
} // namespace

// Qt's file dialog shows the files' dates in the program's forms: the user's region's numeric
// date with a four-digit year, ISO 8601 where the system has no region.
TEST(FileDialogDates, FollowTheUsersRegion)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("settings.xml"));
    // The file gets a fixed modification time so that the expected date texts can be written out.
    const QDateTime stamp(QDate(2026, 3, 4), QTime(15, 6));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2048, 'x'));
    }
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    const QLocale defaultBefore;
    // The scope guard puts back the earlier default locale and language after the cases, even when
    // an assertion ends the test early.
    const auto restore = qScopeGuard([&] { regional::Select(defaultBefore.language(), defaultBefore); });

    struct Case {
        const char* system;
        qint32 languageId;
        const char* date;  // the date column begins with it
    };
    // Each case pairs a system locale with a program language id. The date follows the system
    // region, not the program language: de_DE gives the dotted form, en_US puts the month first,
    // and C gives the ISO form with either id.
    const Case cases[] = {
        {"de_DE", 1033, "04.03.2026 "},
        {"en_GB", 1031, "04/03/2026 "},
        {"en_US", 1031, "3/4/2026 "},
        {"C", 1031, "2026-03-04 "},
        {"C", 1033, "2026-03-04 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.system) + " " + std::to_string(c.languageId));
        regional::Select(LanguageOfId(c.languageId), QLocale(QLatin1String(c.system)));
        QFileDialog dialog(nullptr, QString(), dir.path());
        // Only the non-native dialog has the treeView child read here.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        ShowFileDatesInLanguage(dialog, c.languageId);
        auto* view = dialog.findChild<QAbstractItemView*>(QStringLiteral("treeView"));
        ASSERT_NE(view, nullptr);
        const QAbstractItemModel* model = view->model();
        QModelIndex date;
        // The dialog's model lists the folder in the background, so the rows are polled for up to
        // 60 s. Polling stops once settings.xml appears with a non-empty column 3, the date
        // column.
        const bool listed = testsupport::waitUntil([&] {
            for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
                const QModelIndex name = model->index(row, 0, view->rootIndex());
                if (name.data().toString() == QLatin1String("settings.xml"))
                    date = name.siblingAtColumn(3);
            }
            return date.isValid() && !date.data().toString().isEmpty();
        }, 60000);
        ASSERT_TRUE(listed);
        EXPECT_TRUE(date.data().toString().startsWith(QLatin1String(c.date))) << date.data().toString().toStdString();
    }
}

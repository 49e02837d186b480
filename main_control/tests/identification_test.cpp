// The identification page with the type labels, and the comment page of both data layers.

#include "main_control/controltexts.h"
#include "main_control/identificationpage.h"
#include "main_control/ixotypeselpage.h"
#include "main_control/marvent.h"
#include "main_control/pageevents.h"
#include "breaker_data/protocolblocks.h"
#include "main_control/tests/marventtestpeer.h"
#include "main_control/tests/fakes.h"
#include "interfaces/projectfiles.h"
#include "platform/clock.h"
#include "testsupport/messagerecorder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTextCursor>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <functional>

using namespace maincontroltest;

struct MarventTestPeer::Comment {
    static void selectType(Marvent& c, const QString& type, bool selected)
    {
        c.page<IxoTypeSelPage>()->changeType([&](IxoTypeChoice& t) { t.name = type; });
        c.page<IxoTypeSelPage>()->changeType([&](IxoTypeChoice& t) { t.selected = selected; });
    }
    static void UpdatePageComment(Marvent& c) { c.page<IdentificationPage>()->UpdatePageComment(); }
    static PageEvents& events(Marvent& c) { return c.events(); }
};
using MarventCommentPeer = MarventTestPeer::Comment;

namespace {

class MainControlIdentification : public ::testing::Test {
protected:
    struct TextsSet {
        explicit TextsSet(ITextLookup* t) { controltexts::Set_ResTextObject(t); }
        ~TextsSet() { controltexts::Set_ResTextObject(nullptr); }
    };
    MainControlIdentification()
    {
        layer.setobKyrInfo(&lookup);
        control.setpDataLayer(&layer);
        control.setpDataLayerIxo(&ixo);
        LS_DataType data;
        data.DatenVorhanden = true;
        layer.setAktDaten(data);
    }
    ~MainControlIdentification() override { Clock::install(nullptr); }

    void setDevice(const QString& type, const QString& modulTyp, const QString& hw)
    {
        DeviceDataType d;
        d.strBaugruppe = type;
        d.strGeraetetyp = QStringLiteral("2");
        d.strGeraet = QStringLiteral("MCCB");
        d.Iu = 630;
        d.Polzahl = 3;
        d.strNullstrom = QStringLiteral("-");
        d.Seriennummer = 123456;
        d.VersionLS_SW = QStringLiteral("1.2.0");
        d.ModulTyp = modulTyp;
        d.VersionModul_SW = QStringLiteral("2.0");
        d.VersionModul_HW = hw;
        layer.setDeviceData(d);
    }
    QString text(const char* name)
    {
        if (auto* e = control.findChild<QLineEdit*>(QLatin1String(name)))
            return e->text();
        return control.findChild<QPlainTextEdit*>(QLatin1String(name))->toPlainText();
    }
    QLineEdit* edit(const char* name) { return control.findChild<QLineEdit*>(QLatin1String(name)); }
    bool hidden(const QString& name) { return control.findChild<QWidget*>(name)->isHidden(); }
    void refreshIdentification() { control.ChangeLanguage(1); }

    testsupport::MessageRecorder messages;
    ExportSettings exportSettings;
    FakeTexts texts;
    TextsSet textsSet{&texts};
    testsupport::NullDeviceLookup lookup;
    FakeDataLayer layer;
    FakeDataLayerIxo ixo;
    Marvent control;
};

TEST_F(MainControlIdentification, ThePageShowsWhatTheTripUnitReports)
{
    // Before any device: "---" in the first four boxes, "-" in the others.
    EXPECT_EQ(text("txtBaugruppe"), QStringLiteral("---"));
    EXPECT_EQ(text("txtIn"), QStringLiteral("---"));
    EXPECT_EQ(text("txtPolzahl"), QStringLiteral("-"));
    EXPECT_EQ(text("txtModulHWVal"), QStringLiteral("-"));

    control.ChangeDevice(Marvent::DeviceBreaker);
    setDevice(QStringLiteral("TU4"), QStringLiteral("1"), QStringLiteral("0"));
    refreshIdentification();
    const std::array<std::pair<const char*, const char*>, 11> shown{{{"txtBaugruppe", "TU4"},
                                                                      {"txtGeraetetyp", "K105"},
                                                                      {"txtGeraet", "MCCB"},
                                                                      {"txtIn", "630 A"},
                                                                      {"txtPolzahl", "3"},
                                                                      {"txtNullstrom", "-"},
                                                                      {"txtSerialNo", "123456"},
                                                                      {"txtSWDeviceVal", "1.2.0"},
                                                                      {"txtModultypVal", "K13"},
                                                                      {"txtModulSWVal", "2.0"},
                                                                      {"txtModulHWVal", "-"}}};
    for (const auto& [name, value] : shown)
        EXPECT_EQ(text(name), QString::fromUtf8(value)) << name;
    EXPECT_FALSE(hidden(QStringLiteral("frmModul")));
    EXPECT_TRUE(hidden(QStringLiteral("txtModulHWVal")));  // hardware version 0
    EXPECT_TRUE(hidden(QStringLiteral("lblModul_2")));
    for (int i : {2, 3, 4, 5, 6, 8}) {
        auto* label = control.findChild<QLabel*>(QStringLiteral("lblKyrTyp_%1").arg(i));
        EXPECT_FALSE(label->isHidden()) << i;
        EXPECT_EQ(label->text(), QStringLiteral("TU4")) << i;
    }
    EXPECT_TRUE(control.findChild<QLabel*>(QStringLiteral("lblKyrTyp_7"))->isHidden());

    // Another module type is shown as reported; a hardware version that is no number (a letter
    // revision) is shown as well, and the whole page is written.
    setDevice(QStringLiteral("TU5"), QStringLiteral("XM2"), QStringLiteral("B"));
    refreshIdentification();
    EXPECT_EQ(text("txtModultypVal"), QStringLiteral("XM2"));
    EXPECT_EQ(text("txtModulHWVal"), QStringLiteral("B"));
    EXPECT_FALSE(hidden(QStringLiteral("txtModulHWVal")));
    EXPECT_EQ(text("txtBaugruppe"), QStringLiteral("TU5"));
    EXPECT_EQ(messages.count(), 0);

    // No module: the frame hides and its boxes read "-".
    setDevice(QStringLiteral("TU5"), QStringLiteral("0"), QStringLiteral("3"));
    refreshIdentification();
    EXPECT_TRUE(hidden(QStringLiteral("frmModul")));
    EXPECT_EQ(text("txtModultypVal"), QStringLiteral("-"));
    EXPECT_EQ(text("txtModulSWVal"), QStringLiteral("-"));

    // No type or no data: the boxes keep what they show, the type labels hide.
    setDevice(QString(), QStringLiteral("1"), QStringLiteral("0"));
    refreshIdentification();
    EXPECT_EQ(text("txtBaugruppe"), QStringLiteral("TU5"));
    EXPECT_TRUE(hidden(QStringLiteral("frmModul")));
    for (int i : {2, 3, 4, 5, 6, 8})
        EXPECT_TRUE(control.findChild<QLabel*>(QStringLiteral("lblKyrTyp_%1").arg(i))->isHidden()) << i;
    EXPECT_EQ(messages.count(), 0);
}

// The type a trip unit reports heads every breaker page as text: a tag in it stays as it stands,
// and a direction mark or control character shows as a mark instead of turning the text around.
// No label of the control, in either device mode, is left to Qt's guessing of markup (only our own
// symbols with subscripts are markup, by choice).
TEST_F(MainControlIdentification, AReportedTypeHeadsThePagesAsText)
{
    control.ChangeDevice(Marvent::DeviceBreaker);
    setDevice(QStringLiteral("<b>TU4</b>\u200F\x01"), QStringLiteral("1"), QStringLiteral("0"));
    refreshIdentification();
    for (int i : {2, 3, 4, 5, 6, 8}) {
        auto* label = control.findChild<QLabel*>(QStringLiteral("lblKyrTyp_%1").arg(i));
        EXPECT_EQ(label->text(), QStringLiteral("<b>TU4</b>\uFFFD\u2401")) << i;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << i;
    }
    for (int16_t device : {int16_t(Marvent::DeviceIxo), int16_t(Marvent::DeviceBreaker)}) {
        control.ChangeDevice(device);
        auto* tree = control.findChild<QTreeWidget*>(QStringLiteral("Tree_Kyr"));
        ASSERT_NE(tree, nullptr);
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            tree->setCurrentItem(*it);
        for (const QLabel* label : control.findChildren<QLabel*>())
            EXPECT_NE(label->textFormat(), Qt::AutoText) << label->objectName().toStdString() << " in mode " << device;
    }
}

// The page is refreshed on every data change and writes only what differs from what it shows:
// boxes another page step cleared, and a value that changed alone, are still written.
TEST_F(MainControlIdentification, ARefreshRestoresClearedBoxesAndWritesAChangedValue)
{
    control.ChangeDevice(Marvent::DeviceBreaker);
    setDevice(QStringLiteral("TU4"), QStringLiteral("XM2"), QStringLiteral("B"));
    refreshIdentification();
    ASSERT_EQ(text("txtBaugruppe"), QStringLiteral("TU4"));

    emit layer.InitPages();  // clears the boxes and hides the type labels
    ASSERT_EQ(text("txtBaugruppe"), QStringLiteral("---"));
    refreshIdentification();
    const std::array<std::pair<const char*, const char*>, 5> shown{{{"txtBaugruppe", "TU4"},
                                                                     {"txtIn", "630 A"},
                                                                     {"txtSerialNo", "123456"},
                                                                     {"txtModultypVal", "XM2"},
                                                                     {"txtModulHWVal", "B"}}};
    for (const auto& [name, value] : shown)
        EXPECT_EQ(text(name), QString::fromUtf8(value)) << name;
    for (int i : {2, 3, 4, 5, 6, 8})
        EXPECT_FALSE(control.findChild<QLabel*>(QStringLiteral("lblKyrTyp_%1").arg(i))->isHidden()) << i;

    layer.setSerialNumber(654321);
    refreshIdentification();
    EXPECT_EQ(text("txtSerialNo"), QStringLiteral("654321"));
    EXPECT_EQ(text("txtBaugruppe"), QStringLiteral("TU4"));
    EXPECT_EQ(messages.count(), 0);
}

// The texts, counting every look-up; the types of device (texts 103 on) in the words of the
// language chosen last.
class CountingTexts : public FakeTexts {
public:
    QString GetResourceText(const QString& objectName, int number) override
    {
        ++lookups;
        const bool deviceType = number >= 103 && number < 113;
        return (deviceType ? words : QString()) + FakeTexts::GetResourceText(objectName, number);
    }
    int lookups = 0;
    QString words;
};

// Every poll that changes the currents refreshes the identification page, but what it shows of
// the identification is worked out, looked up and handed to the type labels and the trend page's
// heading only when the identification changed: another value of it, another unit, the unit
// gone and back, a language change, or boxes another page step cleared.
TEST_F(MainControlIdentification, OnlyAChangedIdentificationIsShownAgain)
{
    CountingTexts counting;
    TextsSet countingSet{&counting};
    control.ChangeDevice(Marvent::DeviceBreaker);
    setDevice(QStringLiteral("TU4"), QStringLiteral("XM2"), QStringLiteral("B"));
    const auto poll = [&] {
        layer.setChangedBlocks({kBlockCurrentsL1L2});
        emit layer.OnDataChanged(true);
    };
    const auto label = [&](int i) { return control.findChild<QLabel*>(QStringLiteral("lblKyrTyp_%1").arg(i)); };
    QSignalSpy typeShown(&MarventCommentPeer::events(control), &PageEvents::breakerTypeShown);
    poll();
    ASSERT_EQ(text("txtBaugruppe"), QStringLiteral("TU4"));
    ASSERT_EQ(typeShown.count(), 1);

    // The same identification poll after poll: nothing looked up, nothing handed on.
    counting.lookups = 0;
    for (int i = 0; i < 10; ++i)
        poll();
    EXPECT_EQ(counting.lookups, 0);
    EXPECT_EQ(typeShown.count(), 1);

    struct Step {
        const char* what;
        std::function<void()> change;
        const char* box;    // a box that shows the change
        QString shown;      // what it shows then
        bool labelsShown;   // the type labels and the trend page's heading
        QString type;       // what they show
    };
    const Step steps[] = {
        {"another serial number", [&] { layer.setSerialNumber(654321); }, "txtSerialNo", QStringLiteral("654321"), true,
         QStringLiteral("TU4")},
        {"another unit", [&] { setDevice(QStringLiteral("TU5"), QStringLiteral("XM2"), QStringLiteral("B")); }, "txtBaugruppe",
         QStringLiteral("TU5"), true, QStringLiteral("TU5")},
        {"another module hardware", [&] { setDevice(QStringLiteral("TU5"), QStringLiteral("XM2"), QStringLiteral("C")); },
         "txtModulHWVal", QStringLiteral("C"), true, QStringLiteral("TU5")},
        {"no data", [&] { layer.setAktDaten(LS_DataType{}); }, "txtBaugruppe", QStringLiteral("TU5"), false, QString()},
        {"the data back",
         [&] {
             LS_DataType data;
             data.DatenVorhanden = true;
             layer.setAktDaten(data);
         },
         "txtBaugruppe", QStringLiteral("TU5"), true, QStringLiteral("TU5")},
        // The boxes cleared by a new link: the same unit's identification is written again.
        {"boxes cleared", [&] { emit layer.InitPages(); }, "txtBaugruppe", QStringLiteral("TU5"), true, QStringLiteral("TU5")},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        poll();
        EXPECT_EQ(text(step.box), step.shown);
        for (int i : {2, 3, 4, 5, 6, 8}) {
            EXPECT_EQ(label(i)->isHidden(), !step.labelsShown) << i;
            if (step.labelsShown) {
                EXPECT_EQ(label(i)->text(), step.type) << i;
            }
        }
        // Shown once; the polls after it leave it.
        const int handedOn = int(typeShown.count());
        counting.lookups = 0;
        for (int i = 0; i < 3; ++i)
            poll();
        EXPECT_EQ(counting.lookups, 0);
        EXPECT_EQ(typeShown.count(), handedOn);
    }

    // Another language: the type of device in its words.
    counting.words = QStringLiteral("de:");
    control.ChangeLanguage(1);
    EXPECT_EQ(text("txtGeraetetyp"), QStringLiteral("de:K105"));
    EXPECT_EQ(text("txtModultypVal"), QStringLiteral("XM2"));
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(MainControlIdentification, ApplyingStampsTheCommentWithTheClock)
{
    ManualClock clock(QDateTime(QDate(2026, 3, 5), QTime(9, 7, 3)));
    Clock::install(&clock);
    control.ChangeDevice(Marvent::DeviceBreaker);
    setDevice(QStringLiteral("TU4"), QStringLiteral("0"), QStringLiteral("0"));
    MarventCommentPeer::UpdatePageComment(control);
    // An empty designation shows the type while data are present, and is stored only on apply.
    EXPECT_EQ(text("txtBezeichn"), QStringLiteral("TU4"));
    EXPECT_EQ(edit("txtBezeichn")->maxLength(), 30);
    EXPECT_EQ(edit("txtKennz")->maxLength(), 30);
    EXPECT_TRUE(edit("txtDate")->isReadOnly());

    edit("txtKennz")->setText(QStringLiteral("=A1"));
    edit("txtAutor")->setText(QStringLiteral("Ana"));
    control.findChild<QPlainTextEdit*>(QStringLiteral("txtUserInfo"))->setPlainText(QStringLiteral("line 1\nline 2"));
    auto* apply = control.findChild<QPushButton*>(QStringLiteral("cmdApplyComment"));
    apply->click();
    CommentType c = layer.Comments();
    EXPECT_EQ(c.Bezeichnung, QStringLiteral("TU4"));
    EXPECT_EQ(c.Anlagenkennzeichen, QStringLiteral("=A1"));
    EXPECT_EQ(c.Autor, QStringLiteral("Ana"));
    EXPECT_EQ(c.Datum, QStringLiteral("2026-03-05"));
    EXPECT_EQ(c.Uhrzeit, QStringLiteral("09:07:03"));
    // Line breaks as the project files hold them.
    EXPECT_EQ(c.Benutzerinformation, QStringLiteral("line 1\r\nline 2"));
    EXPECT_EQ(text("txtDate"), QLocale().toString(QDate(2026, 3, 5), QLocale::LongFormat));
    EXPECT_TRUE(text("txtUhrzeit").contains(QStringLiteral("07:03")) || text("txtUhrzeit").contains(QStringLiteral("7:03")))
        << text("txtUhrzeit").toStdString();

    // Fourteen hours later: hours run 00 to 23.
    clock.advance(14 * 3600 * 1000);
    apply->click();
    EXPECT_EQ(layer.Comments().Uhrzeit, QStringLiteral("23:07:03"));
    EXPECT_EQ(layer.Comments().Datum, QStringLiteral("2026-03-05"));

    // Text typed and not applied gives way to the stored comment.
    edit("txtAutor")->setText(QStringLiteral("Bo"));
    MarventCommentPeer::UpdatePageComment(control);
    EXPECT_EQ(text("txtAutor"), QStringLiteral("Ana"));

    // A stored date that is no date is shown unchanged, and so is its partner.
    c = layer.Comments();
    c.Datum = QString();
    c.Uhrzeit = QStringLiteral("10:00:00");
    layer.setComments(c);
    MarventCommentPeer::UpdatePageComment(control);
    EXPECT_EQ(text("txtDate"), QString());
    EXPECT_EQ(text("txtUhrzeit"), QStringLiteral("10:00:00"));
    EXPECT_EQ(messages.count(), 0);
}

// A user information applied without an edit is stored exactly as it was (line breaks CR LF as
// the project files hold them, a no-break space kept), and a line break typed on the page, with
// Return or Shift+Return, is stored the same way.
TEST_F(MainControlIdentification, TheUserInformationReadsBackAsStored)
{
    control.ChangeDevice(Marvent::DeviceBreaker);
    setDevice(QStringLiteral("TU4"), QStringLiteral("0"), QStringLiteral("0"));
    CommentType c = layer.Comments();
    const QString stored = QStringLiteral("a\r\nb\u00A0c\r\n\r\nd");
    c.Benutzerinformation = stored;
    layer.setComments(c);
    MarventCommentPeer::UpdatePageComment(control);
    auto* info = control.findChild<QPlainTextEdit*>(QStringLiteral("txtUserInfo"));
    EXPECT_EQ(info->document()->blockCount(), 4);
    auto* apply = control.findChild<QPushButton*>(QStringLiteral("cmdApplyComment"));
    apply->click();
    EXPECT_EQ(layer.Comments().Benutzerinformation, stored);

    info->moveCursor(QTextCursor::End);
    for (Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        for (QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent e(t, Qt::Key_Return, modifiers, QStringLiteral("\r"));
            QApplication::sendEvent(info, &e);
        }
        QTest::keyClick(info, Qt::Key_E);
    }
    apply->click();
    EXPECT_EQ(layer.Comments().Benutzerinformation, stored + QStringLiteral("\r\ne\r\ne"));
    EXPECT_EQ(messages.count(), 0);
}

// The user information takes at most the characters a project keeps where it is typed: what an
// edit would put beyond them is cut off, at the edit's own end, and a box says so. A longer text
// that a project file brought stays whole; only shortening it is taken.
TEST_F(MainControlIdentification, TheUserInformationTakesNoMoreThanAProjectKeeps)
{
    control.ChangeDevice(Marvent::DeviceBreaker);
    MarventCommentPeer::UpdatePageComment(control);
    auto* info = control.findChild<QPlainTextEdit*>(QStringLiteral("txtUserInfo"));
    const auto type = [&](Qt::Key key, const QString& text) {
        for (QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent e(t, key, Qt::NoModifier, text);
            QApplication::sendEvent(info, &e);
        }
    };
    const auto paste = [&](int at, const QString& text) {
        QTextCursor cursor = info->textCursor();
        cursor.setPosition(at);
        info->setTextCursor(cursor);
        info->insertPlainText(text);
    };
    const QString full(kMaxUserInformation - 2, QLatin1Char('x'));

    struct Case {
        const char* what;
        QString before;
        std::function<void()> edit;
        QString after;
        bool said;
    };
    const Case cases[] = {
        {"pasted up to the bound", QString(), [&] { paste(0, full + QStringLiteral("ab")); }, full + QStringLiteral("ab"), false},
        {"pasted past the bound at the end", full, [&] { paste(int(full.size()), QStringLiteral("abcdef")); },
         full + QStringLiteral("ab"), true},
        {"pasted past the bound in the middle", QStringLiteral("1234"),
         [&] { paste(2, QString(kMaxUserInformation, QLatin1Char('y'))); },
         QStringLiteral("12") + QString(kMaxUserInformation - 4, QLatin1Char('y')) + QStringLiteral("34"), true},
        {"typed at the bound", full + QStringLiteral("ab"), [&] { type(Qt::Key_Z, QStringLiteral("z")); },
         full + QStringLiteral("ab"), true},
        {"a new line typed at the bound", full + QStringLiteral("ab"), [&] { type(Qt::Key_Return, QStringLiteral("\r")); },
         full + QStringLiteral("ab"), true},
        {"typed below the bound", full, [&] { type(Qt::Key_Z, QStringLiteral("z")); }, full + QStringLiteral("z"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        info->setPlainText(c.before);
        info->moveCursor(QTextCursor::End);
        ASSERT_EQ(messages.count(), 0);
        c.edit();
        EXPECT_EQ(text("txtUserInfo"), c.after);
        ASSERT_EQ(messages.count(), c.said ? 1 : 0);
        if (c.said) {
            EXPECT_EQ(messages.messages()[0].text, QStringLiteral("K10720"));
        }
    }
    // What the box holds is what is applied.
    control.findChild<QPushButton*>(QStringLiteral("cmdApplyComment"))->click();
    EXPECT_EQ(layer.Comments().Benutzerinformation, full + QStringLiteral("z"));

    // A longer text from a project file is shown whole; a character typed is not taken, one
    // deleted is.
    CommentType longer = layer.Comments();
    longer.Benutzerinformation = QString(kMaxUserInformation + 10, QLatin1Char('w'));
    layer.setComments(longer);
    MarventCommentPeer::UpdatePageComment(control);
    EXPECT_EQ(text("txtUserInfo").size(), kMaxUserInformation + 10);
    info->moveCursor(QTextCursor::End);
    messages.clear();
    type(Qt::Key_Z, QStringLiteral("z"));
    EXPECT_EQ(text("txtUserInfo"), longer.Benutzerinformation);
    EXPECT_EQ(messages.count(), 1);
    type(Qt::Key_Backspace, QString());
    EXPECT_EQ(text("txtUserInfo").size(), kMaxUserInformation + 9);
    EXPECT_EQ(messages.count(), 1);
}

TEST_F(MainControlIdentification, IxoCommentsAndApplyingWithoutADataLayer)
{
    control.ChangeDevice(Marvent::DeviceIxo);
    edit("txtBezeichn")->setText(QStringLiteral("old"));
    MarventCommentPeer::UpdatePageComment(control);
    EXPECT_EQ(text("txtBezeichn"), QString());  // no type chosen: empty
    MarventCommentPeer::selectType(control, QStringLiteral("TU4-250"), true);
    MarventCommentPeer::UpdatePageComment(control);
    EXPECT_EQ(text("txtBezeichn"), QStringLiteral("TU4-250"));
    edit("txtBezeichn")->setText(QStringLiteral("Pump 2"));
    control.findChild<QPushButton*>(QStringLiteral("cmdApplyComment"))->click();
    EXPECT_EQ(ixo.Comments().Bezeichnung, QStringLiteral("Pump 2"));
    EXPECT_EQ(layer.Comments().Bezeichnung, QString());

    // Without a data layer the button only refreshes the page.
    control.setpDataLayerIxo(nullptr);
    control.findChild<QPushButton*>(QStringLiteral("cmdApplyComment"))->click();
    EXPECT_EQ(messages.count(), 0);
}

} // namespace

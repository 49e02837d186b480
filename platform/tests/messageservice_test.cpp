/*
 * Tests for the message box service. A MessageRecorder stands in as the service while it lives: it
 * records each box's text, title and style and answers from a script. QtMessageService shows real
 * QMessageBox dialogs, which the tests answer by clicking a button from a zero-delay timer. A box
 * asked for inside a StepScope is queued, and MsgBox returns the style's default answer at once.
 * Queued boxes are shown after the outermost step ends and the event loop turns, one after
 * another. Text and titles are shown as plain text, with direction marks replaced by U+FFFD.
 */
#include "platform/messageservice.h"
#include "platform/qtmessageservice.h"
#include "testsupport/eventloop.h"
#include "testsupport/messagerecorder.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

using testsupport::MessageRecorder;

TEST(MessageService, RecorderRecordsAndAnswersFromScript)
{
    MessageRecorder rec;
    // One scripted answer is used by the first box only; the later boxes get no scripted answer.
    rec.answer(vb::vbNo);
    EXPECT_EQ(MsgBox(QStringLiteral("Save?"), vb::vbYesNo | vb::vbQuestion, QStringLiteral("Kestavo")), vb::vbNo);
    // Without a script each box gets its first button.
    EXPECT_EQ(MsgBox(QStringLiteral("Go on?"), vb::vbYesNoCancel), vb::vbYes);
    EXPECT_EQ(MsgBox(QStringLiteral("Hello")), vb::vbOK);
    ASSERT_EQ(rec.count(), 3);
    EXPECT_EQ(rec.messages()[0].title, QStringLiteral("Kestavo"));
    EXPECT_EQ(rec.messages()[0].style, vb::vbYesNo | vb::vbQuestion);
}

TEST(MessageService, StandardErrorBox)
{
    MessageRecorder rec;
    // The box is built from the procedure name (as title), the error number, its description and
    // the line, e.g. 53, "File not found", 1003 gives "Error(53): File not found Zeile: 1003";
    // without a line (as at the step test below) it is just "Error(5): two".
    MessageService::instance().showError(QStringLiteral("LoadData"), 53, QStringLiteral("File not found"), 1003);
    ASSERT_EQ(rec.count(), 1);
    EXPECT_EQ(rec.messages()[0].title, QStringLiteral("LoadData"));
    EXPECT_EQ(rec.messages()[0].text, QStringLiteral("Error(53): File not found Zeile: 1003"));
    EXPECT_EQ(rec.messages()[0].style, vb::vbOKOnly);
}

TEST(MessageService, RecorderRestoresThePreviousService)
{
    MessageService* outer = &MessageService::instance();
    {
        // Constructing a recorder makes it the instance, and destroying it puts back whichever
        // service was there before, so recorders can nest.
        MessageRecorder inner;
        EXPECT_EQ(&MessageService::instance(), &inner);
    }
    EXPECT_EQ(&MessageService::instance(), outer);
}

TEST(MessageService, QtBoxMapsButtonsToAnswers)
{
    struct Case { int style; QMessageBox::StandardButton press; int expected; };
    const Case cases[] = {
        {vb::vbYesNo, QMessageBox::No, vb::vbNo},
        {vb::vbOKCancel, QMessageBox::Cancel, vb::vbCancel},
        {vb::vbRetryCancel, QMessageBox::Retry, vb::vbRetry},
        {vb::vbOKOnly, QMessageBox::Ok, vb::vbOK},
    };
    for (const Case& c : cases) {
        QtMessageService service;
        // MsgBox blocks in the box's modal loop, so this zero-delay timer fires from inside that
        // loop, while the box is the active modal widget.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            box->button(c.press)->click();
        });
        EXPECT_EQ(service.MsgBox(QStringLiteral("text"), c.style, QStringLiteral("title")), c.expected);
    }
}

// A box naming a file shows the name as it is: a tag in it stays text (an <img> would read the
// file it names while the box paints) and a direction mark in it cannot reorder the sentence.
TEST(MessageService, ABoxNamingAFileShowsTheNameAsPlainText)
{
    // U+200F is a right-to-left mark; the expected text has U+FFFD in its place, while the tag is
    // kept character for character.
    const QString name = QStringLiteral("/home/u/<img src=\"plant.png\">\u200Fplant.xml");
    const QString prompt = QStringLiteral("<b>%1</b> cannot be read.\nThe file is damaged.").arg(name);
    const QString shown =
        QStringLiteral("<b>/home/u/<img src=\"plant.png\">\uFFFDplant.xml</b> cannot be read.\nThe file is damaged.");
    {
        MessageRecorder rec;
        MsgBox(prompt, vb::vbCritical, QStringLiteral("Open\u202e"));
        ASSERT_EQ(rec.count(), 1);
        EXPECT_EQ(rec.messages()[0].text, shown);
        EXPECT_EQ(rec.messages()[0].title, QStringLiteral("Open\uFFFD"));
    }
    QtMessageService service;
    Qt::TextFormat format = Qt::AutoText;
    QString text;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        format = box->textFormat();
        text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    // The real box must use Qt::PlainText, so the <b> and <img> in the prompt are not rendered.
    service.MsgBox(prompt, vb::vbCritical, QStringLiteral("Open"));
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(text, shown);
}

TEST(MessageService, DefaultAnswerIsTheDefaultButtonOfTheStyle)
{
    struct Case { int style; int expected; };
    // vbDefaultButtonN picks the Nth button of the style, and icon flags such as vbQuestion or
    // vbCritical do not change the answer.
    const Case cases[] = {
        {vb::vbOKOnly, vb::vbOK},
        {vb::vbOKCancel | vb::vbDefaultButton2, vb::vbCancel},
        {vb::vbYesNo | vb::vbQuestion, vb::vbYes},
        {vb::vbYesNo | vb::vbDefaultButton2, vb::vbNo},
        {vb::vbYesNoCancel | vb::vbDefaultButton3, vb::vbCancel},
        {vb::vbAbortRetryIgnore | vb::vbDefaultButton2, vb::vbRetry},
        {vb::vbRetryCancel | vb::vbCritical, vb::vbRetry},
        {vb::vbOKOnly | vb::vbDefaultButton3, vb::vbOK},  // no third button: the first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        EXPECT_EQ(MessageService::defaultAnswer(c.style), c.expected);
    }
}

TEST(MessageService, BoxesInsideAStepWaitForTheOutermostStepAndTheEventLoop)
{
    MessageRecorder rec;
    {
        // Steps nest; only the end of the outermost one lets queued boxes go to the event loop.
        const MessageService::StepScope outer;
        EXPECT_TRUE(MessageService::inStep());
        // Queued, so the caller gets the default answer at once: vbDefaultButton2 of vbYesNo gives
        // vbNo.
        EXPECT_EQ(MsgBox(QStringLiteral("one"), vb::vbYesNo | vb::vbDefaultButton2), vb::vbNo);
        {
            const MessageService::StepScope inner;
            MessageService::instance().showError(QStringLiteral("Proc"), 5, QStringLiteral("two"));
        }
        EXPECT_EQ(MessageService::queuedBoxes(), 2) << "the inner step's end shows nothing";
        MessageService::instance().beep();
        EXPECT_EQ(rec.beeps(), 1) << "the sound is not held back";
    }
    EXPECT_FALSE(MessageService::inStep());
    EXPECT_EQ(rec.count(), 0) << "not shown while the step's caller is still on the stack";
    // waitUntil turns the event loop for up to 60 s, which is what lets the queued boxes show.
    EXPECT_TRUE(testsupport::waitUntil([&] { return rec.count() == 2; }, 60000));
    EXPECT_EQ(rec.messages()[0].text, QStringLiteral("one"));
    EXPECT_EQ(rec.messages()[1].text, QStringLiteral("Error(5): two"));
    EXPECT_EQ(MessageService::queuedBoxes(), 0);
}

TEST(MessageService, ABoxOutsideAStepComesAfterTheBoxesStillQueued)
{
    MessageRecorder rec;
    {
        const MessageService::StepScope step;
        MsgBox(QStringLiteral("from the step"));
    }
    // The answers are used in the order the boxes show: vbOK for the queued box, vbNo for "at
    // once".
    rec.answer(vb::vbOK);
    rec.answer(vb::vbNo);
    // Asked for before the event loop ran: the queued box is shown first and keeps its place.
    EXPECT_EQ(MsgBox(QStringLiteral("at once"), vb::vbYesNo), vb::vbNo);
    ASSERT_EQ(rec.count(), 2);
    EXPECT_EQ(rec.messages()[0].text, QStringLiteral("from the step"));
    EXPECT_EQ(rec.messages()[1].text, QStringLiteral("at once"));
    // The queued box's own turn of the event loop must find it already shown and show nothing
    // more.
    testsupport::spin(50);
    EXPECT_EQ(rec.count(), 2) << "shown once only";
}

TEST(MessageService, BoxesAskedForWhileAQueuedBoxIsOpenFollowIt)
{
    // A queued box runs an event loop; a step in it queues another box, which comes after the
    // open one, not on top of it.
    struct Nesting : MessageRecorder {
        // depth counts the boxes open at the same moment; deepest is the largest depth seen.
        int depth = 0;
        int deepest = 0;

    protected:
        int showBox(const QString& prompt, int style, const QString& title) override
        {
            const int result = MessageRecorder::showBox(prompt, style, title);
            ++depth;
            deepest = std::max(deepest, depth);
            if (prompt == QStringLiteral("first")) {
                {
                    const MessageService::StepScope step;
                    MsgBox(QStringLiteral("second"));
                }
                // Turning the event loop inside the first box is where the second box would open
                // on top if it were not held until the first closes.
                testsupport::spin(50);
            }
            --depth;
            return result;
        }
    } rec;
    {
        const MessageService::StepScope step;
        MsgBox(QStringLiteral("first"));
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return rec.count() == 2; }, 60000));
    EXPECT_EQ(rec.messages()[1].text, QStringLiteral("second"));
    EXPECT_EQ(rec.deepest, 1) << "the second box opened after the first had closed";
}

TEST(MessageService, TellsWhetherABoxIsShownOrWaiting)
{
    const QString text = QStringLiteral("Link lost");
    const QString title = QStringLiteral("Kestavo");
    MessageRecorder rec;
    QList<bool> whileShown;
    // Runs while each box is shown; both text and title must match for the box to count.
    rec.whileShown([&](const testsupport::RecordedMessage& box) {
        whileShown << MessageService::isShownOrQueued(box.text, box.title)
                   << MessageService::isShownOrQueued(box.text, QStringLiteral("Other"));
    });
    {
        const MessageService::StepScope step;
        MsgBox(text, vb::vbOKOnly, title);
        EXPECT_TRUE(MessageService::isShownOrQueued(text, title)) << "waiting for the step's end";
        // The text is matched whole, so a prefix such as "Link" does not match.
        EXPECT_FALSE(MessageService::isShownOrQueued(QStringLiteral("Link"), title));
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return rec.count() == 1; }, 60000));
    EXPECT_EQ(whileShown, (QList<bool>{true, false}));
    EXPECT_FALSE(MessageService::isShownOrQueued(text, title)) << "closed";
    // Asked for outside a step, the box is shown at once and sees itself as shown.
    MsgBox(text, vb::vbOKOnly, title);
    EXPECT_EQ(whileShown, (QList<bool>{true, false, true, false})) << "a box shown at once";
}

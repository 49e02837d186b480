#include "platform/messageservice.h"
#include "testsupport/messagerecorder.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using testsupport::MessageRecorder;

TEST(MessageService, RecorderRecordsAndAnswersFromScript)
{
    MessageRecorder rec;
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
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            box->button(c.press)->click();
        });
        EXPECT_EQ(service.MsgBox(QStringLiteral("text"), c.style, QStringLiteral("title")), c.expected);
    }
}

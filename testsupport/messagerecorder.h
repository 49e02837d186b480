#pragma once

// A MessageService for tests: records every box and answers from a script.

#include "platform/messageservice.h"

#include <QList>
#include <QString>
#include <deque>
#include <functional>

namespace testsupport {

struct RecordedMessage {
    QString title;
    QString text;
    int style = 0;
};

class MessageRecorder : public MessageService {
public:
    // Installs itself on construction and restores the previous service on destruction.
    MessageRecorder();
    ~MessageRecorder() override;

    // Answers for the next boxes, in order. Without a scripted answer a box gets its first
    // button (OK, Yes, Abort or Retry). A box queued during a link step is recorded (and
    // answered) when it is shown, after the step.
    void answer(int result) { m_answers.push_back(result); }

    // Runs while each box is shown, before it is answered: a test may run the event loop here, as
    // the program does while a user leaves a box open.
    void whileShown(std::function<void(const RecordedMessage&)> hook) { m_whileShown = std::move(hook); }

    const QList<RecordedMessage>& messages() const { return m_messages; }
    int count() const { return m_messages.size(); }
    void clear() { m_messages.clear(); }
    bool contains(const QString& textPart) const;
    // Warning sounds so far (MessageService::beep).
    int beeps() const { return m_beeps; }

protected:
    int showBox(const QString& prompt, int style, const QString& title) override;
    void playBeep() override { ++m_beeps; }

private:
    QList<RecordedMessage> m_messages;
    std::deque<int> m_answers;
    std::function<void(const RecordedMessage&)> m_whileShown;
    int m_beeps = 0;
    MessageService* m_previous = nullptr;
};

} // namespace testsupport

/*
 * Swaps itself in as the message service for its lifetime. It logs every box and answers from a
 * queue of scripted results, falling back to a default for each button set.
 */
#include "testsupport/messagerecorder.h"

namespace testsupport {

MessageRecorder::MessageRecorder()
{
    m_previous = MessageService::install(this);
}

MessageRecorder::~MessageRecorder()
{
    // Boxes still waiting for the event loop belong to this recorder's test.
    MessageService::showQueued();
    // showQueued runs first so that boxes still queued are recorded here before the previous
    // service returns.
    MessageService::install(m_previous);
}

int MessageRecorder::showBox(const QString& prompt, int style, const QString& title)
{
    const RecordedMessage shown{title, prompt, style};
    m_messages.append(shown);
    if (m_whileShown)
        m_whileShown(shown);
    if (!m_answers.empty()) {
        const int a = m_answers.front();
        m_answers.pop_front();
        return a;
    }
    // The low four bits pick the button set; for example, vbYesNoCancel gets vbYes.
    switch (style & 0x0F) {
    case vb::vbOKCancel: return vb::vbOK;
    case vb::vbAbortRetryIgnore: return vb::vbAbort;
    case vb::vbYesNoCancel:
    case vb::vbYesNo: return vb::vbYes;
    case vb::vbRetryCancel: return vb::vbRetry;
    default: return vb::vbOK;
    }
}

bool MessageRecorder::contains(const QString& textPart) const
{
    for (const auto& m : m_messages)
        if (m.text.contains(textPart))
            return true;
    return false;
}

} // namespace testsupport

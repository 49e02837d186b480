/*
 * Builds the question whether the firmware update may start from two language-file texts, and
 * shows it in an OK/Cancel box under the link's title.
 */
#include "ixo/ixotexts.h"

#include "interfaces/textlookup.h"
#include "platform/messageservice.h"
#include "platform/vb.h"

namespace ixo {

namespace {
constexpr int kTextUpdateQuestion1 = 33;
constexpr int kTextUpdateQuestion2 = 35;
} // namespace

bool askFirmwareUpdate(ITextLookup* texts)
{
    // Every '!' is removed from the first text, and the second text follows it on a new line.
    const QString question = lookupText(texts, kTextSection, kTextUpdateQuestion1).remove(QLatin1Char('!'))
                             + QStringLiteral("\r\n") + lookupText(texts, kTextSection, kTextUpdateQuestion2);
    return MessageService::instance().MsgBox(question, vb::vbOKCancel | vb::vbExclamation, kBoxTitle) == vb::vbOK;
}

} // namespace ixo

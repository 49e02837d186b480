#include "main_control/printerchoice.h"

#include "main_control/controltexts.h"
#include "platform/messageservice.h"
#include "platform/printsystem.h"
#include "platform/vb.h"

namespace {

// Texts of object "Rahmen": the print box's title, and what it says when the print server does
// not answer ("%1": the server).
constexpr int kTextPrintTitle = 10780;
constexpr int kTextPrintServerSilent = 11060;

} // namespace

namespace printerchoice {

bool printersAnswer()
{
    if (printsystem::answersForPrinting())
        return true;
    MsgBox(controltexts::GetResText2(QStringLiteral("Rahmen"), kTextPrintServerSilent).arg(printsystem::serverName()),
           vb::vbExclamation, controltexts::GetResText2(QStringLiteral("Rahmen"), kTextPrintTitle));
    return false;
}

} // namespace printerchoice

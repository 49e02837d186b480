#include "platform/printtofile.h"

#include "platform/messageservice.h"
#include "platform/outsidetext.h"
#include "platform/printdocument.h"
#include "platform/printproposal.h"
#include "platform/printtexts.h"
#include "platform/safefile.h"
#include "platform/savefailure.h"
#include "platform/vb.h"

#include <QFileInfo>
#include <QPrinter>
#include <QStringList>

#include <cerrno>
#include <memory>
#include <vector>

namespace printtofile {

namespace {

// Texts of object "Rahmen".
constexpr int kTextReplaceOne = 11303;    // "%1 exists already. Replace it?"
constexpr int kTextReplaceMany = 11304;   // "These files exist already. Replace them?" (the list follows)
constexpr int kTextMoreFiles = 11305;     // "… and %1 more"
constexpr int kTextControlsInName = 11320;  // %1 the name as typed, its control characters marked

// The most names a question to replace files lists.
constexpr int kMostNamesListed = 10;

// The question before files are replaced, No its default: whether to replace them.
bool mayReplace(ITextLookup* texts, const QStringList& existing)
{
    QString message;
    if (existing.size() == 1) {
        message = printText(texts, kTextReplaceOne).arg(existing.front());
    } else {
        QStringList listed = existing.mid(0, kMostNamesListed);
        if (existing.size() > kMostNamesListed)
            listed << printText(texts, kTextMoreFiles).arg(existing.size() - kMostNamesListed);
        message = printText(texts, kTextReplaceMany) + QStringLiteral("\r\n") + listed.join(QStringLiteral("\r\n"));
    }
    return MsgBox(message, vb::vbYesNo | vb::vbQuestion | vb::vbDefaultButton2,
                  savefailure::Title(texts, savefailure::Action::PrintFile))
           == vb::vbYes;
}

void saveFailed(ITextLookup* texts, const QString& message)
{
    MsgBox(message, vb::vbCritical, savefailure::Title(texts, savefailure::Action::PrintFile));
}

// Whether the name holds a control character (C0, DEL or C1): a name pasted with a line break or
// an escape sequence, which no one means to give a file.
bool holdsControls(const QString& name)
{
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f))
            return true;
    }
    return false;
}

} // namespace

Outcome print(ITextLookup* texts, QPrinter& printer, int copies, const std::function<void(QPrinter&)>& paint)
{
    const QString chosen = printer.outputFileName();
    if (holdsControls(chosen)) {
        saveFailed(texts, printText(texts, kTextControlsInName).arg(outsidetext::line(outsidetext::boundedLine(chosen))));
        return Outcome::ChooseAgain;
    }
    std::vector<std::unique_ptr<SafeFile>> files;
    QStringList existing;
    for (int copy = 1; copy <= copies; ++copy) {
        const QString name = copyFileName(chosen, copy);
        auto file = std::make_unique<SafeFile>(name);
        if (!file->open()) {
            saveFailed(texts, savefailure::MessageText(texts, name, file->systemError()));
            return Outcome::ChooseAgain;
        }
        if (QFileInfo::exists(file->fileName()))
            existing << name;
        files.push_back(std::move(file));
    }
    if (!existing.isEmpty() && !mayReplace(texts, existing))
        return Outcome::ChooseAgain;
    printdocument::Painted painted;
    printdocument::paintInMemory(texts, printer, paint, painted);
    if (painted.bytes.isEmpty()) {
        saveFailed(texts, savefailure::MessageText(texts, chosen, painted.error));
        return Outcome::NotPrinted;
    }
    for (int copy = 1; copy <= copies; ++copy) {
        SafeFile& file = *files[std::size_t(copy - 1)];
        if (file.write(painted.bytes) != painted.bytes.size() || !file.commit()) {
            const int error = file.systemError() != 0 ? file.systemError() : EIO;
            file.cancel();
            saveFailed(texts, savefailure::MessageText(texts, copyFileName(chosen, copy), error));
            if (copy == 1)
                return Outcome::ChooseAgain;
            printproposal::printedTo(chosen);
            return Outcome::Printed;
        }
    }
    printproposal::printedTo(chosen);
    return Outcome::Printed;
}

QString copyFileName(const QString& chosen, int copy)
{
    if (copy <= 1 || chosen.isEmpty())
        return chosen;
    const QFileInfo info(chosen);
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    return info.path() + QStringLiteral("/") + info.completeBaseName() + QStringLiteral("_%1").arg(copy) + suffix;
}

} // namespace printtofile

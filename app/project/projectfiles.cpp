/*
 * Writes the current project as text to a file, either to save it or to print it, and loads a
 * project file into the objects that the constructor's source callback supplies. DeviceMode()
 * picks the writer and reader: 1 for a breaker project, 2 for an Ixo project. Up to eight files
 * that were saved or opened are remembered, each with its saving moment and a SHA-256 digest of
 * its text. A print looks up the saved file in that list to date the page and to tell whether the
 * project has changed since. DatenSpeichern for a print sets m_printChanged, which the next
 * Create_HTMLPage reads, so it must be called first.
 */
#include "app/project/projectfiles.h"

#include "app/frame/basglobalsandinits.h"
#include "app/frame/basregistry.h"
#include "app/frame/framestate.h"
#include "app/project/printpage.h"
#include "app/project/projectlog.h"
#include "app/project/projectreading.h"
#include "app/project/projecttext.h"
#include "breaker_data/cdatalayer.h"
#include "interfaces/devicewindow.h"
#include "interfaces/ixoprojectdata.h"
#include "main_control/marvent.h"
#include "platform/clock.h"
#include "platform/messageservice.h"
#include "platform/readablefile.h"
#include "platform/vb.h"
#include "platform/xmldocument.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QScopeGuard>

namespace {
// A project not saved: its user information is longer than a project keeps.
constexpr int kTextUserInformationTooLong = 10721;
// A print not prepared: the project's user information is longer than a project keeps; its file
// would be larger than project files are read.
constexpr int kTextPrintUserInformationTooLong = 10782;
constexpr int kTextPrintTooLarge = 10783;
// How many project files written or opened are remembered for the print.
constexpr std::size_t kKnownFiles = 8;

// The moment a project document's root names as its saving ("Datum" and "Uhrzeit"); for a root
// without a readable one, the file's modification time.
QDateTime documentSavedOn(const XmlDocument& doc, const QString& file)
{
    // Roots are tried in order: the first one whose "Datum" and "Uhrzeit" both exist and form a
    // valid stamp wins. "H:m:s" also accepts single-digit fields, such as "9:5:7".
    for (const char* root : {"Kyr", "Ixo"}) {
        const std::optional<QString> date = project::SelectValue(doc, QLatin1String(root) + QStringLiteral("/@Datum"));
        const std::optional<QString> time = project::SelectValue(doc, QLatin1String(root) + QStringLiteral("/@Uhrzeit"));
        if (!date || !time)
            continue;
        const QDateTime stamp(QDate::fromString(date->trimmed(), QStringLiteral("yyyy-MM-dd")),
                              QTime::fromString(time->trimmed(), QStringLiteral("H:m:s")));
        // An unreadable date or time gives a stamp that is not valid, so the loop moves on to the
        // next root.
        if (stamp.isValid())
            return stamp;
    }
    // Reached when neither root gives a usable stamp.
    return QFileInfo(file).lastModified();
}
} // namespace

ProjectFiles::ProjectFiles(ObjectsSource source)
    : m_source(std::move(source))
{
}

// The text is split only at CR LF. The first three lines never enter the digest, and neither does
// any line starting with "<!--".
QByteArray ProjectFiles::contentDigest(const QString& text)
{
    QCryptographicHash digest(QCryptographicHash::Sha256);
    const QStringList lines = text.split(project::kCrLf);
    for (qsizetype i = 3; i < lines.size(); ++i) {
        // A comment line is a language text; the user information cannot start one ("<" is
        // written escaped).
        if (lines[i].startsWith(QStringLiteral("<!--")))
            continue;
        // Hashes the line's UTF-16 code units in the machine's byte order. The "\n" after each
        // line keeps lines "ab","c" from hashing like "a","bc".
        digest.addData(QByteArrayView(reinterpret_cast<const char*>(lines[i].utf16()), lines[i].size() * 2));
        digest.addData(QByteArrayView("\n", 1));
    }
    return digest.result();
}

// `objects` is a copy, so the changes below never reach the caller.
QByteArray ProjectFiles::projectDigest(const QString& text, qint32 mode, Objects objects)
{
    if (mode != 2)
        return contentDigest(text);
    // The record was prepared for `text` already.
    objects.ixo.prepareDownload = {};
    // The text is written again with languageNeutral set, and writeText's result is ignored. An
    // unknown mode cannot get here because mode is 2.
    objects.ixo.languageNeutral = true;
    QString comparable;
    writeText(comparable, mode, objects);
    return contentDigest(comparable);
}

// A file already in the list is moved to the end as the newest. When a ninth distinct file
// arrives, the oldest entry is dropped.
void ProjectFiles::remember(KnownFile known)
{
    std::erase_if(m_known, [&](const KnownFile& k) { return k.file == known.file; });
    m_known.push_back(std::move(known));
    if (m_known.size() > kKnownFiles)
        m_known.erase(m_known.begin());
}

// The pointer points into m_known and is only good until the next remember.
const ProjectFiles::KnownFile* ProjectFiles::known(const QString& file) const
{
    for (const KnownFile& k : m_known)
        if (k.file == file)
            return &k;
    return nullptr;
}

// For any mode other than 1 or 2, the result is false and `text` stays untouched.
bool ProjectFiles::writeText(QString& text, qint32 mode, const Objects& objects)
{
    if (mode == 1)
        project::DatenAusgeben(text, objects.breaker);
    else if (mode == 2)
        project::IxoDatenAusgeben(text, objects.ixo);
    else
        return false;
    return true;
}

bool ProjectFiles::DatenSpeichern(const QString& file, ProjectUse use)
{
    if (file.isEmpty())
        return false;
    const bool print = use == ProjectUse::Print;
    const qint32 mode = frmMain().DeviceMode();
    QString text;
    const QString writer = mode == 2 ? QStringLiteral("IxoDatenAusgeben") : QStringLiteral("DatenAusgeben");
    const KnownFile* saved = nullptr;
    QDateTime savedOn;
    QByteArray digest;
    try {
        // With no source, both records are empty and no user information is measured.
        Objects objects = m_source ? m_source() : Objects{};
        // The comment page takes no longer user information; a longer one read from a file
        // written elsewhere is not saved (its print page and the file would grow without bound).
        qsizetype information = 0;
        // A missing data layer or Ixo record leaves the length at 0, so it passes the check.
        if (mode == 1 && objects.breaker.dataLayer)
            information = UserInformationLength(objects.breaker.dataLayer->Comments().Benutzerinformation);
        else if (mode == 2 && objects.ixo.ixo)
            information = UserInformationLength(objects.ixo.ixo->Comments().Benutzerinformation);
        if (information > kMaxUserInformation) {
            qCWarning(lcProject) << "project" << file << "not written: user information of" << information << "characters";
            if (print)
                project::ShowPrintFailure(GetResText(kTextPrintUserInformationTooLong)
                                              .arg(QString::number(information), QString::number(kMaxUserInformation)));
            else
                MsgBox(GetResText(kTextUserInformationTooLong).arg(file, QString::number(information), QString::number(kMaxUserInformation)),
                       vb::vbCritical, savefailure::Title(frmMain().obKyrResText(), savefailure::Action::Project));
            return false;
        }
        if (print) {
            // The print names the time the project's file was saved, not the moment of printing.
            if (frmMain().SavedIntoXML()) {
                saved = known(frmMain().SaveFileName());
                // A file not in the list falls back to its modification time.
                savedOn = saved ? saved->savedOn : QFileInfo(frmMain().SaveFileName()).lastModified();
            }
        } else {
            const QDateTime now = Clock::instance().now();
            // A save records whole seconds only: 10:15:30.742 becomes 10:15:30.
            savedOn = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
        }
        objects.breaker.savedOn = objects.ixo.savedOn = savedOn;
        // An unknown mode returns false without any box.
        if (!writeText(text, mode, objects))
            return false;
        digest = projectDigest(text, mode, objects);
    } catch (const vb::VbError& e) {
        // A document that stopped half-way never replaces the file.
        qCWarning(lcProject) << writer << "stopped:" << e.description();
        MessageService::instance().showError(writer, e.number(), e.description(), 0);
        return false;
    }
    if (print) {
        // Set before the size check, so it is updated even when this print fails. An unknown file
        // or an empty remembered digest gives false.
        m_printChanged = saved && !saved->content.isEmpty() && saved->content != digest;
        // The file would take 2 + 2 × size bytes: the byte-order mark plus UTF-16 text.
        if (!project::FitsProjectFile(text)) {
            qCWarning(lcProject) << "print not prepared: the project would take" << 2 + 2 * qint64{text.size()} << "bytes";
            project::ShowPrintFailure(GetResText(kTextPrintTooLarge).arg(readablefile::limitText(project::kMaxProjectFileBytes)));
            return false;
        }
        if (const int error = project::WriteUnicodeXMLFile(file, text, SafeFile::Access::OwnerOnly); error != 0) {
            qCWarning(lcProject) << "print project not written:" << file << "errno" << error;
            project::ShowPrintFailure(savefailure::CauseText(frmMain().obKyrResText(), error, file));
            return false;
        }
        // The print file is never remembered, so it never becomes a print's reference.
        return true;
    }
    // An Ixo project holds the device's password: only its owner may read it.
    if (!project::SaveUnicodeXMLFile(file, text, savefailure::Action::Project,
                                     mode == 2 ? SafeFile::Access::OwnerOnly : SafeFile::Access::Shared))
        return false;
    // Remembered only after the save succeeded.
    remember({file, savedOn, digest});
    return true;
}

bool ProjectFiles::DatenLaden(const QString& file, bool upload)
{
    XmlDocument doc;
    QString error;
    if (!project::LoadProjectDocument(doc, file, &error)) {
        MsgBox(error + QStringLiteral("\r\n") + file, vb::vbCritical, ProgramTitle());
        return false;
    }
    const qint32 mode = frmMain().DeviceMode();
    // The scope guard restores the cursor on every exit, including a caught error.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    try {
        const Objects objects = m_source ? m_source() : Objects{};
        bool loaded = false;
        if (mode == 1) {
            // The load error text number is set before reading: 218 for a breaker project, 219 for
            // an Ixo project.
            project::LoadErrorTextNr() = 218;
            loaded = project::LadeDatenAusXmlDoc(doc, objects.breaker);
        } else if (mode == 2) {
            project::LoadErrorTextNr() = 219;
            // A copy, so demoMode reaches only this load.
            project::IxoProjectObjects ixo = objects.ixo;
            ixo.demoMode = frmMain().Demomode();
            loaded = project::LadeDatenAusXmlDocIxo(doc, upload, ixo);
        }
        // A load made for upload does not replace the remembered file.
        if (loaded && !upload)
            rememberOpened(file, doc);
        // Any mode other than 1 or 2 gives false.
        return loaded;
    } catch (const vb::VbError& e) {
        MessageService::instance().showError(QStringLiteral("DatenLaden"), e.number(), e.description(), 0);
    }
    return false;
}

void ProjectFiles::rememberOpened(const QString& file, const XmlDocument& doc)
{
    // What a save would write now is what the file holds; the print compares with it.
    QByteArray digest;
    try {
        QString text;
        const qint32 mode = frmMain().DeviceMode();
        const Objects objects = m_source ? m_source() : Objects{};
        // The text is written from the objects just loaded. An unknown mode or empty text leaves
        // the digest empty.
        writeText(text, mode, objects);
        if (!text.isEmpty())
            digest = projectDigest(text, mode, objects);
    } catch (const vb::VbError& e) {
        // Without it no print says the project changed.
        qCWarning(lcProject) << "opened project" << file << "not written for comparison:" << e.description();
        digest.clear();
    }
    // The time comes from the document, or else from the file's modification time.
    remember({file, documentSavedOn(doc, file), digest});
}

bool ProjectFiles::Create_HTMLPage(const QString& file, ProjectUse use)
{
    project::PageHeading heading;
    heading.print = use == ProjectUse::Print;
    // Only a print can report a change, and it uses the flag from the latest print save.
    heading.changedSince = heading.print && m_printChanged;
    return project::Create_HTMLPage(file, heading);
}

void ProjectFiles::PreparePrintPage()
{
    project::PreparePrintPage();
}

QString ProjectFiles::GetProjectFirmwareVersion(const QString& file)
{
    XmlDocument doc;
    QString error;
    // The document is read before the mode check, so a file that cannot be read shows its box in
    // every mode.
    if (!project::LoadProjectDocument(doc, file, &error)) {
        MsgBox(error, vb::vbOKOnly, file);
        return QString();
    }
    if (frmMain().DeviceMode() != 2)
        return QString();
    // A missing attribute gives the empty text.
    return project::ReadNodeValue(doc, QStringLiteral("Ixo/Identifikation/@Firmware-Version")).value_or(QString());
}

ProjectFiles::Objects DeviceWindowObjects(IDeviceWindow* window)
{
    ProjectFiles::Objects objects;
    // With no window, every member stays empty.
    if (!window)
        return objects;
    // A control that is not a Marvent leaves only devInfo set.
    auto* control = dynamic_cast<Marvent*>(window->KyrControl());
    IDeviceLookup* devInfo = window->obKyrDevInfo();
    objects.breaker.control = control;
    objects.breaker.devInfo = devInfo;
    objects.ixo.devInfo = devInfo;
    if (control) {
        objects.breaker.dataLayer = control->pDataLayer();
        // The data layer's info object is used only when the window supplies none.
        if (!devInfo && objects.breaker.dataLayer)
            objects.breaker.devInfo = objects.ixo.devInfo = objects.breaker.dataLayer->obKyrInfo();
        objects.ixo.ixo = dynamic_cast<IIxoProjectData*>(control->pDataLayerIxo());
        // Both callbacks hold the control pointer itself, so the objects must not be used after
        // the control is gone.
        objects.ixo.prepareDownload = [control] { control->PrepareDownload(); };
        objects.ixo.labelFixed = [control](bool output, int row) { return control->IxoLabelFixed(output, row); };
    }
    return objects;
}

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
#include "platform/messageservice.h"
#include "platform/vb.h"
#include "platform/xmldocument.h"

#include <QApplication>
#include <QScopeGuard>

namespace {
// A project not saved: its user information is longer than a project keeps.
constexpr int kTextUserInformationTooLong = 10721;
} // namespace

ProjectFiles::ProjectFiles(ObjectsSource source)
    : m_source(std::move(source))
{
}

bool ProjectFiles::DatenSpeichern(const QString& file)
{
    if (file.isEmpty())
        return false;
    const qint32 mode = frmMain().DeviceMode();
    QString text;
    const QString writer = mode == 2 ? QStringLiteral("IxoDatenAusgeben") : QStringLiteral("DatenAusgeben");
    try {
        const Objects objects = m_source ? m_source() : Objects{};
        // The comment page takes no longer user information; a longer one read from a file
        // written elsewhere is not saved (its print page and the file would grow without bound).
        qsizetype information = 0;
        if (mode == 1 && objects.breaker.dataLayer)
            information = objects.breaker.dataLayer->Comments().Benutzerinformation.size();
        else if (mode == 2 && objects.ixo.ixo)
            information = objects.ixo.ixo->Comments().Benutzerinformation.size();
        if (information > kMaxUserInformation) {
            qCWarning(lcProject) << "project" << file << "not saved: user information of" << information << "characters";
            MsgBox(GetResText(kTextUserInformationTooLong).arg(file, QString::number(information), QString::number(kMaxUserInformation)), vb::vbCritical,
                   savefailure::Title(frmMain().obKyrResText(), savefailure::Action::Project));
            return false;
        }
        if (mode == 1)
            project::DatenAusgeben(text, objects.breaker);
        else if (mode == 2)
            project::IxoDatenAusgeben(text, objects.ixo);
        else
            return false;
    } catch (const vb::VbError& e) {
        // A document that stopped half-way never replaces the file.
        qCWarning(lcProject) << writer << "stopped:" << e.description();
        MessageService::instance().showError(writer, e.number(), e.description(), 0);
        return false;
    }
    // An Ixo project holds the device's password: only its owner may read it.
    return project::SaveUnicodeXMLFile(file, text, savefailure::Action::Project,
                                       mode == 2 ? SafeFile::Access::OwnerOnly : SafeFile::Access::Shared);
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
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    try {
        const Objects objects = m_source ? m_source() : Objects{};
        if (mode == 1) {
            project::LoadErrorTextNr() = 218;
            return project::LadeDatenAusXmlDoc(doc, objects.breaker);
        }
        if (mode == 2) {
            project::LoadErrorTextNr() = 219;
            project::IxoProjectObjects ixo = objects.ixo;
            ixo.demoMode = frmMain().Demomode();
            return project::LadeDatenAusXmlDocIxo(doc, upload, ixo);
        }
    } catch (const vb::VbError& e) {
        MessageService::instance().showError(QStringLiteral("DatenLaden"), e.number(), e.description(), 0);
    }
    return false;
}

bool ProjectFiles::Create_HTMLPage(const QString& file)
{
    return project::Create_HTMLPage(file);
}

void ProjectFiles::PreparePrintPage()
{
    project::PreparePrintPage();
}

QString ProjectFiles::GetProjectFirmwareVersion(const QString& file)
{
    XmlDocument doc;
    QString error;
    if (!project::LoadProjectDocument(doc, file, &error)) {
        MsgBox(error, vb::vbOKOnly, file);
        return QString();
    }
    if (frmMain().DeviceMode() != 2)
        return QString();
    return project::ReadNodeValue(doc, QStringLiteral("Ixo/Identifikation/@Firmware-Version")).value_or(QString());
}

ProjectFiles::Objects DeviceWindowObjects(IDeviceWindow* window)
{
    ProjectFiles::Objects objects;
    if (!window)
        return objects;
    auto* control = dynamic_cast<Marvent*>(window->KyrControl());
    IDeviceLookup* devInfo = window->obKyrDevInfo();
    objects.breaker.control = control;
    objects.breaker.devInfo = devInfo;
    objects.ixo.devInfo = devInfo;
    if (control) {
        objects.breaker.dataLayer = control->pDataLayer();
        if (!devInfo && objects.breaker.dataLayer)
            objects.breaker.devInfo = objects.ixo.devInfo = objects.breaker.dataLayer->obKyrInfo();
        objects.ixo.ixo = dynamic_cast<IIxoProjectData*>(control->pDataLayerIxo());
        objects.ixo.prepareDownload = [control] { control->PrepareDownload(); };
    }
    return objects;
}

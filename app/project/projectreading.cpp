#include "app/project/projectreading.h"

#include "app/frame/basglobalsandinits.h"
#include "app/frame/framestate.h"
#include "app/project/projectlog.h"
#include "app/project/projecttext.h"
#include "platform/loadfailure.h"
#include "platform/readablefile.h"
#include "platform/xmldocument.h"

namespace project {

bool LoadProjectDocument(XmlDocument& doc, const QString& file, QString* error)
{
    LoadFileName() = file;
    // Only a regular file is read (a pipe would wait for a writer for ever), and at most the limit
    // (a file that grows while it is read is bounded as well).
    QByteArray data;
    if (const FileReadError refusal = readablefile::readAll(file, kMaxProjectFileBytes, data)) {
        doc.loadMemory(QByteArray());  // drops any document held
        if (refusal.cause == FileReadError::Cause::TooLarge) {
            qCWarning(lcProject) << "file above the project size limit not read:" << file;
            *error = GetResText(9600) + QStringLiteral(" %1 MB").arg(kMaxProjectFileBytes / (1024 * 1024));
        } else {
            *error = refusal.causeText(frmMain().obKyrResText());
        }
        return false;
    }
    if (!doc.loadMemory(data, file)) {
        *error = loadfailure::ReasonText(frmMain().obKyrResText(), doc);
        return false;
    }
    return true;
}

std::vector<_xmlNode*> DiagnosisRecords(const XmlDocument& doc)
{
    std::vector<_xmlNode*> records;
    const xmlNodePtr diagnose = SelectElement(doc, QStringLiteral("Kyr/Diagnose"));
    for (xmlNodePtr n = diagnose ? diagnose->children : nullptr; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE || xml::name(n) != QLatin1String("DiagnoseSatz"))
            continue;
        if (records.size() == kDiagnosisRecords) {
            qCWarning(lcProject) << "diagnosis records beyond the" << kDiagnosisRecords << "a file holds are not read";
            break;
        }
        records.push_back(n);
    }
    return records;
}

} // namespace project

#include "app/project/projectreading.h"

#include "app/frame/basglobalsandinits.h"
#include "app/frame/framestate.h"
#include "app/project/projectlog.h"
#include "app/project/projecttext.h"
#include "platform/loadfailure.h"
#include "platform/xmldocument.h"

#include <QFile>

namespace project {

bool LoadProjectDocument(XmlDocument& doc, const QString& file, QString* error)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        doc.loadFile(file);  // the same refusal, with the reason the loader gives
        *error = doc.parseError();
        return false;
    }
    // Read one byte past the limit: a file that grows while it is read, or a device without a
    // size, is bounded as well.
    const QByteArray data = f.read(kMaxProjectFileBytes + 1);
    if (data.size() > kMaxProjectFileBytes) {
        qCWarning(lcProject) << "file above the project size limit not read:" << file;
        doc.loadMemory(QByteArray());  // drops any document held
        *error = GetResText(9600) + QStringLiteral(" %1 MB").arg(kMaxProjectFileBytes / (1024 * 1024));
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

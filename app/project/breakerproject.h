#pragma once

// The breaker project file: the writer that builds the whole document from the breaker data layer,
// the device database and the main control's trend settings, and the reader that hands a parsed
// document back to them.

#include "app/project/filevalue.h"

#include <QDateTime>
#include <QString>
#include <functional>

class CDataLayer;
struct CommentType;
class IDeviceLookup;
class Marvent;
class XmlDocument;
struct LS_DataValType;

namespace project {

// The objects of the device window that a breaker project reads and writes.
struct BreakerProjectObjects {
    CDataLayer* dataLayer = nullptr;
    IDeviceLookup* devInfo = nullptr;
    Marvent* control = nullptr;
    // The moment the document's root names as its saving; invalid: the clock's now.
    QDateTime savedOn{};
};

// Appends every line of the document to text (empty on entry). Throws vb::VbError when a source
// fails or is missing; text then holds the lines built so far.
void DatenAusgeben(QString& text, const BreakerProjectObjects& objects);

// The demo data file: the same document for the simulated breaker, with the simulation window's
// comment texts, without the switch positions and target settings, with the demo diagnosis
// records and every stored date and time written as "yyyy-MM-dd" and "HH:mm:ss".
void DemoDatenAusgeben(QString& text, const BreakerProjectObjects& objects, const CommentType& comments);

// Applies a parsed breaker project. False after the reader's own message; on a failure before the
// hand-over nothing is changed and the device database's firmware selection is as before.
bool LadeDatenAusXmlDoc(const XmlDocument& doc, const BreakerProjectObjects& objects);

// Reads the live trip causes, alarms, phases and currents under "Kyr/AktuelleWerte" in the file's
// order, for the project and the demo data readers alike. `mustValue` reads a mandatory node and
// stops its reader when the node is missing; a current beyond the float range is refused by name.
// Phase 4 and the fourth current are read only with four poles, the earth-fault currents only with
// the earth-fault module.
void ReadLiveValues(const XmlDocument& doc, const std::function<FileValue(const QString&)>& mustValue, bool fourPole,
                    bool idnModule, LS_DataValType& aktVal);

} // namespace project

#pragma once

// The Ixo link's texts in the language file and the title of its message boxes, shared by the
// serial exchange, the row maps, the firmware update and the data layer.

#include <QString>

class ITextLookup;

namespace ixo {

inline const QString kTextSection = QStringLiteral("DataLayerIxo");
inline const QString kBoxTitle = QStringLiteral("Kyr-Uvo-Soft");

// Asks the user whether the firmware update may start: true on OK.
bool askFirmwareUpdate(ITextLookup* texts);

} // namespace ixo

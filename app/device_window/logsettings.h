#pragma once

// What moves between the two log writers, the settings store and the language file: the values
// under the keys LogEvents and LogCurrents, the column texts, the device header block at the top
// of a log file, and the setting cells of the event log.

#include "breaker_data/breakerrecords.h"

#include <QString>
#include <functional>

class LogCurrentFile;
class LogEventFile;

namespace logsettings {

// Text number n of a language-file section.
using TextFn = std::function<QString(int number, const QString& section)>;

// The folder a log goes to when none is stored: the user's documents folder.
QString DefaultLogFolder();

// Reads both writers' settings from the subkeys "LogEvents" and "LogCurrents" of the program key
// (current user). A value that is not stored gets a usable default (file names as the settings
// panels offer them, 10000 lines per file, the writers' own defaults otherwise); so do a stored
// empty file name and a stored interval below one second. A missing folder becomes
// DefaultLogFolder().
void LoadLogSettings(const QString& programKey, LogEventFile& events, LogCurrentFile& currents);
// Writes both writers' settings back under the same subkeys.
void SaveLogSettings(const QString& programKey, const LogEventFile& events, const LogCurrentFile& currents);

// The column headings and cell words of both writers, from section "ProtocolFile".
void SetLogColumnTexts(const TextFn& text, LogEventFile& events, LogCurrentFile& currents);

// The device header block (lines separated by LF) for a log whose columns are split by
// separator; "" while the data layer holds no identified device with live data.
QString GetHeaderText(const QString& separator, const DeviceDataType& device, bool dataPresent, const TextFn& text);

// A setting value for a cell of a log split by separator: in the user's number format, unless
// that format's decimal mark is part of the separator; then with "." (or "," where the
// separator holds "."), so the cell never splits.
QString SettingCell(float value, const QString& separator);

}  // namespace logsettings

#pragma once

// The options a user (or the machine) chose for a printer, as the print system keeps them in its
// options files (~/.cups/lpoptions, the machine's lpoptions in the print system's configuration
// folder), one line a printer:
//     Dest NAME[/INSTANCE] option=value ...
//     Default NAME[/INSTANCE] option=value ...
// Read here without asking any print server.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <functional>

namespace lpoptions {

// The options text of the printer `printer` (its own options, not an instance's) in the options
// file `file`: the rest of the first "Dest" or "Default" line that names it (names and the words
// compared without regard to case, as the print system does); empty where no line names it. A '#'
// begins a comment unless a backslash stands before it.
QByteArray optionsOf(const QByteArray& file, const QByteArray& printer);

// The printer the first "Default" line of the options file `file` names (without its instance);
// empty where none does. A "Default" line without a name is passed over; one that names an
// instance alone names none.
QByteArray defaultIn(const QByteArray& file);

// A line of the print system's settings files (options files, client settings) without its
// comment: a '#' ends it unless a backslash stands before it (the backslash then goes).
QByteArray withoutComment(QByteArrayView line);

// The print system's settings files called `name` ("lpoptions", "client.conf"): the machine's (in
// CUPS_SERVERROOT, else /etc/cups), then the user's (in ~/.cups); empty where a file is not named
// (no HOME).
std::array<QString, 2> settingsFiles(QLatin1StringView name);

// The most of an options file read; the rest is not.
constexpr qsizetype kMostFileBytes = 1024 * 1024;

// The value of option `option` the user's and the machine's options files give the printer: the
// user's over the machine's; empty where neither names it. The files are the ones the print
// system's library reads (CUPS_SERVERROOT, else /etc/cups; HOME). `valueOf` finds the option in
// an options text (the print system's own reading of option lists).
QString chosenFor(const QByteArray& printer, const QByteArray& option,
                  const std::function<QString(const QByteArray& options, const QByteArray& option)>& valueOf);

// The printer the user's print settings name as the default one, as the print system's library
// finds it: LPDEST, else PRINTER (unless it is "lp"), else the user's options file, else the
// machine's (an environment variable set empty names none); of "name/instance", the printer's
// name. Empty where none names one. Only regular files are read.
QByteArray defaultPrinter();

} // namespace lpoptions

#pragma once

// The print server's answer to the question for its printers (an IPP response to
// CUPS-Get-Printers, the body of the HTTP answer), read from its bytes: one pass over them, whatever
// their size, taking of each printer only what the print dialog shows. The answer comes from the
// network: every length is checked against the bytes there are, and whatever it holds is a
// printer's text or nothing.

#include <QByteArrayView>
#include <QString>

#include <vector>

namespace printerlist {

// A printer the print server offers, as its answer described it.
struct Printer {
    QString name;      // the queue's name, by which a job is sent
    QString info;      // the description the server gives (printer-info); may be empty
    QString location;  // where it stands (printer-location); may be empty
    QString media;     // its default paper (option "media": a size name such as "iso_a4_210x297mm" or "A4"); may be empty
    bool isDefault = false;
    bool operator==(const Printer&) const = default;
};

// How far the answer's attributes have arrived, taken piece by piece as the bytes come: each call
// goes on from where the last one stopped, so the whole answer is looked at once however it is
// cut up.
struct Arrival {
    qsizetype next = 0;  // where the next attribute (or the answer's head) starts
    bool whole = false;  // the attributes' end arrived
};
void arrived(QByteArrayView bytes, Arrival& arrival);

struct List {
    bool whole = false;  // the attributes end where the format says (else nothing is taken)
    int status = -1;     // the answer's status code (0x0000–0x00FF: the question was answered)
    std::vector<Printer> printers;  // isDefault where the server marks it its default printer
    bool more = false;  // the answer holds more printers than are taken
};

// At most this many printers are taken from one answer: the first ones, and the server's default
// printer wherever it stands (in the last place taken where it stands beyond them).
constexpr std::size_t kMostPrinters = 50000;

List read(QByteArrayView answer);

} // namespace printerlist

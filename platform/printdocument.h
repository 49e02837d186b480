#pragma once

// The document of a print, painted once and checked whole: into a print file of the print folder
// for a printer (the print server takes it from there), or in memory for a PDF file. A document
// cut off (a full disk) or with a gap (a write that failed in between) is no document; why is
// said with the file and the cause. Texts of object "Rahmen".

#include <QByteArray>
#include <QString>

#include <functional>
#include <utility>

class ITextLookup;
class QPrinter;

namespace printdocument {

// Where documents for a printer are painted (printstep::setPrintFolder); empty or not set: the
// system's temporary folder.
void setFolder(std::function<QString()> folder);

// A document painted once and checked whole: its bytes, and for a print for a printer the print
// file in the print folder that holds them.
struct Painted {
    QByteArray bytes;  // the whole document; empty where it is not whole
    QString file;      // the print file (for a printer); empty for a document painted in memory
    QString error;     // why there is no document: the file and the cause
    Painted() = default;
    Painted(const Painted&) = delete;
    Painted& operator=(const Painted&) = delete;
    ~Painted();
    // The file is someone else's now (the print system's thread deletes it).
    QString handOver() { return std::exchange(file, QString()); }
};

// Paints the document once to a new print file in the print folder, checked whole. An exception
// from `paint` passes through (the print file goes).
void paintToFile(ITextLookup* texts, QPrinter& printer, const std::function<void(QPrinter&)>& paint, Painted& painted);

// Paints the document once in memory (a file of no name that no folder holds), checked whole; where
// the system makes no such file, in a print file of the print folder. An exception from `paint`
// passes through.
void paintInMemory(ITextLookup* texts, QPrinter& printer, const std::function<void(QPrinter&)>& paint, Painted& painted);

} // namespace printdocument

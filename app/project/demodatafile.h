#pragma once

// The demo data file: the state of the simulated breaker of demo mode between two connections
// and across program runs. It is a breaker project file without switch positions and target
// settings, holding the simulated diagnosis records. The simulation window writes it when it
// closes and reads it back into the data layer's demo records when it opens.

#include "app/project/breakerproject.h"
#include "breaker_data/breakerrecords.h"

#include <QString>
#include <cstdint>
#include <functional>

class XmlDocument;

namespace project {

// What the demo data file is read into and written from, besides the data layer and the main
// control: the simulation window's comment texts and its serial number for a device type.
struct DemoDataObjects {
    BreakerProjectObjects breaker;
    CommentType* comments = nullptr;
    std::function<int32_t(const QString&)> serialNumber;
};

// Appends every line of the demo data file to text (empty on entry). An error shows the standard
// box titled "SaveKyrDemoDataToXML" and ends the building; text then holds the lines built so far.
// False after such an error.
bool SaveKyrDemoDataToXML(QString& text, const DemoDataObjects& objects);

// Writes the demo data file; nothing for an empty name or while the data layer presents no
// breaker yet. A text that stopped half-way never replaces the file. False when nothing was
// written.
bool SaveDefaultData(const QString& fileName, const DemoDataObjects& objects);

// Reads a parsed demo data file into the data layer's demo records, the comment texts and the
// main control's trend settings. False after the reader's own message; a failure before the
// hand-over changes none of the data layer's records.
bool LoadKyrDemoDataFromXML(const XmlDocument& doc, const DemoDataObjects& objects);

// Parses the file and reads it; a file that does not parse gives a box with the reason and the
// path, and false.
bool LoadDefaultData(const QString& file, const DemoDataObjects& objects);

// The folder the program writes its demo data file to (the user's data folder) and the file it
// reads: the one written there, else the one beside the program. Empty when there is no data
// folder the program can name (see userhome::standardFolder): nothing is written then.
QString DemoDataWriteFolder();
// True when the demo data have a folder to go to; else the user is told which folder cannot be
// used and why, and false.
bool DemoDataFolderUsable();
// Points the write folder at another folder (tests); the empty text restores the user's one.
void setDemoDataWriteFolder(const QString& folder);
QString DemoDataReadFile(const QString& programFolder, const QString& name);
// The demo data file's name as the language file gives it, reduced to its last part: the file
// always lies in the folder it is joined to, whatever folders or ".." the text names. Empty when
// no name is left.
QString DemoDataFileName(const QString& configured);

} // namespace project

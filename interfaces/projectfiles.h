#pragma once

// The project files as the frame's file and print commands use them: write and read the data of
// the frame's current device mode, and make the print page of a project file.

#include <QString>

// The longest user information (the comment's free text) a project keeps, in characters (UTF-16
// code units) as the comment page counts them (UserInformationLength): the page takes no more,
// and a save refuses a longer one (read from a file written elsewhere) with a message. Even
// written out with every character escaped (a line break as "&#13;&#10;"), such a project stays
// below the size up to which project files are opened.
constexpr int kMaxUserInformation = 65535;

// A line break of the user information as the comment record, the project files and their readers
// hold it.
inline const QString kUserInfoLineBreak = QStringLiteral("\r\n");

// The length of a user information as the comment page shows it: a line break (CR LF) is one
// character there, like every other.
inline qsizetype UserInformationLength(const QString& info)
{
    return info.size() - info.count(kUserInfoLineBreak);
}

// What a project file is written for: a file of the user's (File > Save and Save As, the demo
// data), or the print and its preview, whose files are the program's own: their boxes speak of the
// print, never of a save, and never name those files.
enum class ProjectUse { Save, Print };

class IProjectFiles {
public:
    virtual ~IProjectFiles() = default;

    // Writes the current data of the frame's DeviceMode to the file; false for an empty name or
    // after the writer's own error box. For the print, the document names as its saving the time
    // the project's file was saved (SaveFileName, when the frame says the project was saved or
    // opened), and the page made from it tells whether the project has changed since.
    virtual bool DatenSpeichern(const QString& file, ProjectUse use = ProjectUse::Save) = 0;
    // Loads a project file of the frame's DeviceMode into the data layers; false after the
    // reader's own message.
    virtual bool DatenLaden(const QString& file, bool upload) = 0;
    // Writes the print page of a project file to PrintPageName(file). True when the page was
    // written; false for an empty name (nothing done) and after a failure the user has been shown.
    virtual bool Create_HTMLPage(const QString& file, ProjectUse use = ProjectUse::Save) = 0;
    // Readies what the first print page would otherwise wait for, at a moment when nobody waits.
    virtual void PreparePrintPage() {}
};

// The print page that belongs to a project file: a final ".xml" in any case becomes ".htm", any
// other name gets ".htm" appended. The page therefore never has the project file's name.
inline QString PrintPageName(const QString& projectFile)
{
    if (projectFile.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive))
        return projectFile.left(projectFile.size() - 4) + QStringLiteral(".htm");
    return projectFile + QStringLiteral(".htm");
}

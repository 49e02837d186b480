#pragma once

// Where the file dialogs start: in the folder the user last chose a file in, kept in the settings;
// before that in the user's documents folder. Never in the program's own folder, which may be
// read-only and holds the program's data.

#include <QString>

// The user's documents folder; the home folder when there is none.
QString DocumentsFolder();

// The folder the project dialogs (open, save as) start in: the one remembered in the settings
// (value `Project_Folder` of the program key) while it exists, else the documents folder.
QString ProjectDialogFolder();
// Remembers the folder of a project file the user chose.
void RememberProjectFolder(const QString& chosenFile);

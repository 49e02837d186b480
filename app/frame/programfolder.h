#pragma once

// The folder of the program, where its data files lie (language file, device database, help).

#include <QString>

QString ProgramFolder();
// Points ProgramFolder at another folder (tests); the empty text restores the program's own.
void setProgramFolder(const QString& folder);
// ProgramFolder() & "/" & name.
QString ProgramFile(const QString& name);

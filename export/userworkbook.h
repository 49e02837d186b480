#pragma once

// The workbook an export writes by default. The configuration beside the program names a sample
// workbook in the program's own folder (a relative folder); that file is never written: the export
// writes a copy of it in the user's data folder, made on first use and kept from then on.

#include <QString>

// The user's data folder (~/.local/share/Kestavo), where the copy lies. Empty when there is no data
// folder the program can name (see userhome::standardFolder): no copy is made then.
QString UserWorkbookFolder();
// Tests point the user's data folder elsewhere; empty: the real one.
void setUserWorkbookFolder(const QString& folder);

// Copies the sample to target unless target exists already (the user's workbook is never
// replaced). The copy is the user's to write whatever the sample's permissions were. False, with
// the reason in *error, when the copy cannot be made; a half-written copy is not left behind.
bool CopySampleWorkbook(const QString& sample, const QString& target, QString* error);

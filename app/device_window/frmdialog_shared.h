#pragma once

// What the device window's source files (frmdialog*.cpp) share.

#include "platform/messageservice.h"

#include <QString>

#include <exception>

namespace devicewindow {

// The language-text object that names the program's files.
inline const QString kFilenameTexts = QStringLiteral("Filename");

// The error box of a procedure that failed: its name, the error number and the description.
inline void showProcedureError(const char* procedure, const std::exception& e)
{
    MessageService::instance().showError(QLatin1String(procedure), e);
}

} // namespace devicewindow

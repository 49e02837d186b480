#pragma once

// Opens documents and web addresses with the desktop's handler. Programs are never started.

#include <QString>
#include <QUrl>
#include <functional>

namespace shell {

// Results: greater than 32 means success; the smaller numbers name the reason for a failure.
enum OpenResult : int {
    OpenOk = 33,
    OpenFileNotFound = 2,
    OpenPathNotFound = 3,
    OpenBadFormat = 11,      // the target is a program or script: refused
    OpenNoAssociation = 31,  // nothing on this desktop opens it
};

// Opens a local document (absolute, or relative to `directory` when given) or a URL
// (http, https, mailto, file). A file URL may carry a fragment ("file:///x/help.html#1005"): the
// document opens at that topic. Executables and scripts are refused with OpenBadFormat, with or
// without a fragment.
int openDocument(const QString& target, const QString& directory = QString());

// Whether the file is something that would run rather than open: executable bits on a regular
// file, or a program/script suffix.
bool isExecutableFile(const QString& path);

// Replaces the desktop opener (tests); an empty function restores QDesktopServices::openUrl.
void setOpener(std::function<bool(const QUrl&)> opener);

} // namespace shell

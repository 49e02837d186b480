#pragma once

// Names the program makes from a name the user chose (a temporary file beside it, a trend file
// beside a project) must fit the folder's longest file name. Where they would not, the user's
// name is shortened and a tag made of the whole name keeps two long names alike in their start
// apart.

#include <QByteArray>

namespace filenamelimit {

// The longest name, in bytes, that the folder takes (NAME_MAX where the system does not say).
qsizetype longestName(const QByteArray& folder);
// "~" and eight hexadecimal digits made of the whole name.
QByteArray tagOf(const QByteArray& name);

} // namespace filenamelimit

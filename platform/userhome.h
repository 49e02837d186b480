#pragma once

// The user's home folder, below which the program keeps its settings and data. The system names
// it by bytes (HOME); the program's file names are text, so a home whose name is no UTF-8 text
// cannot be named by the program at all (reading it as text would name another folder beside
// it). An unset or empty HOME is taken from the user database, never left to mean "/". A relative
// HOME ("relhome") names no folder of the user's, only one below whatever folder the program was
// started in: it is no usable home either.

#include <QStandardPaths>
#include <QString>

class ITextLookup;

namespace userhome {

enum class Problem {
    None,
    NotSet,   // HOME is unset or empty and the user database names no home either
    NotText,      // HOME's name is no UTF-8 text
    NotAbsolute,  // HOME is a relative path, not one from the root folder
};

// At the start, before any folder below the home is used: sets an unset or empty HOME from the
// user database. Returns what stands against using the home.
Problem settle();
// What stands against using the home now.
Problem problem();
// HOME as the messages show it: bytes that are no UTF-8 text as \xNN.
QString shownHome();

// The user's folder of this kind (settings, data, cache) as the system names it: below the home
// unless its XDG variable names another folder. Empty when the program cannot name it: the home
// stands against it (problem()) and no variable names another folder, or the folder's own name is
// no UTF-8 text. Nothing is ever written into a folder beside the home under a name read wrongly.
QString standardFolder(QStandardPaths::StandardLocation location);
// Why the folders below the home cannot be named, as the cause line of a message: no home, a
// name that is no UTF-8 text, a relative path (naming HOME as the messages show it). Texts of
// object "Rahmen"; without a text object, English.
QString causeText(ITextLookup* texts);
// What the user is told when the folder of this kind cannot be used (standardFolder() is empty):
// the folder, named as the messages show the home, and why, and that nothing is written there in
// this run. Texts of object "Rahmen"; without a text object, English.
QString folderText(ITextLookup* texts, QStandardPaths::StandardLocation location);

} // namespace userhome

#pragma once

// The user's home folder, below which the program keeps its settings and data. The system names
// it by bytes (HOME); the program's file names are text, so a home whose name is no UTF-8 text
// cannot be named by the program at all (reading it as text would name another folder beside
// it). An unset or empty HOME is taken from the user database, never left to mean "/".

#include <QString>

namespace userhome {

enum class Problem {
    None,
    NotSet,   // HOME is unset or empty and the user database names no home either
    NotText,  // HOME's name is no UTF-8 text
};

// At the start, before any folder below the home is used: sets an unset or empty HOME from the
// user database. Returns what stands against using the home.
Problem settle();
// What stands against using the home now.
Problem problem();
// HOME as the messages show it: bytes that are no UTF-8 text as \xNN.
QString shownHome();

} // namespace userhome

#pragma once

// The program as it starts: the frame's start-up sequence (KestavoProgram) given what the frame
// itself does not know: the device window it hosts and the project files of both device modes,
// read from and written to that window's objects.

#include "app/frame/basmain.h"

// The hooks with every empty member that names a part of the program filled in: the device window
// (frmDialog) and the project files over the objects of the hosted device window. Members already
// set stay as given.
KestavoProgram::Hooks ProgramHooks(KestavoProgram::Hooks hooks = {});

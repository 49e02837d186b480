#pragma once

// Enumerations shared by the data layers, the main control, the device window and the frame.
// Values are fixed: they are stored in files and compared as numbers.

enum LinkState : int {
    Offline = 0,
    TryConnect = 1,
    Online = 2,
    ComError = -1,
};

// Why a breaker link that is online has taken nothing for a while: what the unit reports changes
// with every cycle (its identification, mode or page), its identification never comes whole, the
// unit no longer answers (what is shown is its last known), or it answers but does not change to
// the mode or page the program asked for.
enum class LinkUnreadable : int {
    None = 0,
    ReportsChange = 1,
    IdentificationMissing = 2,
    NoAnswer = 3,
    ModeNotChanged = 4,
};

// Commands to the breaker's trip unit.
enum CommandNew : int {
    SetSwitchValues = 1,
    SetMinValues = 2,
    SetToTrip = 3,
};

// The breaker's reported mode and the requested page mode.
enum Betriebsart : int {
    Datamode = 0,
    Diagnosemode = 1,
};

// What a firmware transfer to the Ixo device does.
enum FWUpdateMode : int {
    FW_Delete = 0,
    FW_Update = 1,
};

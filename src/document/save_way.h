// How a save goes about the file at its path, chosen from what the file
// carries: the steps of the save are in safe_save.cpp.
#pragma once

#include "long_names.h"
#include "transfer_support.h"

#include <windows.h>

// What a save found at its path.
struct TargetFacts {
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    DWORD lookupError = NO_ERROR;  // why there are no attributes
    bool device = false;           // without attributes: a device, not a file
    DWORD reparseTag = 0;          // with FILE_ATTRIBUTE_REPARSE_POINT
    bool opened = false;           // it could be opened and asked about
    LARGE_INTEGER created = {};    // when it was made, where it was opened
    bool onDisk = false;           // a file on a disk, not a device
    DWORD links = 1;               // the names the file has
    // The path leads through a link to a file of another path; that path
    // in elsewhere where the code page holds it exactly, else empty.
    bool leadsElsewhere = false;
    char elsewhere[MAX_PATH] = "";
    // Where it leads could have been learned and was not (the system did
    // not answer): nothing may be written there.
    bool whereUnknown = false;
};

enum class SaveWay {
    Refuse,      // not a file the text can be written to, or it could not be asked about
    CreateNew,   // no file there yet
    InPlace,     // over the old bytes, room made first: a rename would drop what the file carries,
                 // or the file has no name a rename could reach exactly
    Replace,     // a new file beside it takes its name
    FollowLink,  // the path leads elsewhere: save the file it leads to, there
};

SaveWay ChooseSaveWay(const TargetFacts& facts);

// The access a save needs to the file it saves over: to read and write it,
// and to read who may use it.
const DWORD SaveOverAccess = GENERIC_READ | GENERIC_WRITE | READ_CONTROL;

// Reads what the file at the save's path carries; never fails (a file that could not be asked about
// reads as not opened). A file the save may write is opened once, for the save itself (SaveOverAccess, shared
// with no one), and handed over in held; where that open fails, the file is only asked about and held
// stays empty.
TargetFacts LookAtTarget(const SavePath& path, UniqueFile& held);

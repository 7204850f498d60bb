// How a save goes about the file at its path, chosen from what the file
// carries: the steps of the save are in safe_save.cpp.
#pragma once

#include <windows.h>

// What a save found at its path.
struct TargetFacts {
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    DWORD lookupError = NO_ERROR;  // why there are no attributes
    DWORD reparseTag = 0;          // with FILE_ATTRIBUTE_REPARSE_POINT
    bool opened = false;           // it could be opened and asked about
    bool onDisk = false;           // a file on a disk, not a device
    DWORD links = 1;               // the names the file has
    bool namedStreams = false;     // streams beside its main one
    // The file's own path where it is another than the one the save was
    // given (the path leads through a link); empty where it is the same, or
    // could not be learned.
    char elsewhere[MAX_PATH] = "";
};

enum class SaveWay {
    Refuse,      // not a file the text can be written to
    CreateNew,   // no file there yet
    InPlace,     // over the old bytes, room made first: a rename would drop what the file carries
    Replace,     // a new file beside it takes its name
    FollowLink,  // the path leads elsewhere: save the file it leads to, there
};

SaveWay ChooseSaveWay(const TargetFacts& facts);

// Reads what the file at path, given by its long names, carries; never fails (what could not be
// learned reads as a plain file's).
TargetFacts LookAtTarget(const char* path);

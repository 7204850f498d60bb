// The files a save makes beside the file it saves.
#pragma once

#include "transfer_support.h"

#include <windows.h>

// Creates the new file beside the target (path), named after it and the
// program ("notes.txt.~scrivet-save-1.tmp"), never one that exists; its
// name goes to name, and met tells whether it met such files already
// there. It is held open, sharing nothing but its deletion. Empty when none
// could be made; GetLastError then tells why.
UniqueFile CreateSideFile(const char* path, char (&name)[MAX_PATH], bool& met);

// Removes a file of the save's that did not take the target's name: by its
// name, or through the handle while the handle still names it (a rename
// that reported failure may have given it the target's name after all).
void Discard(UniqueFile file, const char* name);

// Marks the file the handle holds for deletion: it goes when the last
// handle to it closes, whoever opened it meanwhile.
bool DeleteThrough(HANDLE file);

// Removes what earlier saves of the file at path left beside it when the
// system died during them. Every save tries the same names in the same
// order, so a save that met none left by others has none to look for.
void RemoveLeftovers(const char* path);

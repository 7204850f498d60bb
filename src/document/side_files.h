// The files a save makes beside the file it saves.
#pragma once

#include "transfer_support.h"

#include <windows.h>

// Creates the new file beside the target (path), named after it and this
// process ("notes.txt.1f4-1.tmp"), never one that exists; its name goes to
// name. It is held open, sharing nothing but its deletion. Empty when none
// could be made; GetLastError then tells why.
UniqueFile CreateSideFile(const char* path, char (&name)[MAX_PATH]);

// Removes a file of the save's that did not take the target's name.
void Discard(UniqueFile file, const char* name);

// Removes what earlier saves of the file at path left beside it when the
// system died during them.
void RemoveLeftovers(const char* path);

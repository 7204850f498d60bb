// The files a save makes beside the file it saves.
#pragma once

#include "long_names.h"
#include "transfer_support.h"

#include <windows.h>

// A file of the save's own beside the target, while the save writes it.
struct SideFile {
    UniqueFile file;
    char name[MAX_PATH] = "";      // as the code page reaches it; empty for one made by its own letters
    wchar_t full[MAX_PATH] = L"";  // its name in full
    bool metOthers = false;        // side names of earlier saves were there
    bool mayGiveAccess = true;     // opened to be given an access list
};

// Creates the new file beside the document's file, named after it and the
// program ("notes.txt.~scrivet-save-1.tmp"), never one that exists, and
// never the document's own name. Where the code page reaches the document
// it is made by that name; a new name the code page cannot hold has none,
// and its side file is made by its own letters beside it. It is held open,
// sharing nothing. False when none could be made; GetLastError then tells
// why: "access denied" where the folder takes no new file at all.
bool CreateSideFile(const SavePath& save, SideFile& side);

// Removes the save's file that did not take the target's name, through its
// handle, and only while the file still has the name the save gave it and
// that name leads to it: a rename that reported failure may have given it
// the target's name after all, and a file another program renamed is that
// program's now.
void Discard(SideFile& side);

// Marks the file the handle holds for deletion: it goes when the last
// handle to it closes, whoever opened it meanwhile. A refusal of a moment
// (a network that drops) is tried again.
bool DeleteThrough(HANDLE file);

// Gives the file the handle holds the name (a full path), replacing the
// file of that name where asked to, else failing where there is one: the
// file renamed is the one the handle holds, whatever happened to its own
// name meanwhile.
bool RenameThrough(HANDLE file, const wchar_t* name, bool replace);

// Whether the file the handle holds has the name of that path now.
bool IsNamedNow(HANDLE file, const wchar_t* name);

// Removes what earlier saves of the document left beside it when the
// system died during them: only files of its own side names, in its own
// folder, never the document's own file. Every save tries the same names
// in the same order, so a save that met none left by others has none to
// look for. While the save still holds its file (the document's now),
// nothing else can open it to delete it.
void RemoveLeftovers(const SavePath& save);

// Whether the disk gives a new file beside the name (a full path) a short
// name that the code page holds, by which the program could reach it: a
// side file is made by its own letters to see, and goes at once. Unknown
// where none could be made (a folder that takes no new file).
enum class ShortNames { Kept, None, Unknown };
ShortNames ShortNamesBeside(const wchar_t* name);

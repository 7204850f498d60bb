// Saving a text over the file at a path without ever costing the file's
// old contents.
#pragma once

#include "long_names.h"

#include <windows.h>

// What a save did with the text.
enum class SaveResult {
    Failed,       // the name holds what it held (told)
    Saved,        // the name holds the text, on the disk
    Unconfirmed,  // the name holds the text, but the disk did not confirm it is stored there (told)
};

// Writes the text to the file of the document's save path (or, where that
// is a link, to the file it leads to), asking first where another program
// changed it; reports its own failures and answers what it did.
SaveResult SaveSafely(HWND window, const SavePath& document, const char* bytes, DWORD length);

// Saving a text over the file at a path without ever costing the file's
// old contents.
#pragma once

#include "long_names.h"

#include <windows.h>

// Writes the text to the file of the document's save path (or, where that
// is a link, to the file it leads to), asking first where another program
// changed it; reports its own failures and answers whether it stored the
// text.
bool SaveSafely(HWND window, const SavePath& document, const char* bytes, DWORD length);

// Making what a save changed last a power cut: the bytes of a file, its
// name, and the name's entry in its folder.
#pragma once

#include <windows.h>

// Flushes a file the save gave its name (a full path), through its handle,
// then the folder that holds the name. True where the file's flush held;
// a folder the platform cannot flush changes nothing of that.
bool FlushRenamed(HANDLE file, const wchar_t* name);

// Flushes the folder that holds the name (a full path): a new name, or a
// rename into it, lasts a power cut only once its folder is flushed where
// the file system asks for that (Linux, under Wine). Where the platform
// refuses (some file systems and shares answer "invalid function" or
// "access denied"), the file's own flush is all there is.
void FlushFolderOf(const wchar_t* name);

// A file's two names: the long one the user knows, which the system's code
// page may not hold (Łódź.txt on a Western system), and the short (8.3) one
// that Windows gives such a file for programs like this one (__D_~VBM.TXT),
// which it holds.
#pragma once

#include <windows.h>

// The path as the user knows it: by its long names, in Unicode. A short
// name is only another spelling of the same file; where no long form is to
// be had (no such file yet), the path as it is.
void LongName(const char* path, wchar_t (&name)[MAX_PATH]);

// The name by its short names, into path (length bytes at most), where the
// code page holds that exactly: the file's own, or for a file that does not
// exist yet, its folder's with its own name. False where there is none (a
// volume that keeps no short names, a new name the code page cannot hold).
bool ShortForm(const wchar_t* name, char* path, DWORD length);

// How a save names the file at a path: to reach it, by its long form where
// the code page holds that exactly, else by the path given (a short one);
// and in full, its long form, which the new file takes.
struct SavePath {
    char reach[MAX_PATH];
    wchar_t full[MAX_PATH];
};
void SavePathOf(const char* path, SavePath& save);

// A file's two names: the long one the user knows, which the system's code
// page may not hold (Łódź.txt on a Western system), and the short (8.3) one
// that Windows gives such a file for programs like this one (__D_~VBM.TXT),
// which it holds.
#pragma once

#include <windows.h>

// The path as the user knows it: by its long names, in Unicode. A short
// name is only another spelling of the same file; a file that is not there
// yet takes its folder's long form and its own name. Where no long form is
// to be had, the path as it is.
void LongName(const char* path, wchar_t (&name)[MAX_PATH]);
// The same for a path in Unicode, into name (MAX_PATH characters).
void LongName(const wchar_t* path, wchar_t* name);

// How the code page can reach a file by its short name.
enum class ShortReach {
    Exact,          // the short form, exact in the code page
    Missing,        // no such file, and no short form of its folder and its own name either
    NoShortName,    // the file has none (a volume that keeps none), or it no longer leads to the file
    NotInCodePage,  // the file's short name has letters the code page lacks too
};

// The name by its short names, into path (length bytes at most), where the
// code page holds that exactly: the file's own, or for a file that does not
// exist yet, its folder's with its own name. A short form counts only
// where it leads back to the very name given.
ShortReach ShortForm(const wchar_t* name, char* path, DWORD length);

// How a save names the file: in full by its long form, the document's name,
// which the new file takes; and to reach it through the code page, by that
// form where the code page holds it exactly, else by its short form, asked
// anew for every save (a short name may come to lead to another file, and
// a file made anew may get another). Made once for a save.
struct SavePath {
    wchar_t full[MAX_PATH];
    char reach[MAX_PATH];  // empty where the code page cannot reach the file
    bool missing;          // without a reach: no file has the name
};
void SavePathOf(const wchar_t* full, SavePath& save);

// The set-up shared by the system Open and Save dialogs.
#pragma once

#include <windows.h>
#include <commdlg.h>

// Fills a zeroed record for a dialog owned by owner that edits the wide
// name in place.
void PrepareFileDialog(OPENFILENAMEW& record, HWND owner, wchar_t* name, DWORD length);

// Turns a name the user chose into the code page's path. Answers false when
// the code page cannot hold it exactly (it then has no name to act on: the
// ANSI path would name another file), or when it does not fit the buffer.
enum class NameFit { Exact, Unrepresentable, TooLong };
NameFit NameInCodePage(const wchar_t* name, char* path, DWORD length);

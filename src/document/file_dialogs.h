// The set-up shared by the system Open and Save dialogs.
#pragma once

#include <windows.h>
#include <commdlg.h>

// Fills a zeroed record for a dialog owned by owner that edits the wide
// name in place.
void PrepareFileDialog(OPENFILENAMEW& record, HWND owner, wchar_t* name, DWORD length);

// Turns a name the user chose into the code page's path of length
// characters at most. A name the code page cannot hold exactly is
// Unrepresentable: any path made of it would name another file.
enum class NameFit { Exact, Unrepresentable, TooLong };
NameFit NameInCodePage(const wchar_t* name, char* path, DWORD length);

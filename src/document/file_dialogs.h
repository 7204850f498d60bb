// The set-up shared by the system Open and Save dialogs.
#pragma once

#include <windows.h>
#include <commdlg.h>

// Fills a zeroed record for a dialog owned by owner that edits the wide
// name in place.
void PrepareFileDialog(OPENFILENAMEW& record, HWND owner, wchar_t* name, DWORD length);

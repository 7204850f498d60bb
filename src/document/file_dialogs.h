// The set-up shared by the system Open and Save dialogs.
#pragma once

#include <windows.h>
#include <commdlg.h>

// Fills a zeroed record for a dialog owned by owner that edits path in place.
void PrepareFileDialog(OPENFILENAMEA& record, HWND owner, char* path, DWORD length);

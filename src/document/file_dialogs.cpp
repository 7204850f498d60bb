// The system Open and Save dialogs, set up alike.
#include "document.h"
#include "file_dialogs.h"

void PrepareFileDialog(OPENFILENAMEA& record, HWND owner, char* path, DWORD length)
{
    ZeroMemory(&record, sizeof record);
    // The record's first layout, which every version of the dialogs accepts.
    record.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    record.hwndOwner = owner;
    record.lpstrFilter = "Text Files\0*.txt\0All Files\0*.*\0";
    record.nFilterIndex = 1;
    record.lpstrFile = path;
    record.nMaxFile = length;
    // No flags: no replace prompt (ConfirmReplace asks), no extension added,
    // and the file need not exist.
}

BOOL AskOpenPath(HWND owner, char* path, DWORD length)
{
    OPENFILENAMEA record;
    PrepareFileDialog(record, owner, path, length);
    return GetOpenFileNameA(&record);
}

BOOL AskSavePath(HWND owner, char* path, DWORD length)
{
    OPENFILENAMEA record;
    PrepareFileDialog(record, owner, path, length);
    record.lpstrTitle = "Save as";
    return GetSaveFileNameA(&record);
}

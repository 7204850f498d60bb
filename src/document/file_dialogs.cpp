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

namespace {

using FileDialog = BOOL(WINAPI*)(OPENFILENAMEA*);

// The common dialogs are loaded when first needed rather than at start-up:
// they bring in the shell, which makes up most of what start-up costs
// beyond the window itself. They are loaded from the system folder by full
// path, never from the search path.
FileDialog LoadFileDialog(const char* name)
{
    static HMODULE library;
    if (!library) {
        char path[MAX_PATH];
        UINT length = GetSystemDirectoryA(path, MAX_PATH);
        if (length == 0 || length + sizeof "\\comdlg32.dll" > MAX_PATH)
            return nullptr;
        lstrcatA(path, "\\comdlg32.dll");
        library = LoadLibraryA(path);
        if (!library)
            return nullptr;
    }
    // Through the generic function type, which converts to any other.
    return reinterpret_cast<FileDialog>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

// A dialog that cannot be loaded counts as cancelled.
BOOL RunFileDialog(const char* name, OPENFILENAMEA& record)
{
    FileDialog run = LoadFileDialog(name);
    return run ? run(&record) : FALSE;
}

} // namespace

BOOL AskOpenPath(HWND owner, char* path, DWORD length)
{
    OPENFILENAMEA record;
    PrepareFileDialog(record, owner, path, length);
    return RunFileDialog("GetOpenFileNameA", record);
}

BOOL AskSavePath(HWND owner, char* path, DWORD length)
{
    OPENFILENAMEA record;
    PrepareFileDialog(record, owner, path, length);
    record.lpstrTitle = "Save as";
    return RunFileDialog("GetSaveFileNameA", record);
}

// The system Open and Save dialogs, set up alike.
#include "document.h"
#include "file_dialogs.h"

#include <cderr.h>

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
using DialogError = DWORD(WINAPI*)();

// The common dialogs are loaded when first needed rather than at start-up:
// they bring in the shell, which makes up most of what start-up costs
// beyond the window itself. They are loaded from the system folder by full
// path, never from the search path.
HMODULE DialogLibrary()
{
    static HMODULE library;
    if (!library) {
        char path[MAX_PATH];
        UINT length = GetSystemDirectoryA(path, MAX_PATH);
        if (length == 0 || length + sizeof "\\comdlg32.dll" > MAX_PATH)
            return nullptr;
        lstrcatA(path, "\\comdlg32.dll");
        library = LoadLibraryA(path);
    }
    return library;
}

template <typename Function>
Function DialogFunction(const char* name)
{
    HMODULE library = DialogLibrary();
    // Through the generic function type, which converts to any other.
    return library ? reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)))
                   : nullptr;
}

// A dialog that failed, rather than being cancelled, says why.
void ReportDialogFailure(HWND owner)
{
    DialogError error = DialogFunction<DialogError>("CommDlgExtendedError");
    DWORD code = error ? error() : 0;
    if (code == 0)
        return;
    const char* text = "The file dialog could not be shown.";
    if (code == FNERR_BUFFERTOOSMALL)
        text = "The file name is too long.";
    else if (code == FNERR_INVALIDFILENAME)
        text = "The file name is not valid.";
    MessageBoxA(owner, text, "Scrivet", MB_OK | MB_ICONWARNING);
}

// A dialog that cannot be loaded counts as cancelled. The dialogs move the
// process's current folder as the user browses, and Windows keeps that
// folder open; it goes back to where it was.
BOOL RunFileDialog(const char* name, OPENFILENAMEA& record)
{
    FileDialog run = DialogFunction<FileDialog>(name);
    if (!run)
        return FALSE;
    char folder[MAX_PATH];
    DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
    BOOL chosen = run(&record);
    if (length != 0 && length < MAX_PATH)
        SetCurrentDirectoryA(folder);
    if (!chosen)
        ReportDialogFailure(record.hwndOwner);
    return chosen;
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

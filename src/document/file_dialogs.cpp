// The system Open and Save dialogs, set up alike. They run in their wide
// form: the ANSI form would hand back a name the code page cannot hold by
// "best fit", which may be another file, or leave the folder the user chose.
// A file whose name the code page cannot hold is reached by its short name,
// as Windows' own shell hands such files to programs like this one.
#include "code_page_names.h"
#include "document.h"
#include "file_dialogs.h"
#include "long_names.h"
#include "side_files.h"

#include <cderr.h>

void PrepareFileDialog(OPENFILENAMEW& record, HWND owner, wchar_t* name, DWORD length)
{
    ZeroMemory(&record, sizeof record);
    // The record's first layout, which every version of the dialogs accepts.
    record.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
    record.hwndOwner = owner;
    record.lpstrFilter = L"Text Files\0*.txt\0All Files\0*.*\0";
    record.nFilterIndex = 1;
    record.lpstrFile = name;
    record.nMaxFile = length;
    // No flags of its own (the Open dialog adds one): no replace prompt
    // (ConfirmReplace asks), no extension added, and the file need not
    // exist.
}

namespace {

using FileDialog = BOOL(WINAPI*)(OPENFILENAMEW*);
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

void Warn(HWND owner, const char* text)
{
    MessageBoxA(owner, text, "Scrivet", MB_OK | MB_ICONWARNING);
}

const char NameTooLong[] = "The file name is too long.";

// A dialog that failed, rather than being cancelled, says why.
void ReportDialogFailure(HWND owner)
{
    DialogError error = DialogFunction<DialogError>("CommDlgExtendedError");
    DWORD code = error ? error() : 0;
    if (code == 0)
        return;
    const char* text = "The file dialog could not be shown.";
    if (code == FNERR_BUFFERTOOSMALL)
        text = NameTooLong;
    else if (code == FNERR_INVALIDFILENAME)
        text = "The file name is not valid.";
    Warn(owner, text);
}

// Says why a chosen name cannot be used: which of its letters, and what
// decides them; and what the user can do, which depends on whether the
// file is there.
void RefuseName(HWND owner, const wchar_t* name, ShortReach reach, bool open)
{
    const bool exists = GetFileAttributesW(name) != INVALID_FILE_ATTRIBUTES;
    // A new name the disk would give no short name the code page holds.
    const bool noShortName = !open && !exists && reach != ShortReach::Missing;
    const wchar_t* why = reach == ShortReach::NotInCodePage
        ? L"and the short name this disk keeps for the file has letters that setting lacks too"
        : L"and this disk keeps no short name for the file";
    const wchar_t* own = wcsrchr(name, L'\\');
    own = own ? own + 1 : name;
    LetterList outside;
    LettersOutsideCodePage(name, outside);
    wchar_t letters[64], text[3 * MAX_PATH];
    outside.Join(letters, 64);
    if (exists)
        wsprintfW(text,
                  L"Scrivet cannot %s \"%s\": its name has letters (%s) that the Windows setting \"Language for "
                  L"non-Unicode programs\" does not include, %s.\n\n"
                  L"Rename the file, or choose a language with those letters in that setting.",
                  open ? L"open" : L"save to", own, letters, why);
    else
        wsprintfW(text,
                  L"Scrivet cannot %s \"%s\": the name has letters (%s) that the Windows setting \"Language for "
                  L"non-Unicode programs\" does not include%s.\n\nChoose a name without them.",
                  open ? L"open" : L"save as", own, letters,
                  noShortName ? L", and this disk keeps no short name for a new file" : L"");
    MessageBoxW(owner, text, L"Scrivet", MB_OK | MB_ICONWARNING);
}

// Gives the path the name chosen in a dialog, where the code page holds it
// exactly, or else the short name of the same file; otherwise says why not
// and leaves the path as it was.
BOOL TakeChosenName(HWND owner, const wchar_t* name, char* path, DWORD length, bool open)
{
    char converted[MAX_PATH];
    switch (NameInCodePage(name, converted, length)) {
    case NameFit::Exact:
        lstrcpyA(path, converted);
        return TRUE;
    case NameFit::TooLong:
        Warn(owner, NameTooLong);
        return FALSE;
    case NameFit::Unrepresentable:
        break;
    }
    const ShortReach reach = ShortForm(name, converted, length);
    if (reach == ShortReach::Exact) {
        lstrcpyA(path, converted);
        return TRUE;
    }
    // A new file of such a name is made by its own letters, and reached by
    // its short name once it has one: where the disk gives new files short
    // names the code page holds. Until then the path names no file.
    if (!open && reach == ShortReach::Missing) {
        const ShortNames kept = ShortNamesBeside(name);
        if (kept != ShortNames::None && NameNoFileHas(name, path, length))
            return TRUE;
        RefuseName(owner, name, kept == ShortNames::None ? ShortReach::NoShortName : reach, open);
        return FALSE;
    }
    RefuseName(owner, name, reach, open);
    return FALSE;
}

// Runs the dialog, putting the process's current folder back where it was:
// the dialogs move it as the user browses, and Windows keeps that folder
// open (it could then not be renamed, nor its disk ejected). In Unicode:
// the code page may lack the folder's letters.
BOOL RunInFolderAsFound(FileDialog run, OPENFILENAMEW& record)
{
    wchar_t folder[MAX_PATH];
    const DWORD folderLength = GetCurrentDirectoryW(MAX_PATH, folder);
    const BOOL confirmed = run(&record);
    if (folderLength != 0 && folderLength < MAX_PATH)
        SetCurrentDirectoryW(folder);
    return confirmed;
}

// Runs a dialog on the path: it starts with the path as its file name, and
// the path takes the chosen name only when that name is usable. A dialog
// that cannot be loaded counts as cancelled, and so does a name that
// cannot be opened.
BOOL RunFileDialog(bool open, HWND owner, char* path, DWORD length, wchar_t* chosen, const wchar_t* title,
                   DWORD flags)
{
    FileDialog run = DialogFunction<FileDialog>(open ? "GetOpenFileNameW" : "GetSaveFileNameW");
    if (!run)
        return FALSE;
    if (length > MAX_PATH)
        length = MAX_PATH;
    // The file's own name, not the short one the program may reach it by
    // (nor the spelling of a new name that has none yet).
    wchar_t name[MAX_PATH];
    if (path == DocumentPath)
        lstrcpynW(name, DocumentName(), MAX_PATH);
    else
        LongName(path, name);
    OPENFILENAMEW record;
    PrepareFileDialog(record, owner, name, length);
    record.lpstrTitle = title;
    record.Flags = flags;

    // A name the Save dialog's choice cannot be used by brings the dialog
    // back, holding it, as the dialog itself does with a name it refuses.
    for (;;) {
        if (!RunInFolderAsFound(run, record)) {
            ReportDialogFailure(owner);
            return FALSE;
        }
        if (TakeChosenName(owner, name, path, length, open))
            break;
        if (open)
            return FALSE;
    }
    // The name the user chose is the one the program knows the file by, in
    // its long form (the user may have typed a short one).
    if (chosen)
        LongName(name, chosen);
    return TRUE;
}

} // namespace

BOOL AskOpenPath(HWND owner, char* path, DWORD length, wchar_t* name)
{
    // The program has no read-only mode: the dialog must not offer one.
    return RunFileDialog(true, owner, path, length, name, nullptr, OFN_HIDEREADONLY);
}

BOOL AskSavePath(HWND owner, char* path, DWORD length, wchar_t* name)
{
    return RunFileDialog(false, owner, path, length, name, L"Save as", 0);
}

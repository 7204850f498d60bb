// The files a save makes beside the file it saves: the new text before it
// takes the file's name, and what saves the system did not let finish left.
//
// Their names carry the program's and end in a number of ours
// ("notes.txt.~scrivet-save-1.tmp", or "~scrivet-save-1.tmp" where the
// document's name would make the path too long), and only a plain file of
// exactly such a name, letter for letter, is ever taken for one: a user's
// "notes.txt.2024-01-15.tmp" is the user's, and so is a link of such a
// name, a folder, or a file that has other names too.
#include "side_files.h"

#include "code_page_names.h"
#include "file_stamp.h"
#include "retry.h"

namespace {

const char SideMark[] = "~scrivet-save-";
const char SideEnding[] = ".tmp";
const unsigned MostAttempts = 1000;

// The name of a file of the save's beside the target.
bool SideName(const char* path, unsigned attempt, char (&name)[MAX_PATH])
{
    char suffix[40];
    wsprintfA(suffix, ".%s%u%s", SideMark, attempt, SideEnding);
    if (lstrlenA(path) + lstrlenA(suffix) < MAX_PATH) {
        lstrcpyA(name, path);
        lstrcatA(name, suffix);
        return true;
    }
    // Without the document's name (and its dot).
    int folderLength = static_cast<int>(FileNamePart(path) - path);
    if (folderLength + lstrlenA(suffix + 1) >= MAX_PATH)
        return false;
    lstrcpynA(name, path, folderLength + 1);
    lstrcatA(name, suffix + 1);
    return true;
}

// Whether a name found beside the document is exactly one a save of this
// document gives its side file: a number of one to four digits with no
// leading zero before the ending, and before the number its side name for
// that attempt, letter for letter as the file system compares names. The
// bare form is one only where the document's own name would not fit.
bool IsSideName(const char* found, const char* path)
{
    const int length = lstrlenA(found), endingLength = lstrlenA(SideEnding);
    const char* end = found + length - endingLength;
    if (length <= endingLength)
        return false;
    const char* digits = end;
    while (digits > found && digits[-1] >= '0' && digits[-1] <= '9')
        --digits;
    if (end - digits < 1 || end - digits > 4 || *digits == '0')
        return false;
    unsigned attempt = 0;
    for (const char* digit = digits; digit < end; ++digit)
        attempt = attempt * 10 + static_cast<unsigned>(*digit - '0');
    char expected[MAX_PATH];
    return SideName(path, attempt, expected) && SameFileName(FileNamePart(expected), found);
}

// The name the handle's file has now, within its folder: a file renamed
// meanwhile has another, and one reached through a link is the link's
// target. False where the system did not answer.
bool NameNow(HANDLE file, wchar_t (&name)[MAX_PATH])
{
    alignas(FILE_NAME_INFO) char buffer[sizeof(FILE_NAME_INFO) + 2 * MAX_PATH * sizeof(wchar_t)];
    auto* info = reinterpret_cast<FILE_NAME_INFO*>(buffer);
    if (!FileSystem.GetFileInformationByHandleEx(file, FileNameInfo, buffer, sizeof buffer - sizeof(wchar_t)))
        return false;
    info->FileName[info->FileNameLength / sizeof(wchar_t)] = L'\0';
    lstrcpynW(name, FileNamePart(info->FileName), MAX_PATH);
    return true;
}

bool IsNamed(const wchar_t* now, const char* name)
{
    wchar_t wide[MAX_PATH];
    return Widen(FileNamePart(name), wide, MAX_PATH) && SameFileName(now, wide);
}

// Whether the handle still names the file of that name.
bool StillNamed(HANDLE file, const char* name)
{
    wchar_t now[MAX_PATH];
    return NameNow(file, now) && IsNamed(now, name);
}

// Whether the handle, opened on the link itself where the name is a link,
// holds a plain file of that name and no other, in the folder of that
// path: a link the system followed all the same (under Wine) leads to a
// file of another folder, whatever its name there.
bool IsPlainFileAt(HANDLE file, const char* path)
{
    FILE_ATTRIBUTE_TAG_INFO kind;
    FILE_STANDARD_INFO standard;
    wchar_t name[MAX_PATH];
    WidePath finalFile;
    return FileSystem.GetFileInformationByHandleEx(file, FileAttributeTagInfo, &kind, sizeof kind)
        && !(kind.FileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))
        && FileSystem.GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard)
        && !standard.Directory && standard.NumberOfLinks == 1 && StillNamed(file, path)
        && Widen(FileNamePart(path), name, MAX_PATH) && PlaceOf(file, path, name, nullptr, finalFile) == Place::AtItsPath;
}

// The new file, held as the save needs it.
UniqueFile CreateNew(const char* name, DWORD access)
{
    UniqueFile file;
    // A folder that takes no new file answers "access denied": no wait.
    Retried(
        [&] {
            file = OpenFile(name, access, 0, CREATE_NEW);
            return file != nullptr;
        },
        false);
    return file;
}

bool IsTaken(DWORD error)
{
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

// Whether something has that name: a file waiting for its deletion, which
// another program still has open, refuses a new file of its name with
// "access denied" on Windows, as a folder that takes no new file does.
bool NameInUse(const char* name)
{
    if (FileSystem.GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES)
        return true;
    DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

} // namespace

bool DeleteThrough(HANDLE file)
{
    FILE_DISPOSITION_INFO gone = {TRUE};
    return Insisted([&] { return FileSystem.SetFileInformationByHandle(file, FileDispositionInfo, &gone, sizeof gone); });
}

bool IsNamedNow(HANDLE file, const wchar_t* name)
{
    wchar_t now[MAX_PATH];
    return NameNow(file, now) && SameFileName(now, FileNamePart(name));
}

bool RenameThrough(HANDLE file, const wchar_t* name, bool replace)
{
    const int length = lstrlenW(name);
    if (length >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    // The record and the name after it, an absolute path, which the system
    // makes a native one.
    alignas(FILE_RENAME_INFO) char buffer[sizeof(FILE_RENAME_INFO) + MAX_PATH * sizeof(wchar_t)] = {};
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer);
    info->ReplaceIfExists = replace ? TRUE : FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(length) * sizeof(wchar_t);
    lstrcpyW(info->FileName, name);
    return FileSystem.SetFileInformationByHandle(file, FileRenameInfo, info, sizeof buffer) != 0;
}

// It is held open, sharing nothing, until it has the target's name: no
// other program opens, renames or deletes it meanwhile (its own rename and
// deletion go through the handle), and the clean-up of a later save knows
// it from a leftover. Its attributes
// are read to learn which file it is, its access list to compare it with
// the old file's.
bool CreateSideFile(const char* path, SideFile& side)
{
    const DWORD access = GENERIC_WRITE | FILE_READ_ATTRIBUTES | READ_CONTROL | DELETE;
    side.metOthers = false;
    for (unsigned attempt = 1; attempt <= MostAttempts; ++attempt) {
        if (!SideName(path, attempt, side.name)) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return false;
        }
        side.mayGiveAccess = true;
        side.file = CreateNew(side.name, access | WRITE_DAC);
        if (side.file)
            return true;
        DWORD error = GetLastError();
        if (error == ERROR_ACCESS_DENIED && NameInUse(side.name))
            error = ERROR_ALREADY_EXISTS;
        if (IsTaken(error)) {
            side.metOthers = true;
            continue;
        }
        if (error != ERROR_ACCESS_DENIED) {
            SetLastError(error);
            return false;
        }
        // A new name refused: a share may refuse changing the access list,
        // which the file then goes without.
        side.mayGiveAccess = false;
        side.file = CreateNew(side.name, access);
        return side.file != nullptr;
    }
    return false;
}

void Discard(SideFile& side)
{
    // Where the name cannot be had at once it is asked again; a file whose
    // name cannot be had at all stays, for a later save's clean-up.
    wchar_t now[MAX_PATH];
    if (side.file && Insisted([&] { return NameNow(side.file.get(), now); }) && IsNamed(now, side.name)
        && WhatIsAt(side.name, side.file.get()) != Identity::Other)
        DeleteThrough(side.file.get());
    side.file.reset();
}

// A leftover is a plain file of a save's exact name that nobody holds: a
// save that runs, here or on another computer, holds its file open until it
// has the document's name, so an open that shares nothing fails on it. The
// leftover is opened as what the name itself is (a link, not the file it
// leads to) and deleted through that open, so nothing can take its place
// between the look and the deletion.
void RemoveLeftovers(const char* path)
{
    const char* name = FileNamePart(path);
    const int folderLength = static_cast<int>(name - path);
    char pattern[MAX_PATH];
    if (folderLength + lstrlenA("*") + lstrlenA(SideMark) + lstrlenA("*") + lstrlenA(SideEnding) >= MAX_PATH)
        return;
    lstrcpynA(pattern, path, folderLength + 1);
    wsprintfA(pattern + folderLength, "*%s*%s", SideMark, SideEnding);
    WIN32_FIND_DATAA found;
    HANDLE search = FileSystem.FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        char leftover[MAX_PATH];
        if (!IsSideName(found.cFileName, path) || folderLength + lstrlenA(found.cFileName) >= MAX_PATH)
            continue;
        lstrcpynA(leftover, path, folderLength + 1);
        lstrcatA(leftover, found.cFileName);
        UniqueFile held = OpenFile(leftover, DELETE | FILE_READ_ATTRIBUTES, 0, OPEN_EXISTING,
                                   FILE_FLAG_OPEN_REPARSE_POINT);
        if (held && IsPlainFileAt(held.get(), leftover))
            DeleteThrough(held.get());
    } while (FileSystem.FindNextFileA(search, &found));
    FindClose(search);
}

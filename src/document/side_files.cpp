// The files a save makes beside the file it saves: the new text before it
// takes the file's name, and what saves the system did not let finish left.
//
// Their names carry the program's and end in a number of ours
// ("notes.txt.~scrivet-save-1.tmp", or "~scrivet-save-1.tmp" where the
// document's name would make the path too long), and only a plain file of
// exactly such a name, letter for letter, is ever taken for one: a user's
// "notes.txt.2024-01-15.tmp" is the user's, and so is a link of such a
// name, a folder, or a file that has other names too. The document's own
// name is never one, whatever it is: a document named "~scrivet-save-1.tmp"
// (a leftover the user opened to get its text back) is the user's file.
#include "side_files.h"

#include "code_page_names.h"
#include "file_identity.h"
#include "retry.h"

namespace {

const char SideMark[] = "~scrivet-save-";
const char SideEnding[] = ".tmp";
const unsigned MostAttempts = 1000;

int Length(const char* text)
{
    return lstrlenA(text);
}

int Length(const wchar_t* text)
{
    return lstrlenW(text);
}

// The first count letters of the text, and a NUL after them.
void CopyFirst(char* to, const char* text, int count)
{
    lstrcpynA(to, text, count + 1);
}

void CopyFirst(wchar_t* to, const wchar_t* text, int count)
{
    lstrcpynW(to, text, count + 1);
}

void Suffix(unsigned attempt, char (&suffix)[40])
{
    wsprintfA(suffix, ".%s%u%s", SideMark, attempt, SideEnding);
}

void Suffix(unsigned attempt, wchar_t (&suffix)[40])
{
    wsprintfW(suffix, L".%S%u%S", SideMark, attempt, SideEnding);
}

// The name of a file of the save's beside the file at path, in the
// letters of the path: the code page's, or the name's own.
template <typename Char>
bool SideName(const Char* path, unsigned attempt, Char (&name)[MAX_PATH])
{
    Char suffix[40];
    Suffix(attempt, suffix);
    const int length = Length(path), suffixLength = Length(suffix);
    if (length + suffixLength < MAX_PATH) {
        CopyFirst(name, path, length);
        CopyFirst(name + length, suffix, suffixLength);
        return true;
    }
    // Without the document's name (and its dot).
    const int folderLength = static_cast<int>(FileNamePart(path) - path);
    if (folderLength + suffixLength - 1 >= MAX_PATH)
        return false;
    CopyFirst(name, path, folderLength);
    CopyFirst(name + folderLength, suffix + 1, suffixLength - 1);
    return true;
}

// Whether the side name is the document's own name (in either of its
// spellings), which no side file may take.
bool IsOwnName(const wchar_t* side, const SavePath& save)
{
    wchar_t reach[MAX_PATH];
    return SameFileName(FileNamePart(side), FileNamePart(save.full))
        || (save.reach[0] != '\0' && Widen(FileNamePart(save.reach), reach, MAX_PATH)
            && SameFileName(FileNamePart(side), reach));
}

// Whether a name found beside the document is exactly one that a save of
// the document at path gives its side file: a number of one to four digits
// with no leading zero before the ending, and before the number its side
// name for that attempt, letter for letter as the file system compares
// names. The bare form is one only where the document's own name would
// not fit.
template <typename Char>
bool IsSideNameOf(const Char* found, const Char* path)
{
    const int length = Length(found), endingLength = lstrlenA(SideEnding);
    const Char* end = found + length - endingLength;
    if (length <= endingLength)
        return false;
    const Char* digits = end;
    while (digits > found && digits[-1] >= '0' && digits[-1] <= '9')
        --digits;
    if (end - digits < 1 || end - digits > 4 || *digits == '0')
        return false;
    unsigned attempt = 0;
    for (const Char* digit = digits; digit < end; ++digit)
        attempt = attempt * 10 + static_cast<unsigned>(*digit - '0');
    Char expected[MAX_PATH];
    return SideName(path, attempt, expected) && SameFileName(FileNamePart(expected), found);
}

// A side name of this document: made by the name the code page reaches it
// by, or by its own letters where there was none (a new name the code page
// cannot hold); never the document's own name.
bool IsSideName(const wchar_t* found, const SavePath& save)
{
    if (IsOwnName(found, save))
        return false;
    char inCodePage[MAX_PATH];
    return IsSideNameOf(found, save.full)
        || (save.reach[0] != '\0' && NameInCodePage(found, inCodePage, MAX_PATH) == NameFit::Exact
            && IsSideNameOf(static_cast<const char*>(inCodePage), static_cast<const char*>(save.reach)));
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

// Whether the handle, opened on the link itself where the name is a link,
// holds a plain file of that name (a full path) and no other, in the
// folder of that path: a link the system followed all the same (under
// Wine) leads to a file of another folder, whatever its name there.
bool IsPlainFileAt(HANDLE file, const wchar_t* path)
{
    FILE_ATTRIBUTE_TAG_INFO kind;
    FILE_STANDARD_INFO standard;
    WidePath finalFile;
    return FileSystem.GetFileInformationByHandleEx(file, FileAttributeTagInfo, &kind, sizeof kind)
        && !(kind.FileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))
        && FileSystem.GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard)
        && !standard.Directory && standard.NumberOfLinks == 1 && IsNamedNow(file, path)
        && PlaceOf(file, path, finalFile) == Place::AtItsPath;
}

// The new file, held as the save needs it, by the code page's letters or
// its own.
template <typename Char>
UniqueFile CreateNew(const Char* name, DWORD access)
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

DWORD AttributesOf(const char* name)
{
    return FileSystem.GetFileAttributesA(name);
}

DWORD AttributesOf(const wchar_t* name)
{
    return FileSystem.GetFileAttributesW(name);
}

// Whether something has that name: a file waiting for its deletion, which
// another program still has open, refuses a new file of its name with
// "access denied" on Windows, as a folder that takes no new file does.
template <typename Char>
bool NameInUse(const Char* name)
{
    if (AttributesOf(name) != INVALID_FILE_ATTRIBUTES)
        return true;
    DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

enum class Made { Yes, Taken, No };

// Makes the side file of one attempt's name; Taken where a file has it.
template <typename Char>
Made MakeSideFile(const Char* name, SideFile& side)
{
    const DWORD access = GENERIC_WRITE | FILE_READ_ATTRIBUTES | READ_CONTROL | DELETE;
    side.mayGiveAccess = true;
    side.file = CreateNew(name, access | WRITE_DAC);
    if (side.file)
        return Made::Yes;
    DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED && NameInUse(name))
        error = ERROR_ALREADY_EXISTS;
    if (IsTaken(error))
        return Made::Taken;
    if (error != ERROR_ACCESS_DENIED) {
        SetLastError(error);
        return Made::No;
    }
    // A new name refused: a share may refuse changing the access list,
    // which the file then goes without.
    side.mayGiveAccess = false;
    side.file = CreateNew(name, access);
    return side.file ? Made::Yes : Made::No;
}

// The side name of an attempt, by the code page's letters where the
// document has them, else by its own; both in side.
bool NameAttempt(const SavePath& save, unsigned attempt, SideFile& side)
{
    if (save.reach[0] == '\0') {
        side.name[0] = '\0';
        return SideName(static_cast<const wchar_t*>(save.full), attempt, side.full);
    }
    return SideName(static_cast<const char*>(save.reach), attempt, side.name) && Widen(side.name, side.full, MAX_PATH);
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
// it from a leftover. Its attributes are read to learn which file it is,
// its access list to compare it with the old file's.
bool CreateSideFile(const SavePath& save, SideFile& side)
{
    side.metOthers = false;
    for (unsigned attempt = 1; attempt <= MostAttempts; ++attempt) {
        if (!NameAttempt(save, attempt, side)) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return false;
        }
        if (IsOwnName(side.full, save))
            continue;
        const Made made = side.name[0] != '\0' ? MakeSideFile(static_cast<const char*>(side.name), side)
                                               : MakeSideFile(static_cast<const wchar_t*>(side.full), side);
        if (made == Made::Taken) {
            side.metOthers = true;
            continue;
        }
        return made == Made::Yes;
    }
    return false;
}

void Discard(SideFile& side)
{
    // Where the name cannot be had at once it is asked again; a file whose
    // name cannot be had at all stays, for a later save's clean-up.
    wchar_t now[MAX_PATH];
    if (side.file && Insisted([&] { return NameNow(side.file.get(), now); })
        && SameFileName(now, FileNamePart(side.full)) && WhatIsAt(side.full, side.file.get()) != Identity::Other)
        DeleteThrough(side.file.get());
    side.file.reset();
}

// A leftover is a plain file of a save's exact name that nobody holds: a
// save that runs, here or on another computer, holds its file open until it
// has the document's name, so an open that shares nothing fails on it. The
// leftover is opened as what the name itself is (a link, not the file it
// leads to) and deleted through that open, so nothing can take its place
// between the look and the deletion.
void RemoveLeftovers(const SavePath& save)
{
    const int folderLength = static_cast<int>(FileNamePart(save.full) - save.full);
    const wchar_t pattern[] = L"*~scrivet-save-*.tmp";
    wchar_t leftover[MAX_PATH];
    if (folderLength + lstrlenW(pattern) >= MAX_PATH)
        return;
    lstrcpynW(leftover, save.full, folderLength + 1);
    lstrcpyW(leftover + folderLength, pattern);
    WIN32_FIND_DATAW found;
    HANDLE search = FileSystem.FindFirstFileW(leftover, &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!IsSideName(found.cFileName, save) || folderLength + lstrlenW(found.cFileName) >= MAX_PATH)
            continue;
        lstrcpyW(leftover + folderLength, found.cFileName);
        UniqueFile held = OpenFile(leftover, DELETE | FILE_READ_ATTRIBUTES, 0, OPEN_EXISTING,
                                   FILE_FLAG_OPEN_REPARSE_POINT);
        if (held && IsPlainFileAt(held.get(), leftover))
            DeleteThrough(held.get());
    } while (FileSystem.FindNextFileW(search, &found));
    FindClose(search);
}

ShortNames ShortNamesBeside(const wchar_t* name)
{
    SavePath save;
    lstrcpynW(save.full, name, MAX_PATH);
    save.reach[0] = '\0';
    save.missing = true;
    SideFile probe;
    if (!CreateSideFile(save, probe))
        return ShortNames::Unknown;
    char reach[MAX_PATH];
    const bool kept = ShortForm(probe.full, reach, MAX_PATH) == ShortReach::Exact;
    DeleteThrough(probe.file.get());
    return kept ? ShortNames::Kept : ShortNames::None;
}

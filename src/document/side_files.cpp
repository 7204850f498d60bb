// The files a save makes beside the file it saves: the new text before it
// takes the file's name, and what saves the system did not let finish left.
//
// Their names carry the program's and end in a number of ours
// ("notes.txt.~scrivet-save-1.tmp", or "~scrivet-save-1.tmp" where the
// document's name would make the path too long), and only a name of exactly
// that form is ever taken for one: a user's "notes.txt.2024-01-15.tmp" is
// the user's.
#include "side_files.h"

#include "code_page_names.h"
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

// Whether the text starts with the given start (case aside: names are the
// file system's), and where the rest begins.
const char* After(const char* text, const char* start)
{
    int length = lstrlenA(start);
    if (CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, text, lstrlenA(text) < length ? -1 : length, start,
                       length)
        != CSTR_EQUAL)
        return nullptr;
    return text + length;
}

// Whether a name found beside the document is exactly one of a save's:
// the document's name and a dot, or nothing, then the mark, a number of
// one to four digits with no leading zero, and the ending; nothing else.
bool IsSideName(const char* found, const char* documentName)
{
    const char* rest = After(found, documentName);
    if (rest && *rest == '.')
        ++rest;
    else
        rest = found;
    rest = After(rest, SideMark);
    if (!rest || *rest < '1' || *rest > '9')
        return false;
    int digits = 0;
    for (; *rest >= '0' && *rest <= '9'; ++rest)
        ++digits;
    return digits <= 4 && lstrcmpiA(rest, SideEnding) == 0;
}

// Whether the handle still names the file of that name: a file renamed
// meanwhile is another name's now.
bool StillNamed(HANDLE file, const char* name)
{
    alignas(FILE_NAME_INFO) char buffer[sizeof(FILE_NAME_INFO) + 2 * MAX_PATH * sizeof(wchar_t)];
    auto* info = reinterpret_cast<FILE_NAME_INFO*>(buffer);
    wchar_t wide[MAX_PATH];
    if (!GetFileInformationByHandleEx(file, FileNameInfo, buffer, sizeof buffer - sizeof(wchar_t))
        || !Widen(FileNamePart(name), wide, MAX_PATH))
        return false;
    info->FileName[info->FileNameLength / sizeof(wchar_t)] = L'\0';
    const wchar_t* last = info->FileName;
    for (const wchar_t* c = info->FileName; *c; ++c) {
        if (*c == L'\\')
            last = c + 1;
    }
    return lstrcmpiW(last, wide) == 0;
}

} // namespace

bool DeleteThrough(HANDLE file)
{
    FILE_DISPOSITION_INFO gone = {TRUE};
    return FileSystem.SetFileInformationByHandle(file, FileDispositionInfo, &gone, sizeof gone) != 0;
}

// It is held open, sharing nothing but its deletion, until it has the
// target's name: no other program takes it meanwhile, the rename still may,
// and the clean-up of a later save knows it from a leftover.
UniqueFile CreateSideFile(const char* path, char (&name)[MAX_PATH], bool& met)
{
    met = false;
    for (unsigned attempt = 1; attempt <= MostAttempts; ++attempt) {
        if (!SideName(path, attempt, name)) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return nullptr;
        }
        UniqueFile file;
        // A folder that takes no new file answers "access denied": no wait.
        Retried(
            [&] {
                // Its attributes are read to learn which file it is.
                file = OpenFile(name, GENERIC_WRITE | FILE_READ_ATTRIBUTES | READ_CONTROL | WRITE_DAC | DELETE,
                                FILE_SHARE_DELETE, CREATE_NEW);
                return file != nullptr;
            },
            false);
        if (file || (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS))
            return file;
        met = true;
    }
    return nullptr;
}

void Discard(UniqueFile file, const char* name)
{
    if (!FileSystem.DeleteFileA(name) && StillNamed(file.get(), name))
        DeleteThrough(file.get());
}

// A leftover is a file of a save's exact name that nobody holds: a save
// that runs, here or on another computer, holds its file open until it has
// the document's name, so an open that shares nothing fails on it. The
// leftover is deleted through that open, so nothing can take its place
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
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        char leftover[MAX_PATH];
        if (!IsSideName(found.cFileName, name) || folderLength + lstrlenA(found.cFileName) >= MAX_PATH)
            continue;
        lstrcpynA(leftover, path, folderLength + 1);
        lstrcatA(leftover, found.cFileName);
        UniqueFile held = OpenFile(leftover, DELETE, 0, OPEN_EXISTING);
        if (held)
            DeleteThrough(held.get());
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

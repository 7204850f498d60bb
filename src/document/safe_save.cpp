// Saving without ever costing the old file: a new file is written whole
// before it takes the old one's name, and only files that a replace would
// harm, or that cannot be replaced, are written in place.
#include "transfer_support.h"

#include <utility>

namespace {

enum class SaveWay { Refuse, CreateNew, InPlace, Replace };

const char* FileNamePart(const char* path)
{
    const char* name = path;
    for (const char* c = path; *c; c = CharNextA(c)) {
        if (*c == '\\' || *c == '/')
            name = c + 1;
    }
    return name;
}

// Access 0 asks only about the file or folder, whoever else has it open.
UniqueFile OpenToAskAbout(const char* path, DWORD flags)
{
    HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, flags, nullptr);
    return UniqueFile(file == INVALID_HANDLE_VALUE ? nullptr : file);
}

bool FinalPath(HANDLE file, char (&path)[2 * MAX_PATH])
{
    DWORD length = GetFinalPathNameByHandleA(file, path, sizeof path, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    return length != 0 && length < sizeof path;
}

// True when the path leads to the file itself, not through a link to a file
// elsewhere: the file's final path is its folder's final path and its name.
// (Replacing a link can delete the file it points to.)
bool NamesTheFileItself(const char* path, HANDLE file)
{
    const char* name = FileNamePart(path);
    char folder[MAX_PATH];
    lstrcpynA(folder, path, static_cast<int>(name - path) + 1);
    UniqueFile folderFile = OpenToAskAbout(folder, FILE_FLAG_BACKUP_SEMANTICS);
    char finalFile[2 * MAX_PATH], expected[2 * MAX_PATH];
    if (!folderFile || !FinalPath(file, finalFile) || !FinalPath(folderFile.get(), expected))
        return false;
    int length = lstrlenA(expected);
    if (length > 0 && expected[length - 1] != '\\')
        lstrcatA(expected, "\\");
    if (lstrlenA(expected) + lstrlenA(name) >= static_cast<int>(sizeof expected))
        return false;
    lstrcatA(expected, name);
    return lstrcmpiA(finalFile, expected) == 0;
}

// Only a plain file on a disk, reached by its own name and having no other
// name, is replaced; anything else keeps being written where it is.
SaveWay ChooseSaveWay(const char* path, DWORD& attributes)
{
    attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        // A device answers with another error: it is written where it is.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? SaveWay::CreateNew
                                                                                : SaveWay::InPlace;
    }
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
        return SaveWay::Refuse;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return SaveWay::InPlace;
    UniqueFile file = OpenToAskAbout(path, 0);
    BY_HANDLE_FILE_INFORMATION information;
    if (!file || GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.get(), &information)
        || information.nNumberOfLinks > 1 || !NamesTheFileItself(path, file.get()))
        return SaveWay::InPlace;
    return SaveWay::Replace;
}

// A name beside the target, made from its name and the process's id
// ("notes.txt.1f4-1.tmp"), or a short one where that would be too long.
bool SideName(const char* path, const char* ending, unsigned attempt, char (&name)[MAX_PATH])
{
    char suffix[40];
    wsprintfA(suffix, ".%lx-%u.%s", GetCurrentProcessId(), attempt, ending);
    if (lstrlenA(path) + lstrlenA(suffix) < MAX_PATH) {
        lstrcpyA(name, path);
    } else {
        int folderLength = static_cast<int>(FileNamePart(path) - path);
        if (folderLength + lstrlenA("~scrivet") + lstrlenA(suffix) >= MAX_PATH)
            return false;
        lstrcpynA(name, path, folderLength + 1);
        lstrcatA(name, "~scrivet");
    }
    lstrcatA(name, suffix);
    return true;
}

// Creates a new file beside the target, never one that exists. Empty when
// none could be made; GetLastError then tells why.
UniqueFile CreateSideFile(const char* path, char (&name)[MAX_PATH])
{
    for (unsigned attempt = 1; attempt <= 1000; ++attempt) {
        if (!SideName(path, "tmp", attempt, name)) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return nullptr;
        }
        UniqueFile file = OpenFile(name, GENERIC_WRITE, 0, CREATE_NEW);
        if (file || (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS))
            return file;
    }
    return nullptr;
}

// A name beside the target that no file has, for the old file while the new
// one takes its name; empty when none can be made.
void FreeSideName(const char* path, char (&name)[MAX_PATH])
{
    for (unsigned attempt = 1; attempt <= 1000; ++attempt) {
        if (!SideName(path, "old", attempt, name))
            break;
        if (GetFileAttributesA(name) == INVALID_FILE_ATTRIBUTES)
            return;
    }
    name[0] = '\0';
}

bool Exists(const char* path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

bool ReplaceIsUnsupported(DWORD error)
{
    return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED || error == ERROR_CALL_NOT_IMPLEMENTED;
}

// Gives the target's name to the written and flushed new file. The name ends
// up holding the old bytes or the new ones, and neither copy is deleted while
// the name holds none.
bool TakeTheTargetsName(HWND window, const char* path, const char* temporary, DWORD attributes)
{
    char backup[MAX_PATH];
    FreeSideName(path, backup);
    // With a name for the old file, a replace that fails part way leaves
    // both files under names we know.
    BOOL replaced = ReplaceFileA(path, temporary, backup[0] ? backup : nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                 nullptr, nullptr);
    DWORD error = replaced ? NO_ERROR : GetLastError();
    if (!replaced && ReplaceIsUnsupported(error))
        replaced = MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!replaced && !Exists(path)) {
        // The old file went aside and the new one did not take its name:
        // the new one, else the old one, takes it now.
        replaced = MoveFileExA(temporary, path, MOVEFILE_WRITE_THROUGH);
        if (!replaced && !(backup[0] && MoveFileExA(backup, path, MOVEFILE_WRITE_THROUGH))) {
            ReportCannotWrite(window);
            return false;
        }
    }
    if (backup[0])
        DeleteFileA(backup);
    if (!replaced) {
        DeleteFileA(temporary);
        // Another program took the file meanwhile, or it may not be removed.
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_UNABLE_TO_REMOVE_REPLACED)
            ReportCannotOpen(window);
        else
            ReportCannotWrite(window);
        return false;
    }
    // Some file systems drop attributes (hidden, system) in a replace.
    if (GetFileAttributesA(path) != attributes)
        SetFileAttributesA(path, attributes);
    return true;
}

// Writes a file the save created itself and closes it; a file whose write
// failed is deleted, so nothing is left behind of a save that failed.
bool WriteCreatedFile(HWND window, UniqueFile file, const char* path, const char* bytes, DWORD length)
{
    bool written = WriteWhole(file.get(), bytes, length);
    file.reset();
    if (!written) {
        DeleteFileA(path);
        ReportCannotWrite(window);
    }
    return written;
}

bool WriteNewFile(HWND window, const char* path, const char* bytes, DWORD length)
{
    UniqueFile file = OpenFile(path, GENERIC_WRITE, 0, CREATE_NEW);
    if (!file) {
        ReportCannotOpen(window);
        return false;
    }
    return WriteCreatedFile(window, std::move(file), path, bytes, length);
}

bool WriteInPlace(HWND window, HANDLE target, const char* bytes, DWORD length)
{
    if (!WriteWhole(target, bytes, length)) {
        ReportCannotWrite(window);
        return false;
    }
    return true;
}

// The target stays open without sharing until the new file is written, so
// no other program takes it meanwhile.
bool Replace(HWND window, const char* path, DWORD attributes, UniqueFile target, const char* bytes, DWORD length)
{
    char temporary[MAX_PATH];
    UniqueFile file = CreateSideFile(path, temporary);
    if (!file) {
        // A folder that takes no new file, or no room for a longer name:
        // the file can only be saved where it is.
        DWORD error = GetLastError();
        if (error == ERROR_ACCESS_DENIED || error == ERROR_FILENAME_EXCED_RANGE)
            return WriteInPlace(window, target.get(), bytes, length);
        ReportCannotWrite(window);
        return false;
    }
    // Where both copies do not fit, the save fails and the old file stays.
    if (!WriteCreatedFile(window, std::move(file), temporary, bytes, length))
        return false;
    target.reset();
    return TakeTheTargetsName(window, path, temporary, attributes);
}

} // namespace

bool SaveSafely(HWND window, const char* path, const char* bytes, DWORD length)
{
    DWORD attributes = 0;
    SaveWay way = ChooseSaveWay(path, attributes);
    if (way == SaveWay::Refuse) {
        ReportCannotOpen(window);
        return false;
    }
    if (way == SaveWay::CreateNew)
        return WriteNewFile(window, path, bytes, length);

    // No sharing: a file another program has open is not saved over.
    UniqueFile target = OpenFile(path, GENERIC_WRITE, 0, OPEN_EXISTING);
    if (!target) {
        ReportCannotOpen(window);
        return false;
    }
    if (way == SaveWay::InPlace)
        return WriteInPlace(window, target.get(), bytes, length);
    return Replace(window, path, attributes, std::move(target), bytes, length);
}

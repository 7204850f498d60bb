// The files a save makes beside the file it saves: the new text before it
// takes the file's name, and what saves the system did not let finish left.
#include "side_files.h"

#include "retry.h"

namespace {

const char SideEnding[] = "tmp";

// The name of a file of the save's beside the target, made from the
// target's name and the process's id ("notes.txt.1f4-1.tmp"), or a short one
// where that would be too long.
bool SideName(const char* path, unsigned attempt, char (&name)[MAX_PATH])
{
    char suffix[40];
    wsprintfA(suffix, ".%lx-%u.%s", GetCurrentProcessId(), attempt, SideEnding);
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

} // namespace

// Creates the new file beside the target, never one that exists. It is held
// open, sharing nothing but its deletion, until it has the target's name:
// no other program takes it meanwhile, and the rename still may. Empty when
// none could be made; GetLastError then tells why.
UniqueFile CreateSideFile(const char* path, char (&name)[MAX_PATH])
{
    for (unsigned attempt = 1; attempt <= 1000; ++attempt) {
        if (!SideName(path, attempt, name)) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return nullptr;
        }
        UniqueFile file;
        // A folder that takes no new file answers "access denied": no wait.
        Retried(
            [&] {
                file = OpenFile(name, GENERIC_WRITE | WRITE_DAC | DELETE, FILE_SHARE_DELETE, CREATE_NEW);
                return file != nullptr;
            },
            false);
        if (file || (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS))
            return file;
    }
    return nullptr;
}

// Removes a file of the save's that did not take the target's name. Held
// open by us, it goes when we close it, whoever looks at it meanwhile.
void Discard(UniqueFile file, const char* name)
{
    if (!FileSystem.DeleteFileA(name)) {
        FILE_DISPOSITION_INFO gone = {TRUE};
        FileSystem.SetFileInformationByHandle(file.get(), FileDispositionInfo, &gone, sizeof gone);
    }
}

namespace {

// The process that made a file of ours beside the target, from its name
// ("notes.txt.1f4-1.tmp" made by process 0x1f4); false for other names.
bool SideFileMaker(const char* name, int targetLength, DWORD& process)
{
    const char* c = name + targetLength;
    if (*c++ != '.')
        return false;
    process = 0;
    int digits = 0;
    for (; (*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'f'); ++c, ++digits)
        process = process * 16 + static_cast<DWORD>(*c <= '9' ? *c - '0' : *c - 'a' + 10);
    return digits > 0 && digits <= 8 && *c == '-';
}

bool ProcessRuns(DWORD process)
{
    HANDLE running = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
    if (running)
        CloseHandle(running);
    // A process we may not look at runs too.
    return running || GetLastError() == ERROR_ACCESS_DENIED;
}

} // namespace

// Files an earlier save of the same file left when the system died during
// it: ours from an earlier life of this process id, or a process that has
// ended. A running process's may still become its file.
void RemoveLeftovers(const char* path)
{
    char pattern[MAX_PATH];
    if (lstrlenA(path) + lstrlenA(".*-*.tmp") >= MAX_PATH)
        return;
    wsprintfA(pattern, "%s.*-*.%s", path, SideEnding);
    const char* name = FileNamePart(path);
    const int folderLength = static_cast<int>(name - path);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        DWORD process = 0;
        if (!SideFileMaker(found.cFileName, lstrlenA(name), process)
            || (process != GetCurrentProcessId() && ProcessRuns(process))
            || folderLength + lstrlenA(found.cFileName) >= MAX_PATH)
            continue;
        char leftover[MAX_PATH];
        lstrcpynA(leftover, path, folderLength + 1);
        lstrcatA(leftover, found.cFileName);
        FileSystem.DeleteFileA(leftover);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

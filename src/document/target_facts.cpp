// Reads what the file at a save's path carries, for the choice of way.
#include "save_way.h"
#include "transfer_support.h"

namespace {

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

// The final path as a path the rest of the program takes: without the
// "\\?\" that marks it, and within the path limit.
bool PlainPath(const char* final, char (&path)[MAX_PATH])
{
    const char* rest = final;
    char unc[2 * MAX_PATH];
    if (lstrcmpiA(lstrcpynA(unc, final, 9), "\\\\?\\UNC\\") == 0) {
        lstrcpyA(unc, "\\\\");
        lstrcatA(unc, final + 8);
        rest = unc;
    } else if (lstrcmpA(lstrcpynA(unc, final, 5), "\\\\?\\") == 0) {
        rest = final + 4;
    }
    if (lstrlenA(rest) >= MAX_PATH)
        return false;
    lstrcpyA(path, rest);
    return true;
}

// Where the path (in its long form) leads through a link to a file
// elsewhere, that file's own path: the file's final path is then not its
// folder's final path and its name. Where either cannot be learned the file
// counts as itself, so the save stays a safe one.
void LearnWhereItLeads(const char* path, HANDLE file, char (&elsewhere)[MAX_PATH])
{
    elsewhere[0] = '\0';
    const char* name = FileNamePart(path);
    char folder[MAX_PATH];
    lstrcpynA(folder, path, static_cast<int>(name - path) + 1);
    UniqueFile folderFile = OpenToAskAbout(folder, FILE_FLAG_BACKUP_SEMANTICS);
    char finalFile[2 * MAX_PATH], expected[2 * MAX_PATH];
    if (!folderFile || !FinalPath(file, finalFile) || !FinalPath(folderFile.get(), expected))
        return;
    int length = lstrlenA(expected);
    if (length > 0 && expected[length - 1] != '\\')
        lstrcatA(expected, "\\");
    if (lstrlenA(expected) + lstrlenA(name) >= static_cast<int>(sizeof expected))
        return;
    lstrcatA(expected, name);
    if (lstrcmpiA(finalFile, expected) != 0 && !PlainPath(finalFile, elsewhere))
        elsewhere[0] = '\0';
}

DWORD ReparseTag(const char* path)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path, &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    FindClose(search);
    return found.dwReserved0;
}

// Whether the file has streams beside its main one. A file system that
// cannot say has none to lose.
bool HasNamedStreams(HANDLE file)
{
    alignas(FILE_STREAM_INFO) char streams[4096];
    if (!GetFileInformationByHandleEx(file, FileStreamInfo, streams, sizeof streams))
        return GetLastError() == ERROR_MORE_DATA;
    return reinterpret_cast<const FILE_STREAM_INFO*>(streams)->NextEntryOffset != 0;
}

} // namespace

TargetFacts LookAtTarget(const char* path)
{
    TargetFacts facts;
    facts.attributes = GetFileAttributesA(path);
    if (facts.attributes == INVALID_FILE_ATTRIBUTES) {
        facts.lookupError = GetLastError();
        return facts;
    }
    if (facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        facts.reparseTag = ReparseTag(path);
    UniqueFile file = OpenToAskAbout(path, 0);
    BY_HANDLE_FILE_INFORMATION information;
    if (!file || !GetFileInformationByHandle(file.get(), &information))
        return facts;
    facts.opened = true;
    facts.links = information.nNumberOfLinks;
    facts.onDisk = GetFileType(file.get()) == FILE_TYPE_DISK;
    facts.namedStreams = facts.onDisk && HasNamedStreams(file.get());
    if (facts.onDisk)
        LearnWhereItLeads(path, file.get(), facts.elsewhere);
    return facts;
}

// Reads what the file at a save's path carries, for the choice of way.
#include "code_page_names.h"
#include "retry.h"
#include "save_way.h"
#include "transfer_support.h"

#include <cstring>

namespace {

using WidePath = wchar_t[2 * MAX_PATH];

// A system that cannot tell a file's final path at all (some network
// redirectors, a volume without a drive letter) answers so every time: the
// file then counts as itself.
bool CannotBeHad(DWORD error)
{
    return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION || error == ERROR_INVALID_PARAMETER
        || error == ERROR_CALL_NOT_IMPLEMENTED || error == ERROR_PATH_NOT_FOUND || error == ERROR_FILENAME_EXCED_RANGE;
}

// Asks again where another answer may come (a network that drops for a
// moment, another program's hold); false where none came, and
// GetLastError tells whether one can come at all.
template <typename Ask>
bool AskedAgain(Ask ask)
{
    return RetriedWhile(ask, [](DWORD error) { return !CannotBeHad(error); });
}

// The final path, without the "\\?\" that marks it ("\\?\UNC\server\..."
// becomes "\\server\...").
bool FinalPath(HANDLE file, WidePath& path)
{
    const DWORD room = sizeof path / sizeof path[0];
    DWORD length = 0;
    bool known = AskedAgain([&] {
        length = FileSystem.GetFinalPathNameByHandleW(file, path, room, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length >= room)
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return length != 0 && length < room;
    });
    if (!known)
        return false;
    if (wcsncmp(path, L"\\\\?\\UNC\\", 8) == 0)
        wmemmove(path + 2, path + 8, length - 8 + 1);
    else if (wcsncmp(path, L"\\\\?\\", 4) == 0)
        wmemmove(path, path + 4, length - 4 + 1);
    return true;
}

// Whether the path (in its long form) leads through a link to a file
// elsewhere: the file's final path is then not its folder's final path and
// its name. The file's own path goes to elsewhere where the code page
// holds it exactly; a name by "best fit" could be another file's. Where
// the system cannot tell the paths the file counts as itself, so the save
// stays a safe one; where it could and did not answer, nothing is known of
// where the path leads, and the file is not written.
void LearnWhereItLeads(const SavePath& path, HANDLE file, TargetFacts& facts)
{
    WidePath finalFile, expected;
    auto notLearned = [&] { facts.whereUnknown = !CannotBeHad(GetLastError()); };
    if (!FinalPath(file, finalFile))
        return notLearned();
    // Mostly the final path is the path itself: nothing more to ask.
    if (SameFileName(finalFile, path.full))
        return;
    // Else the folder's final path tells a drive of another name for the
    // same folder (a mapped or substituted one) from a link.
    const char* name = FileNamePart(path.reach);
    char folder[MAX_PATH];
    lstrcpynA(folder, path.reach, static_cast<int>(name - path.reach) + 1);
    UniqueFile folderFile;
    AskedAgain([&] {
        folderFile = OpenToAskAbout(folder, FILE_FLAG_BACKUP_SEMANTICS);
        return folderFile != nullptr;
    });
    if (!folderFile || !FinalPath(folderFile.get(), expected))
        return notLearned();
    const wchar_t* wideName = FileNamePart(path.full);
    size_t length = wcslen(expected);
    if (length > 0 && expected[length - 1] != L'\\')
        expected[length++] = L'\\';
    if (length + wcslen(wideName) >= sizeof expected / sizeof expected[0])
        return;
    lstrcpyW(expected + length, wideName);
    if (SameFileName(finalFile, expected))
        return;
    facts.leadsElsewhere = true;
    if (NameInCodePage(finalFile, facts.elsewhere, MAX_PATH) != NameFit::Exact)
        facts.elsewhere[0] = '\0';
}

DWORD ReparseTag(const char* path)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FileSystem.FindFirstFileA(path, &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    FindClose(search);
    return found.dwReserved0;
}

// A device (a printer port, NUL) answers the look at its attributes with an
// error of its own, and opens as what it is.
bool IsDevice(const char* path)
{
    UniqueFile device = OpenToAskAbout(path);
    if (!device)
        return false;
    // A type that could not be had tells nothing.
    SetLastError(NO_ERROR);
    const DWORD type = FileSystem.GetFileType(device.get());
    return type != FILE_TYPE_DISK && (type != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR);
}

// The attributes of what lies at path. Only "not found" tells that nothing
// is there: any other failure (a network that drops for a moment) is asked
// again, as a file held up is.
void LookUp(const char* path, TargetFacts& facts)
{
    auto look = [&] {
        facts.attributes = FileSystem.GetFileAttributesA(path);
        return facts.attributes != INVALID_FILE_ATTRIBUTES;
    };
    if (look())
        return;
    facts.lookupError = GetLastError();
    if (IsMissing(facts.lookupError))
        return;
    facts.device = IsDevice(path);
    if (!facts.device && !RetriedWhile(look, [](DWORD error) { return !IsMissing(error); }))
        facts.lookupError = GetLastError();
}

} // namespace

TargetFacts LookAtTarget(const SavePath& path, UniqueFile& held)
{
    TargetFacts facts;
    held.reset();
    LookUp(path.reach, facts);
    // A folder or a read-only file is not written: nothing more to learn.
    if (facts.attributes == INVALID_FILE_ATTRIBUTES
        || (facts.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
        return facts;
    if (facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        facts.reparseTag = ReparseTag(path.reach);
    // Under Wine each open is a round trip to the server: the file the save
    // will write is asked about through the save's own handle. One try
    // only: a file another program has open is waited for by the save.
    if (!(facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        held = OpenFile(path.reach, SaveOverAccess, 0, OPEN_EXISTING);
    // A look whose queries fail is made again: a file that cannot be asked
    // about is not written, neither over nor in place.
    UniqueFile asked;
    FILE_STANDARD_INFO standard;
    FILE_BASIC_INFO basic;
    DWORD type = FILE_TYPE_UNKNOWN;
    const bool answered = RetriedWhile(
        [&] {
            if (!held && !asked)
                asked = OpenToAskAbout(path.reach, 0);
            HANDLE file = held ? held.get() : asked.get();
            if (!file)
                return false;
            SetLastError(NO_ERROR);
            type = FileSystem.GetFileType(file);
            if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR)
                return false;
            // A device (a printer port, NUL) tells no more: it is written
            // where it is.
            return type != FILE_TYPE_DISK
                || (FileSystem.GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard)
                    && FileSystem.GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic));
        },
        [](DWORD error) { return !IsMissing(error); });
    if (!answered)
        return facts;
    facts.opened = true;
    facts.onDisk = type == FILE_TYPE_DISK;
    if (!facts.onDisk)
        return facts;
    facts.created = basic.CreationTime;
    facts.links = standard.NumberOfLinks;
    LearnWhereItLeads(path, held ? held.get() : asked.get(), facts);
    return facts;
}

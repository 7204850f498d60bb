// Reads what the file at a save's path carries, for the choice of way.
#include "code_page_names.h"
#include "file_stamp.h"
#include "retry.h"
#include "save_way.h"
#include "transfer_support.h"

#include <cstring>

namespace {

// Whether the path (in its long form) leads through a link to a file
// elsewhere: the file's final path is then not its folder's final path and
// its name. The file's own path goes to elsewhere where the code page
// holds it exactly; a name by "best fit" could be another file's. Where
// the system cannot tell the paths the file counts as itself, so the save
// stays a safe one; where it could and did not answer, nothing is known of
// where the path leads, and the file is not written.
void LearnWhereItLeads(const SavePath& path, HANDLE file, TargetFacts& facts)
{
    WidePath finalFile;
    switch (PlaceOf(file, path.full, finalFile)) {
    case Place::Unknown:
        facts.whereUnknown = !CannotBeHad(GetLastError());
        return;
    case Place::AtItsPath:
        return;
    case Place::Elsewhere:
        break;
    }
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

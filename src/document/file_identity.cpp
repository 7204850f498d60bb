// Which file a handle holds, told by the system's file ids, and where the
// name it was opened by leads.
#include "file_identity.h"

#include "code_page_names.h"
#include "retry.h"

#include <cstring>

namespace {

const int FileInternalInformation = 6;

// The system's promise of a file's identity, where it gives one (Windows 8
// and later): the volume's serial and the 128-bit id.
struct FileId {
    ULONGLONG volume;
    BYTE id[16];
};

bool LongIdOf(HANDLE file, FileId& id)
{
    FILE_ID_INFO info;
    if (!FileSystem.GetFileInformationByHandleEx(file, FileIdInfo, &info, sizeof info))
        return false;
    id.volume = info.VolumeSerialNumber;
    std::memcpy(id.id, info.FileId.Identifier, sizeof id.id);
    BYTE none[16] = {}, all[16];
    std::memset(all, 0xFF, sizeof all);
    return std::memcmp(id.id, none, sizeof none) != 0 && std::memcmp(id.id, all, sizeof all) != 0;
}

bool UsableIndexOf(HANDLE file, ULONGLONG& index)
{
    return FileIndexOf(file, index) && !IndexMeansNothing(index);
}

// Asks again where another answer may come (a network that drops for a
// moment, another program's hold); false where none came, and
// GetLastError tells whether one can come at all.
template <typename Ask>
bool AskedAgain(Ask ask)
{
    return RetriedWhile(ask, [](DWORD error) { return !CannotBeHad(error); });
}

Identity IdentityBeside(HANDLE there, HANDLE file)
{
    if (!there)
        return Identity::Unknown;
    // A volume's serial of 0 is none known: Wine answers it for a file
    // whose name the handle no longer leads to (a renamed one).
    FileId ours, theirs;
    if (LongIdOf(file, ours) && LongIdOf(there, theirs)) {
        bool sameVolume = ours.volume == theirs.volume || ours.volume == 0 || theirs.volume == 0;
        return sameVolume && std::memcmp(ours.id, theirs.id, sizeof ours.id) == 0 ? Identity::Same : Identity::Other;
    }
    // Where either has none (before Windows 8), both are told by their
    // indexes.
    ULONGLONG one = 0, other = 0;
    if (!UsableIndexOf(file, one) || !UsableIndexOf(there, other))
        return Identity::Unknown;
    return one == other ? Identity::Same : Identity::Other;
}

} // namespace

bool IndexMeansNothing(ULONGLONG index)
{
    return index == 0 || index == ~0ULL;
}

bool CannotBeHad(DWORD error)
{
    return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION || error == ERROR_INVALID_PARAMETER
        || error == ERROR_CALL_NOT_IMPLEMENTED || error == ERROR_PATH_NOT_FOUND || error == ERROR_FILENAME_EXCED_RANGE;
}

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

Place PlaceOf(HANDLE file, const wchar_t* path, WidePath& finalFile)
{
    if (!FinalPath(file, finalFile))
        return Place::Unknown;
    // Mostly the final path is the path itself: nothing more to ask.
    if (SameFileName(finalFile, path))
        return Place::AtItsPath;
    // Else the folder's final path tells a drive of another name for the
    // same folder (a mapped or substituted one) from a link.
    const wchar_t* name = FileNamePart(path);
    wchar_t folder[MAX_PATH];
    lstrcpynW(folder, path, static_cast<int>(name - path) + 1);
    UniqueFile folderFile;
    AskedAgain([&] {
        folderFile = OpenToAskAbout(folder, FILE_FLAG_BACKUP_SEMANTICS);
        return folderFile != nullptr;
    });
    WidePath expected;
    if (!folderFile || !FinalPath(folderFile.get(), expected))
        return Place::Unknown;
    size_t length = wcslen(expected);
    if (length > 0 && expected[length - 1] != L'\\')
        expected[length++] = L'\\';
    // A path too long to compare is taken to be where it says.
    if (length + wcslen(name) >= sizeof expected / sizeof expected[0])
        return Place::AtItsPath;
    lstrcpyW(expected + length, name);
    return SameFileName(finalFile, expected) ? Place::AtItsPath : Place::Elsewhere;
}

bool FileIndexOf(HANDLE file, ULONGLONG& index)
{
    // The Win32 calls that give the index give the volume's serial number
    // with it, which Wine learns anew each time from the disk (0.7 ms a
    // call here, most of what a small save would cost beside its writing).
    struct {
        void* status;
        ULONG_PTR information;
    } result;
    LARGE_INTEGER internal;
    if (FileSystem.QueryFile(file, &result, &internal, sizeof internal, FileInternalInformation) == 0) {
        index = static_cast<ULONGLONG>(internal.QuadPart);
        return true;
    }
    BY_HANDLE_FILE_INFORMATION information;
    if (!FileSystem.GetFileInformationByHandle(file, &information))
        return false;
    index = (static_cast<ULONGLONG>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return true;
}

bool IndexesTellApart(HANDLE one, HANDLE other)
{
    ULONGLONG first = 0, second = 0;
    return UsableIndexOf(one, first) && UsableIndexOf(other, second) && first != second;
}

Identity WhatIsAt(const char* path, HANDLE file)
{
    UniqueFile there = OpenToAskAbout(path);
    return IdentityBeside(there.get(), file);
}

Identity WhatIsAt(const wchar_t* path, HANDLE file)
{
    UniqueFile there = OpenToAskAbout(path);
    return IdentityBeside(there.get(), file);
}

bool StillLeadsTo(const char* path, HANDLE file)
{
    // The cheap indexes where both mean a file, else the 128-bit ids.
    UniqueFile there;
    RetriedWhile(
        [&] {
            there = OpenToAskAbout(path);
            return there != nullptr;
        },
        IsMoment);
    ULONGLONG one = 0, other = 0;
    if (!there)
        return false;
    if (UsableIndexOf(file, one) && UsableIndexOf(there.get(), other))
        return one == other;
    return WhatIsAt(path, file) != Identity::Other;
}

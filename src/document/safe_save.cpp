// Saving without ever costing the old file: a new file is written whole and
// given what the old one carries, then takes the old one's name in a single
// rename, so that at every moment the name holds the old bytes or the new
// ones. Only files that a rename would harm, or that cannot be renamed over,
// are written in place, and then only once there is room for the new text.
#include "retry.h"
#include "save_way.h"
#include "side_files.h"
#include "transfer_support.h"

#include <utility>

namespace {

// What the old file carries that a new file would not inherit: its
// attributes, its creation time and who may do what with it.
struct Carried {
    DWORD attributes = 0;
    FILETIME created = {};
    PACL access = nullptr;
    bool accessProtected = false;
    std::unique_ptr<void, decltype(&LocalFree)> descriptor{nullptr, LocalFree};
};

bool ReadWhatItCarries(HANDLE target, DWORD attributes, Carried& carried)
{
    // The archive bit tells backup programs that the file changed.
    carried.attributes = (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED))
        | FILE_ATTRIBUTE_ARCHIVE;
    if (!GetFileTime(target, &carried.created, nullptr, nullptr))
        return false;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (FileSystem.GetSecurityInfo(target, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &carried.access,
                        nullptr, &descriptor)
        != ERROR_SUCCESS)
        return false;
    carried.descriptor.reset(descriptor);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    carried.accessProtected = GetSecurityDescriptorControl(descriptor, &control, &revision) && (control & SE_DACL_PROTECTED);
    return true;
}

bool GiveWhatItCarries(HANDLE file, const Carried& carried)
{
    FILE_BASIC_INFO basic = {};
    basic.CreationTime.LowPart = carried.created.dwLowDateTime;
    basic.CreationTime.HighPart = static_cast<LONG>(carried.created.dwHighDateTime);
    basic.FileAttributes = carried.attributes;
    if (!FileSystem.SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic))
        return false;
    // The old file's own entries, and those the folder passes on unless the
    // old file refused them.
    SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION
        | (carried.accessProtected ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION);
    return FileSystem.SetSecurityInfo(file, SE_FILE_OBJECT, what, nullptr, nullptr, carried.access, nullptr) == ERROR_SUCCESS;
}

// Makes room for the text before a byte of the old one is overwritten. Where
// the file system reserves room on request, it does; where it only grows
// the file sparse, writing the part beyond the old end first finds out
// whether it fits, and a part that did not fit is cut off again.
bool MakeRoom(HANDLE file, const char* bytes, DWORD length)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size))
        return false;
    if (size.QuadPart >= length)
        return true;
    FILE_ALLOCATION_INFO room;
    room.AllocationSize.QuadPart = length;
    FileSystem.SetFileInformationByHandle(file, FileAllocationInfo, &room, sizeof room);
    if (SetFilePointerEx(file, size, nullptr, FILE_BEGIN)
        && WriteAll(file, bytes + size.QuadPart, length - static_cast<DWORD>(size.QuadPart))
        && FileSystem.FlushFileBuffers(file))
        return true;
    SetFilePointerEx(file, size, nullptr, FILE_BEGIN);
    FileSystem.SetEndOfFile(file);
    return false;
}

bool WriteInPlace(HWND window, HANDLE target, const char* bytes, DWORD length)
{
    bool disk = GetFileType(target) == FILE_TYPE_DISK;
    LARGE_INTEGER start = {};
    if ((disk && (!MakeRoom(target, bytes, length) || !SetFilePointerEx(target, start, nullptr, FILE_BEGIN)))
        || !WriteWhole(target, bytes, length)) {
        ReportCannotWrite(window);
        return false;
    }
    return true;
}

// No sharing: a file another program has open is not saved over.
UniqueFile OpenTarget(const char* path, DWORD access)
{
    UniqueFile target;
    Retried([&] {
        target = OpenFile(path, access, 0, OPEN_EXISTING);
        return target != nullptr;
    });
    return target;
}

bool SaveInPlace(HWND window, const char* path, const char* bytes, DWORD length)
{
    UniqueFile target = OpenTarget(path, GENERIC_WRITE);
    if (!target) {
        ReportCannotOpen(window);
        return false;
    }
    return WriteInPlace(window, target.get(), bytes, length);
}

// Writes a file the save created itself and closes it; a file whose write
// failed is deleted, so nothing is left behind of a save that failed.
bool WriteNewFile(HWND window, const char* path, const char* bytes, DWORD length)
{
    UniqueFile file = OpenFile(path, GENERIC_WRITE, 0, CREATE_NEW);
    if (!file) {
        ReportCannotOpen(window);
        return false;
    }
    bool written = WriteWhole(file.get(), bytes, length);
    file.reset();
    if (!written) {
        FileSystem.DeleteFileA(path);
        ReportCannotWrite(window);
    }
    return written;
}

// The new file, written, flushed and given what the old one carries, takes
// its name in one rename. The target stays open, sharing nothing, until
// then, so no other program takes it meanwhile.
bool Replace(HWND window, const char* path, DWORD attributes, const char* bytes, DWORD length)
{
    UniqueFile target = OpenTarget(path, GENERIC_WRITE | READ_CONTROL);
    if (!target) {
        ReportCannotOpen(window);
        return false;
    }
    // What cannot be read cannot be carried over: the file keeps it where
    // it is.
    Carried carried;
    if (!ReadWhatItCarries(target.get(), attributes, carried))
        return WriteInPlace(window, target.get(), bytes, length);
    char side[MAX_PATH];
    UniqueFile file = CreateSideFile(path, side);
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
    if (!WriteWhole(file.get(), bytes, length)) {
        Discard(std::move(file), side);
        ReportCannotWrite(window);
        return false;
    }
    if (!GiveWhatItCarries(file.get(), carried)) {
        Discard(std::move(file), side);
        return WriteInPlace(window, target.get(), bytes, length);
    }
    target.reset();
    if (Retried([&] { return FileSystem.MoveFileExA(side, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH); })) {
        file.reset();
        RemoveLeftovers(path);
        return true;
    }
    DWORD error = GetLastError();
    Discard(std::move(file), side);
    // One who may write the file but not remove it keeps it where it is.
    if (error == ERROR_ACCESS_DENIED)
        return SaveInPlace(window, path, bytes, length);
    if (IsPassingHold(error, false))  // another program held the file
        ReportCannotOpen(window);
    else
        ReportCannotWrite(window);
    return false;
}

// The path by its long names: a short (8.3) name is another spelling of the
// same file, and the file keeps its long name.
void LongForm(const char* path, char (&longPath)[MAX_PATH])
{
    DWORD length = GetLongPathNameA(path, longPath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        lstrcpynA(longPath, path, MAX_PATH);
}

} // namespace

bool SaveSafely(HWND window, const char* documentPath, const char* bytes, DWORD length)
{
    char path[MAX_PATH];
    LongForm(documentPath, path);
    TargetFacts facts = LookAtTarget(path);
    SaveWay way = ChooseSaveWay(facts);
    if (way == SaveWay::FollowLink) {
        // The file the link leads to is saved there; the link stays.
        lstrcpyA(path, facts.elsewhere);
        facts = LookAtTarget(path);
        way = ChooseSaveWay(facts);
        if (way == SaveWay::FollowLink)
            way = SaveWay::InPlace;
    }
    switch (way) {
    case SaveWay::Refuse:
        ReportCannotOpen(window);
        return false;
    case SaveWay::CreateNew:
        return WriteNewFile(window, path, bytes, length);
    case SaveWay::InPlace:
        return SaveInPlace(window, path, bytes, length);
    case SaveWay::Replace:
    case SaveWay::FollowLink:
        break;
    }
    return Replace(window, path, facts.attributes, bytes, length);
}

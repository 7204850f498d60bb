// Saving without ever costing the old file: a new file is written whole and
// given what the old one carries, then takes the old one's name in a single
// rename, so that at every moment the name holds the old bytes or the new
// ones. Only files that a rename would harm, or that cannot be renamed over,
// are written in place, and then only once the file is sure to take the
// new text's length.
#include "named_streams.h"
#include "retry.h"
#include "save_way.h"
#include "side_files.h"
#include "transfer_support.h"

#include <cstring>
#include <utility>

namespace {

using UniqueDescriptor = std::unique_ptr<void, decltype(&LocalFree)>;

// Who may do what with a file, as its access list says. Most lists fit
// the room kept here; a longer one is given room of its own.
struct Access {
    Access() = default;
    Access(const Access&) = delete;  // the list points into the descriptor
    Access& operator=(const Access&) = delete;
    PACL list = nullptr;
    bool isProtected = false;  // refuses what its folder passes on
    alignas(void*) char room[512];
    UniqueDescriptor longer{nullptr, LocalFree};
};

// One request of the system where the list fits the room (each is a round
// trip to the server under Wine, and the usual way asks twice).
bool ReadAccess(HANDLE file, Access& access)
{
    PSECURITY_DESCRIPTOR descriptor = access.room;
    DWORD needed = 0;
    if (!FileSystem.GetKernelObjectSecurity(file, DACL_SECURITY_INFORMATION, descriptor, sizeof access.room,
                                            &needed)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return false;
        access.longer.reset(LocalAlloc(LMEM_FIXED, needed));
        descriptor = access.longer.get();
        if (!descriptor
            || !FileSystem.GetKernelObjectSecurity(file, DACL_SECURITY_INFORMATION, descriptor, needed, &needed))
            return false;
    }
    BOOL present = FALSE, defaulted = FALSE;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &access.list, &defaulted))
        return false;
    if (!present)
        access.list = nullptr;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    access.isProtected = GetSecurityDescriptorControl(descriptor, &control, &revision) && (control & SE_DACL_PROTECTED);
    return true;
}

// The same entries in the same order, and the same protection.
bool SameAccess(const Access& one, const Access& other)
{
    if (one.isProtected != other.isProtected || !one.list != !other.list)
        return false;
    if (!one.list)
        return true;
    if (one.list->AceCount != other.list->AceCount)
        return false;
    for (WORD i = 0; i < one.list->AceCount; ++i) {
        void* a = nullptr;
        void* b = nullptr;
        if (!GetAce(one.list, i, &a) || !GetAce(other.list, i, &b)
            || static_cast<ACE_HEADER*>(a)->AceSize != static_cast<ACE_HEADER*>(b)->AceSize
            || std::memcmp(a, b, static_cast<ACE_HEADER*>(a)->AceSize) != 0)
            return false;
    }
    return true;
}

// What the old file carries that a new file would not inherit: its
// attributes, its creation time and who may do what with it.
struct Carried {
    DWORD attributes = 0;
    LARGE_INTEGER created = {};
    Access access;
};

bool ReadWhatItCarries(HANDLE target, const TargetFacts& facts, Carried& carried)
{
    // The archive bit tells backup programs that the file changed.
    carried.attributes =
        (facts.attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED))
        | FILE_ATTRIBUTE_ARCHIVE;
    carried.created = facts.created;
    return ReadAccess(target, carried.access);
}

bool GiveWhatItCarries(HANDLE file, const Carried& carried)
{
    FILE_BASIC_INFO basic = {};
    basic.CreationTime = carried.created;
    basic.FileAttributes = carried.attributes;
    if (!FileSystem.SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic))
        return false;
    // A list is given only where the new file's own differs: giving one
    // rewrites it (under Wine, into the Linux file's mode, 644 into 775).
    Access own;
    if (ReadAccess(file, own) && SameAccess(own, carried.access))
        return true;
    // The old file's own entries, and those the folder passes on unless the
    // old file refused them.
    SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION
        | (carried.access.isProtected ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION);
    return FileSystem.SetSecurityInfo(file, SE_FILE_OBJECT, what, nullptr, nullptr, carried.access.list, nullptr)
        == ERROR_SUCCESS;
}

// Makes sure the file takes the text's length before a byte of the old
// text is overwritten. A longer text: where the file system reserves room
// on request, it does; where it only grows the file sparse, writing the
// part beyond the old end first finds out whether it fits, and a part that
// did not fit is cut off again. A shorter text: the file must let itself
// be cut (a file another program maps does not), which its last byte,
// cut off and written back, shows while changing nothing where it fails.
bool MakeRoom(HANDLE file, const char* bytes, DWORD length)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size))
        return false;
    if (size.QuadPart > length) {
        LARGE_INTEGER last;
        last.QuadPart = size.QuadPart - 1;
        char byte = 0;
        DWORD read = 0;
        return SetFilePointerEx(file, last, nullptr, FILE_BEGIN)
            && FileSystem.ReadFile(file, &byte, 1, &read, nullptr) && read == 1
            && SetFilePointerEx(file, last, nullptr, FILE_BEGIN) && FileSystem.SetEndOfFile(file)
            && WriteAll(file, &byte, 1);
    }
    if (size.QuadPart == length)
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
    LARGE_INTEGER start = {};
    if (GetFileType(target) == FILE_TYPE_DISK
        && (!MakeRoom(target, bytes, length) || !SetFilePointerEx(target, start, nullptr, FILE_BEGIN))) {
        // Nothing of the old text has changed.
        ReportCannotWrite(window);
        return false;
    }
    if (!WriteWhole(target, bytes, length)) {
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

const DWORD InPlaceAccess = GENERIC_READ | GENERIC_WRITE;

// Through the handle the look at the file opened for the save, where it
// did.
bool SaveInPlace(HWND window, const char* path, const char* bytes, DWORD length, UniqueFile held = nullptr)
{
    UniqueFile target = held ? std::move(held) : OpenTarget(path, InPlaceAccess);
    if (!target) {
        ReportCannotOpen(window);
        return false;
    }
    return WriteInPlace(window, target.get(), bytes, length);
}

// Writes a file the save created itself and closes it. A file whose write
// failed is deleted through its handle before it is closed, so that it
// goes whoever opened it meanwhile, and nothing is left of a failed save.
bool WriteNewFile(HWND window, const char* path, const char* bytes, DWORD length)
{
    UniqueFile file = OpenFile(path, GENERIC_WRITE | DELETE, 0, CREATE_NEW);
    if (!file) {
        ReportCannotOpen(window);
        return false;
    }
    if (WriteNew(file.get(), bytes, length))
        return true;
    if (!DeleteThrough(file.get())) {
        file.reset();
        FileSystem.DeleteFileA(path);
    }
    ReportCannotWrite(window);
    return false;
}

// Why a rename refused with "access denied" (or, under Wine, "mapped"):
// another program holds or maps the file, or the user may write the file
// but not remove it. One who may remove it can open it for that.
bool HeldByAnother(const char* path)
{
    HANDLE file = FileSystem.CreateFileA(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() != ERROR_ACCESS_DENIED;
    CloseHandle(file);
    return true;
}

// The new file, written, flushed and given what the old one carries, takes
// its name in one rename. The target stays open, sharing nothing, until
// then, so no other program takes it meanwhile.
bool Replace(HWND window, const char* path, const TargetFacts& facts, UniqueFile held, const char* bytes,
             DWORD length)
{
    UniqueFile target = held ? std::move(held) : OpenTarget(path, SaveOverAccess);
    if (!target) {
        ReportCannotOpen(window);
        return false;
    }
    // What cannot be read cannot be carried over: the file keeps it where
    // it is.
    Carried carried;
    if (!ReadWhatItCarries(target.get(), facts, carried))
        return WriteInPlace(window, target.get(), bytes, length);
    char side[MAX_PATH];
    bool othersThere = false;
    UniqueFile file = CreateSideFile(path, side, othersThere);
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
    if (!WriteNew(file.get(), bytes, length)) {
        Discard(std::move(file), side);
        ReportCannotWrite(window);
        return false;
    }
    if (!CarryStreams(path, side) || !GiveWhatItCarries(file.get(), carried)) {
        Discard(std::move(file), side);
        return WriteInPlace(window, target.get(), bytes, length);
    }
    target.reset();
    bool renamed =
        Retried([&] { return FileSystem.MoveFileExA(side, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH); });
    DWORD error = GetLastError();
    // A rename may happen and still report failure (a reply lost on the
    // network): the name then holds our file.
    ULONGLONG index = 0;
    if (renamed || (FileIndexOf(file.get(), index) && IsFileAt(index, path))) {
        file.reset();
        if (othersThere)
            RemoveLeftovers(path);
        return true;
    }
    Discard(std::move(file), side);
    // One who may write the file but not remove it keeps it where it is.
    if ((error == ERROR_ACCESS_DENIED || error == ERROR_USER_MAPPED_FILE) && !HeldByAnother(path))
        return SaveInPlace(window, path, bytes, length);
    if (IsPassingHold(error, true))  // another program held the file
        ReportCannotOpen(window);
    else
        ReportCannotWrite(window);
    return false;
}

} // namespace

bool SaveSafely(HWND window, const char* documentPath, const char* bytes, DWORD length)
{
    char path[MAX_PATH];
    // A long name the code page cannot hold: the file is reached only by
    // the name it was given, so it is written where it is.
    if (!LongForm(documentPath, path))
        return SaveInPlace(window, documentPath, bytes, length);
    UniqueFile held;
    TargetFacts facts = LookAtTarget(path, held);
    SaveWay way = ChooseSaveWay(facts);
    if (way == SaveWay::FollowLink) {
        // The file the link leads to is saved there; the link stays.
        lstrcpyA(path, facts.elsewhere);
        facts = LookAtTarget(path, held);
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
        return SaveInPlace(window, path, bytes, length, std::move(held));
    case SaveWay::Replace:
    case SaveWay::FollowLink:
        break;
    }
    return Replace(window, path, facts, std::move(held), bytes, length);
}

// Saving without ever costing the old file: a new file is written whole and
// given what the old one carries, then takes the old one's name in a single
// rename, so that at every moment the name holds the old bytes or the new
// ones. Only files that a rename would harm, or that cannot be renamed over,
// are written in place, and then only once the file is sure to take the
// new text's length.
#include "access_list.h"
#include "code_page_names.h"
#include "disk_flush.h"
#include "file_identity.h"
#include "file_stamp.h"
#include "named_streams.h"
#include "retry.h"
#include "safe_save.h"
#include "save_way.h"
#include "side_files.h"
#include "transfer_support.h"

#include <utility>

namespace {

// What the old file carries that a new file would not inherit: its
// attributes, its creation time and who may do what with it.
struct Carried {
    DWORD attributes = 0;
    LARGE_INTEGER created = {};
    Access access;
    bool accessKept = true;  // the disk keeps access lists
};

// What the old file has that the new one must have too: without them it
// would show where it was hidden, or be indexed where it was not.
const DWORD OwnAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool ReadWhatItCarries(HANDLE target, const TargetFacts& facts, Carried& carried)
{
    // The archive bit tells backup programs that the file changed.
    carried.attributes = (facts.attributes & OwnAttributes) | FILE_ATTRIBUTE_ARCHIVE;
    carried.created = facts.created;
    // A disk that keeps no access list has none to carry; one the user may
    // not read is not one the new file may go without.
    carried.accessKept = ReadAccess(target, carried.access);
    const DWORD error = GetLastError();
    return carried.accessKept || (IsLastingRefusal(error) && error != ERROR_ACCESS_DENIED);
}

// Whether the new file has the attributes of the old one's own that it
// must have: where the disk refused them for good, it may have them all
// the same (none to give), or keep none at all.
bool HasOwnAttributes(const SideFile& side, const Carried& carried)
{
    FILE_BASIC_INFO now;
    const DWORD needed = carried.attributes & OwnAttributes;
    return needed == 0
        || (FileSystem.GetFileInformationByHandleEx(side.file.get(), FileBasicInfo, &now, sizeof now)
            && (now.FileAttributes & needed) == needed);
}

// Each step that fails is tried again for a while (a network that drops
// for a moment), but not one the disk refuses for good: what it cannot
// keep at all (the archive bit, a creation time, an access list) the old
// file had none of there. Only what the old file has and the new one
// would lack sends the save in place.
bool GiveWhatItCarries(const SideFile& side, const Carried& carried)
{
    FILE_BASIC_INFO basic = {};
    basic.CreationTime = carried.created;
    basic.FileAttributes = carried.attributes;
    if (!TriedUnlessRefused([&] {
            return FileSystem.SetFileInformationByHandle(side.file.get(), FileBasicInfo, &basic, sizeof basic);
        })
        && (!IsLastingRefusal(GetLastError()) || !HasOwnAttributes(side, carried)))
        return false;
    if (!carried.accessKept)
        return true;
    // A list is given only where the new file's own differs: giving one
    // rewrites it (under Wine, into the Linux file's mode, 644 into 775).
    // A file made where the access list may not be set cannot be given one.
    Access own;
    if (TriedUnlessRefused([&] { return ReadAccess(side.file.get(), own); }) && SameAccess(own, carried.access))
        return true;
    return side.mayGiveAccess && TriedUnlessRefused([&] { return GiveAccess(side.file.get(), carried.access); });
}

bool SeekTo(HANDLE file, LARGE_INTEGER position)
{
    return FileSystem.SetFilePointerEx(file, position, nullptr, FILE_BEGIN) != 0;
}

// Puts back the old file's last byte that the cut probe took, or its old
// end where a longer text's part went past it, trying for a while: a
// network that drops for a moment may take it on another try.
bool PutBackByte(HANDLE file, LARGE_INTEGER at, char byte)
{
    return Insisted([&] { return SeekTo(file, at) && WriteAll(file, &byte, 1); });
}

bool PutBackEnd(HANDLE file, LARGE_INTEGER end)
{
    return Insisted([&] { return SeekTo(file, end) && FileSystem.SetEndOfFile(file); });
}

// A shorter text: the file must let itself be cut (a file another program
// maps does not), which its last byte, cut off and written back, shows
// while changing nothing where it fails. A byte that does not go back at
// once is put back before the save says that it failed.
bool ProbeCut(HANDLE file, LARGE_INTEGER size)
{
    LARGE_INTEGER last;
    last.QuadPart = size.QuadPart - 1;
    char byte = 0;
    DWORD read = 0;
    if (!SeekTo(file, last) || !FileSystem.ReadFile(file, &byte, 1, &read, nullptr) || read != 1 || !SeekTo(file, last)
        || !FileSystem.SetEndOfFile(file))
        return false;
    if (WriteAll(file, &byte, 1))
        return true;
    PutBackByte(file, last, byte);
    return false;
}

// Makes sure the file takes the text's length before a byte of the old
// text is overwritten, and leaves its position at the start. A longer text:
// where the file system reserves room on request, it does; where it only
// grows the file sparse, writing the part beyond the old end first finds
// out whether it fits, and a part that did not fit is cut off again.
bool MakeRoom(HANDLE file, const char* bytes, DWORD length)
{
    LARGE_INTEGER size, start = {};
    if (!FileSystem.GetFileSizeEx(file, &size))
        return false;
    if (size.QuadPart > length)
        return ProbeCut(file, size) && SeekTo(file, start);
    if (size.QuadPart == length)
        return SeekTo(file, start);
    FILE_ALLOCATION_INFO room;
    room.AllocationSize.QuadPart = length;
    FileSystem.SetFileInformationByHandle(file, FileAllocationInfo, &room, sizeof room);
    if (SeekTo(file, size) && WriteAll(file, bytes + size.QuadPart, length - static_cast<DWORD>(size.QuadPart))
        && FileSystem.FlushFileBuffers(file) && SeekTo(file, start))
        return true;
    PutBackEnd(file, size);
    return false;
}

bool WriteInPlace(HWND window, HANDLE target, const char* bytes, DWORD length)
{
    // A file that cannot say whether it is a disk file or a device is not
    // written: only a disk file is made room in first.
    SetLastError(NO_ERROR);
    const DWORD type = FileSystem.GetFileType(target);
    const bool onDisk = type == FILE_TYPE_DISK;
    if ((type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) || (onDisk && !MakeRoom(target, bytes, length))) {
        // Nothing of the old text has changed.
        ReportCannotWrite(window);
        return false;
    }
    if (!WriteWhole(target, bytes, length, onDisk)) {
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

// The file the save writes over, held sharing nothing from here until the
// save ends: the one the look at it opened, or opened now, waiting for
// another program's hold of a moment. Empty where it cannot be had (told),
// or where the user keeps another program's change to it.
UniqueFile HoldTarget(HWND window, const wchar_t* documentName, const char* path, DWORD access, UniqueFile held,
                      bool onDisk)
{
    UniqueFile target = held ? std::move(held) : OpenTarget(path, access);
    if (!target) {
        ReportCannotOpen(window);
        return nullptr;
    }
    // A device (a printer port, NUL) keeps no version of the document.
    if (onDisk && !MayWriteOver(window, documentName, target.get()))
        return nullptr;
    return target;
}

const DWORD InPlaceAccess = GENERIC_READ | GENERIC_WRITE;

// Through the handle the look at the file opened for the save, where it
// did.
bool SaveInPlace(HWND window, const wchar_t* documentName, const char* path, const char* bytes, DWORD length,
                 bool onDisk, UniqueFile held = nullptr)
{
    UniqueFile target = HoldTarget(window, documentName, path, InPlaceAccess, std::move(held), onDisk);
    return target && WriteInPlace(window, target.get(), bytes, length);
}

SaveResult Done(bool saved)
{
    return saved ? SaveResult::Saved : SaveResult::Failed;
}

// Writes a file the save created itself, under its long name, and closes
// it. A file whose write failed is deleted through its handle before it is
// closed, so that it goes whoever opened it meanwhile, and nothing is left
// of a failed save; never by name, which may be another program's file by
// then. Only for a name no side file fits beside, even without the
// document's name: until its folder is flushed, a power cut may leave the
// name with none of the text.
SaveResult WriteNewFile(HWND window, const wchar_t* path, const char* bytes, DWORD length)
{
    UniqueFile file = OpenFile(path, GENERIC_WRITE | DELETE, 0, CREATE_NEW);
    if (!file) {
        ReportCannotOpen(window);
        return SaveResult::Failed;
    }
    if (WriteNew(file.get(), bytes, length)) {
        FlushFolderOf(path);
        return SaveResult::Saved;
    }
    DeleteThrough(file.get());
    ReportCannotWrite(window);
    return SaveResult::Failed;
}

// Writes the whole text into the side file and flushes it; where that
// fails (both copies do not fit), the side file goes, the user is told and
// the old file stays.
bool WriteSideFile(HWND window, SideFile& side, const char* bytes, DWORD length)
{
    if (WriteNew(side.file.get(), bytes, length))
        return true;
    Discard(side);
    ReportCannotWrite(window);
    return false;
}

// Whether the side file took the document's name: the rename answered so,
// or it happened and still reported failure (a reply lost on the network),
// which ids that tell the two files apart show, or else the name the
// handle has now. GetLastError tells why it did not.
bool TookName(HANDLE file, const SavePath& save, bool replace, bool idsTellApart)
{
    // Through the side file's handle, so the file that takes the name is
    // the one written, whatever another program did with its name; and to
    // the long name, which a file reached by its short one keeps: a rename
    // to the short name would give it that name alone.
    if (Retried([&] { return RenameThrough(file, save.full, replace); }))
        return true;
    const DWORD error = GetLastError();
    const bool took = (idsTellApart && WhatIsAt(save.reach, file) == Identity::Same) || IsNamedNow(file, save.full);
    SetLastError(error);
    return took;
}

// The side file has the document's name: the save is done once that name
// and the bytes under it last a power cut. Where the disk does not confirm
// it, the user is told, and the text stays unsaved.
SaveResult Settle(HWND window, SideFile& side, const SavePath& save)
{
    const bool lasting = FlushRenamed(side.file.get(), save.full);
    // Before the file is let go: held sharing nothing, the document's own
    // file cannot be taken for a leftover.
    if (side.metOthers)
        RemoveLeftovers(save);
    side.file.reset();
    if (lasting)
        return SaveResult::Saved;
    ReportCannotWrite(window);
    return SaveResult::Unconfirmed;
}

// A new file is written whole under a side name, flushed, and then takes
// its name in a rename that replaces nothing: the name holds nothing or
// the whole text at every moment, a power cut's too. A name the code page
// cannot hold gets a side file named by its own letters beside it, and is
// reached by its short name once it has it. A file another program made
// there meanwhile is that program's.
SaveResult CreateNew(HWND window, const SavePath& save, const char* bytes, DWORD length)
{
    SideFile side;
    if (!CreateSideFile(save, side)) {
        if (GetLastError() == ERROR_FILENAME_EXCED_RANGE)
            return WriteNewFile(window, save.full, bytes, length);
        ReportCannotOpen(window);
        return SaveResult::Failed;
    }
    if (!WriteSideFile(window, side, bytes, length))
        return SaveResult::Failed;
    if (TookName(side.file.get(), save, false, false))
        return Settle(window, side, save);
    const DWORD error = GetLastError();
    Discard(side);
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
        ReportCannotOpen(window);
    else
        ReportCannotWrite(window);
    return SaveResult::Failed;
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
// its name in one rename. The target stays held until then, so no other
// program changes it meanwhile.
SaveResult Replace(HWND window, const wchar_t* documentName, const SavePath& save, const TargetFacts& facts,
                   UniqueFile held, const char* bytes, DWORD length)
{
    const char* path = save.reach;
    UniqueFile target = HoldTarget(window, documentName, path, SaveOverAccess, std::move(held), true);
    if (!target)
        return SaveResult::Failed;
    // What cannot be read cannot be carried over: the file keeps it where
    // it is.
    Carried carried;
    if (!Insisted([&] { return ReadWhatItCarries(target.get(), facts, carried); }))
        return Done(WriteInPlace(window, target.get(), bytes, length));
    SideFile side;
    if (!CreateSideFile(save, side)) {
        // A folder that takes no new file, or no room for a longer name:
        // the file can only be saved where it is.
        DWORD error = GetLastError();
        if (error == ERROR_ACCESS_DENIED || error == ERROR_FILENAME_EXCED_RANGE)
            return Done(WriteInPlace(window, target.get(), bytes, length));
        ReportCannotWrite(window);
        return SaveResult::Failed;
    }
    if (!WriteSideFile(window, side, bytes, length))
        return SaveResult::Failed;
    // The streams can be reached only by the side file's name, which no
    // other program can take while the save holds the file sharing nothing.
    if (!Insisted([&] { return CarryStreams(save.full, side.name); }) || !GiveWhatItCarries(side, carried)) {
        Discard(side);
        return Done(WriteInPlace(window, target.get(), bytes, length));
    }
    // Under Wine a Linux program may rename the side file all the same, and
    // a rename through the handle still goes by the name the file was made
    // under: a file put there since would have the streams, and would take
    // the document's name. The old file stays where the side name leads
    // elsewhere.
    if (!StillLeadsTo(side.name, side.file.get())) {
        Discard(side);
        ReportCannotWrite(window);
        return SaveResult::Failed;
    }
    const bool idsTellApart = IndexesTellApart(target.get(), side.file.get());
    target.reset();
    if (TookName(side.file.get(), save, true, idsTellApart))
        return Settle(window, side, save);
    const DWORD error = GetLastError();
    Discard(side);
    // One who may write the file but not remove it keeps it where it is.
    if ((error == ERROR_ACCESS_DENIED || error == ERROR_USER_MAPPED_FILE) && !HeldByAnother(path))
        return Done(SaveInPlace(window, documentName, path, bytes, length, true));
    if (IsPassingHold(error, true))  // another program held the file
        ReportCannotOpen(window);
    else
        ReportCannotWrite(window);
    return SaveResult::Failed;
}

} // namespace

SaveResult SaveSafely(HWND window, const SavePath& document, const char* bytes, DWORD length)
{
    const wchar_t* documentName = document.full;
    // A file the code page can reach by no name: a new one is made beside
    // its long name; one that is there cannot be saved to.
    if (document.reach[0] == '\0') {
        if (document.missing)
            return CreateNew(window, document, bytes, length);
        ReportCannotOpen(window);
        return SaveResult::Failed;
    }
    SavePath path = document;
    UniqueFile held;
    TargetFacts facts = LookAtTarget(path, held);
    SaveWay way = ChooseSaveWay(facts);
    if (way == SaveWay::FollowLink) {
        // The file the link leads to is saved there; the link stays.
        wchar_t elsewhere[MAX_PATH];
        Widen(facts.elsewhere, elsewhere, MAX_PATH);
        SavePathOf(elsewhere, path);
        facts = LookAtTarget(path, held);
        way = ChooseSaveWay(facts);
        if (way == SaveWay::FollowLink)
            way = SaveWay::InPlace;
    }
    switch (way) {
    case SaveWay::Refuse:
        ReportCannotOpen(window);
        return SaveResult::Failed;
    case SaveWay::CreateNew:
        return CreateNew(window, path, bytes, length);
    case SaveWay::InPlace:
        return Done(SaveInPlace(window, documentName, path.reach, bytes, length, facts.onDisk, std::move(held)));
    case SaveWay::Replace:
    case SaveWay::FollowLink:
        break;
    }
    return Replace(window, documentName, path, facts, std::move(held), bytes, length);
}

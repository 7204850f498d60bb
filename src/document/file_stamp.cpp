// Which file a handle holds, and what the document's file was when the
// program last read or wrote it, so that a save never overwrites another
// program's change unasked.
#include "file_stamp.h"

#include "code_page_names.h"
#include "document.h"
#include "retry.h"

#include <cstring>

namespace {

const int FileInternalInformation = 6;

// An index that names no file in particular.
bool MeansNothing(ULONGLONG index)
{
    return index == 0 || index == ~0ULL;
}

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
    return FileIndexOf(file, index) && !MeansNothing(index);
}

// What the program knows of the file under the document's name (a stamp
// says nothing about the file at another name).
enum class Known { Nothing, NoFileOfOurs, File };
Known DocumentFileKnown;
FileStamp DocumentFile;
wchar_t DocumentFileName[MAX_PATH];

// A stamp that cannot be read at once may be read in a moment.
bool StampInsisted(HANDLE file, FileStamp& stamp)
{
    return Insisted([&] { return StampOf(file, stamp); });
}

// Asks again where another answer may come (a network that drops for a
// moment, another program's hold); false where none came, and
// GetLastError tells whether one can come at all.
template <typename Ask>
bool AskedAgain(Ask ask)
{
    return RetriedWhile(ask, [](DWORD error) { return !CannotBeHad(error); });
}

} // namespace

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

Place PlaceOf(HANDLE file, const char* path, const wchar_t* name, const wchar_t* full, WidePath& finalFile)
{
    if (!FinalPath(file, finalFile))
        return Place::Unknown;
    // Mostly the final path is the path itself: nothing more to ask.
    if (full && SameFileName(finalFile, full))
        return Place::AtItsPath;
    // Else the folder's final path tells a drive of another name for the
    // same folder (a mapped or substituted one) from a link.
    char folder[MAX_PATH];
    lstrcpynA(folder, path, static_cast<int>(FileNamePart(path) - path) + 1);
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
    if (!there)
        return Identity::Unknown;
    // A volume's serial of 0 is none known: Wine answers it for a file
    // whose name the handle no longer leads to (a renamed one).
    FileId ours, theirs;
    if (LongIdOf(file, ours) && LongIdOf(there.get(), theirs)) {
        bool sameVolume = ours.volume == theirs.volume || ours.volume == 0 || theirs.volume == 0;
        return sameVolume && std::memcmp(ours.id, theirs.id, sizeof ours.id) == 0 ? Identity::Same : Identity::Other;
    }
    // Where either has none (before Windows 8), both are told by their
    // indexes.
    ULONGLONG one = 0, other = 0;
    if (!UsableIndexOf(file, one) || !UsableIndexOf(there.get(), other))
        return Identity::Unknown;
    return one == other ? Identity::Same : Identity::Other;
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

bool SameStamp(const FileStamp& one, const FileStamp& other)
{
    return one.size == other.size && one.written == other.written
        && (one.index == other.index || MeansNothing(one.index) || MeansNothing(other.index));
}

bool StampOf(HANDLE file, FileStamp& stamp)
{
    FILE_STANDARD_INFO standard;
    FILE_BASIC_INFO basic;
    if (!FileSystem.GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard)
        || !FileSystem.GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)
        || !FileIndexOf(file, stamp.index))
        return false;
    stamp.size = standard.EndOfFile.QuadPart;
    stamp.written = basic.LastWriteTime.QuadPart;
    return true;
}

void RememberDocumentFile(const wchar_t* name, const FileStamp& stamp)
{
    DocumentFile = stamp;
    lstrcpynW(DocumentFileName, name, MAX_PATH);
    DocumentFileKnown = Known::File;
}

// Once every handle of the save is closed (a file system may set the time
// as the last one closes).
void RememberDocumentFileAt(const wchar_t* name)
{
    UniqueFile held = OpenToAskAbout(name);
    FileStamp stamp;
    if (held && StampInsisted(held.get(), stamp)) {
        RememberDocumentFile(name, stamp);
        return;
    }
    lstrcpynW(DocumentFileName, name, MAX_PATH);
    DocumentFileKnown = Known::NoFileOfOurs;
}

void RememberFailedSave(const wchar_t* name)
{
    if (DocumentFileKnown != Known::Nothing && SameFileName(name, DocumentFileName))
        return;
    lstrcpynW(DocumentFileName, name, MAX_PATH);
    DocumentFileKnown = Known::NoFileOfOurs;
}

void ForgetDocumentFile()
{
    DocumentFileKnown = Known::Nothing;
}

bool MayWriteOver(HWND window, const wchar_t* documentName, HANDLE held)
{
    if (DocumentFileKnown == Known::Nothing || !SameFileName(documentName, DocumentFileName))
        return true;
    // A stamp that cannot be read at all counts as a change.
    FileStamp now;
    const bool read = StampInsisted(held, now);
    if (read && DocumentFileKnown == Known::File && SameStamp(now, DocumentFile))
        return true;
    // The question is no wait: it shows the arrow; the save goes on with
    // the wait cursor.
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    if (!ConfirmReplaceChanged(window))
        return false;
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    if (read)
        RememberDocumentFile(documentName, now);
    return true;
}

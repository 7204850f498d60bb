// What the document's file was when the program last read or wrote it,
// so that a save never overwrites another program's change unasked.
#include "file_stamp.h"

#include "code_page_names.h"
#include "document.h"
#include "retry.h"

namespace {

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

// FNV-1a over 64 bits: enough to tell another program's text of the same
// length from ours, which nobody chooses to collide with.
const ULONGLONG HashStart = 14695981039346656037ULL;

ULONGLONG HashOn(ULONGLONG hash, const char* bytes, DWORD length)
{
    for (DWORD i = 0; i < length; ++i)
        hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ULL;
    return hash;
}

// What the held file holds now, read from its start; its position is put
// back at the start after.
bool ContentOf(HANDLE file, ULONGLONG& hash)
{
    const DWORD room = 64 * 1024;
    UniqueBuffer buffer = AllocateTransferBuffer(room);
    LARGE_INTEGER start = {};
    if (!buffer || !FileSystem.SetFilePointerEx(file, start, nullptr, FILE_BEGIN))
        return false;
    hash = HashStart;
    DWORD read = 0;
    do {
        if (!FileSystem.ReadFile(file, buffer.get(), room, &read, nullptr))
            return false;
        hash = HashOn(hash, buffer.get(), read);
    } while (read == room);
    return FileSystem.SetFilePointerEx(file, start, nullptr, FILE_BEGIN) != 0;
}

// Asked again, as the stamp is, where a read fails for a moment.
bool ContentInsisted(HANDLE file, ULONGLONG& hash)
{
    return Insisted([&] { return ContentOf(file, hash); });
}

// Keeps in the stamp what the held file holds now, where its time cannot
// tell a moment; a read that fails leaves it unknown.
void NoteHeldContent(HANDLE held, FileStamp& stamp)
{
    stamp.contentKnown = !TimeTellsMoments(stamp) && ContentInsisted(held, stamp.content);
}

// Where the time tells moments, the same stamp is the same file; else only
// the same bytes are (another program's text of the same length, written
// within the time's step, has the same stamp).
bool HoldsWhatItHeld(HANDLE held, FileStamp& now)
{
    if (TimeTellsMoments(now))
        return true;
    NoteHeldContent(held, now);
    return DocumentFile.contentKnown && now.contentKnown && now.content == DocumentFile.content;
}

} // namespace

bool TimeTellsMoments(const FileStamp& stamp)
{
    // By the system's own conversion, which keeps whole milliseconds (a
    // division of the 64-bit time would bring in the C runtime's).
    FILETIME time, back;
    time.dwLowDateTime = static_cast<DWORD>(stamp.written);
    time.dwHighDateTime = static_cast<DWORD>(static_cast<ULONGLONG>(stamp.written) >> 32);
    SYSTEMTIME parts;
    if (!FileTimeToSystemTime(&time, &parts) || !SystemTimeToFileTime(&parts, &back))
        return true;
    return back.dwLowDateTime != time.dwLowDateTime || back.dwHighDateTime != time.dwHighDateTime
        || parts.wMilliseconds % 10 != 0;
}

void NoteContent(FileStamp& stamp, const char* bytes, DWORD length)
{
    stamp.contentKnown = !TimeTellsMoments(stamp);
    if (stamp.contentKnown)
        stamp.content = HashOn(HashStart, bytes, length);
}

bool HoldsWhatTheStampSaw(HANDLE file, const FileStamp& stamp)
{
    ULONGLONG content = 0;
    return !stamp.contentKnown || (ContentInsisted(file, content) && content == stamp.content);
}

bool SameStamp(const FileStamp& one, const FileStamp& other)
{
    return one.size == other.size && one.written == other.written
        && (one.index == other.index || IndexMeansNothing(one.index) || IndexMeansNothing(other.index));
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
void RememberDocumentFileAt(const wchar_t* name, const char* bytes, DWORD length)
{
    UniqueFile held = OpenToAskAbout(name);
    FileStamp stamp;
    if (held && StampInsisted(held.get(), stamp)) {
        NoteContent(stamp, bytes, length);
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
    if (read && DocumentFileKnown == Known::File && SameStamp(now, DocumentFile) && HoldsWhatItHeld(held, now))
        return true;
    // The question is no wait: it shows the arrow; the save goes on with
    // the wait cursor.
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    if (!ConfirmReplaceChanged(window))
        return false;
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    // What the user agreed to replace, by what it holds too where the time
    // cannot tell it: a save that fails then does not ask about it again.
    if (read) {
        if (!now.contentKnown)
            NoteHeldContent(held, now);
        RememberDocumentFile(documentName, now);
    }
    return true;
}

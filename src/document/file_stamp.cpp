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

// Asks again where another answer may come (a network that drops for a
} // namespace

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

// What the document's file was when the program last read or wrote it, so
// that a save never overwrites another program's change unasked.
#include "file_stamp.h"

namespace {

// The file, and the path it was read from or written to: a stamp says
// nothing about the file at another path.
FileStamp DocumentFile;
char DocumentFilePath[MAX_PATH];
bool DocumentFileKnown;

} // namespace

bool StampOf(HANDLE file, FileStamp& stamp)
{
    FILE_STANDARD_INFO standard;
    FILE_BASIC_INFO basic;
    if (!GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard)
        || !GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)
        || !FileIndexOf(file, stamp.index))
        return false;
    stamp.size = standard.EndOfFile.QuadPart;
    stamp.written = basic.LastWriteTime.QuadPart;
    return true;
}

void RememberDocumentFile(const char* path, const FileStamp& stamp)
{
    DocumentFile = stamp;
    lstrcpynA(DocumentFilePath, path, MAX_PATH);
    DocumentFileKnown = true;
}

// After a save: of the file now under the name, once every handle of the
// save is closed (a file system may set the time as the last one closes).
void RememberDocumentFileAt(const char* path)
{
    UniqueFile file = OpenToAskAbout(path);
    FileStamp stamp;
    if (file && StampOf(file.get(), stamp))
        RememberDocumentFile(path, stamp);
    else
        ForgetDocumentFile();
}

void ForgetDocumentFile()
{
    DocumentFileKnown = false;
}

FileSince DocumentFileSince(const char* path)
{
    if (!DocumentFileKnown || lstrcmpiA(path, DocumentFilePath) != 0)
        return FileSince::Unknown;
    UniqueFile file = OpenToAskAbout(path);
    if (!file) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileSince::Gone : FileSince::Unknown;
    }
    FileStamp now;
    if (!StampOf(file.get(), now))
        return FileSince::Unknown;
    return now == DocumentFile ? FileSince::Unchanged : FileSince::Changed;
}

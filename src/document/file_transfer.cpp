// Moves a document between the editor and the file named by DocumentPath,
// byte for byte: no header, no terminator, no conversion of line ends.
#include "document.h"
#include "editor_text.h"
#include "transfer_support.h"

#include <utility>

int LoadDocument(HWND window, int editorId)
{
    WaitCursor busy;
    UniqueFile file = OpenFile(DocumentPath, GENERIC_READ, 0, OPEN_EXISTING);
    if (!file) {
        ReportCannotOpen(window);
        return 0;
    }

    // A low part of all ones is also the failure value; the error code tells.
    DWORD sizeHigh = 0;
    SetLastError(NO_ERROR);
    DWORD size = GetFileSize(file.get(), &sizeHigh);
    if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
        ReportCannotRead(window);
        return 0;
    }
    // The length and its NUL must fit the 32-bit count, or the buffer would be
    // smaller than the file and the text cut without a word.
    if (sizeHigh != 0 || size == MAXDWORD) {
        ReportNoMemory(window);
        return 0;
    }

    UniqueBuffer buffer = AllocateTransferBuffer(size + 1);
    if (!buffer) {
        ReportNoMemory(window);
        return 0;
    }
    // Fewer bytes than the file's size would be a cut text taken for the file.
    DWORD bytesRead = 0;
    FILETIME written = {};
    if (!FileSystem.ReadFile(file.get(), buffer.get(), size, &bytesRead, nullptr) || bytesRead != size
        || !GetFileTime(file.get(), nullptr, nullptr, &written)) {
        ReportCannotRead(window);
        return 0;
    }
    file.reset();

    // The editor shows the text up to the first NUL, if the file has one.
    buffer.get()[bytesRead] = '\0';
    bool untouched = false;
    if (!ShowInEditor(window, editorId, std::move(buffer), {size, written}, untouched)) {
        // What the editor holds now may be neither the old text nor the
        // file's: it belongs to no file, and must not be dropped unasked.
        if (!untouched) {
            DocumentPath[0] = '\0';
            DocumentModified = 1;
        }
        return 0;
    }
    return 1;
}

int StoreDocument(HWND window, int editorId)
{
    WaitCursor busy;
    // The text is taken before any file is touched: a failure here must leave
    // the old file as it was.
    UINT length = 0;
    UniqueBuffer buffer = TextToStore(window, editorId, length);
    if (!buffer)
        return 0;
    return SaveSafely(window, DocumentPath, buffer.get(), length) ? 1 : 0;
}

// Every existing file counts, readable or not, so that replacing one is
// always asked about.
int FileExists(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

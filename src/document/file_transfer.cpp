// Moves a document between the editor and the file named by DocumentPath,
// byte for byte: no header, no terminator, no conversion of line ends.
#include "document.h"

#include <memory>

namespace {

struct FileCloser {
    void operator()(HANDLE file) const { CloseHandle(file); }
};
// Holds an open file; empty (null) when the open failed.
using UniqueFile = std::unique_ptr<void, FileCloser>;

struct HeapReleaser {
    void operator()(char* block) const { HeapFree(GetProcessHeap(), 0, block); }
};
using UniqueBuffer = std::unique_ptr<char, HeapReleaser>;

// No sharing: no other program can change the file while we read or write it.
UniqueFile OpenFileForTransfer(const char* path, DWORD access, DWORD disposition)
{
    HANDLE file = CreateFileA(path, access, 0, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr);
    return UniqueFile(file == INVALID_HANDLE_VALUE ? nullptr : file);
}

UniqueBuffer AllocateTransferBuffer(DWORD size)
{
    return UniqueBuffer(static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, size)));
}

void Report(HWND window, const char* text, const char* caption)
{
    MessageBoxA(window, text, caption, MB_OK);
}

} // namespace

int LoadDocument(HWND window, int editorId)
{
    UniqueFile file = OpenFileForTransfer(DocumentPath, GENERIC_READ, OPEN_EXISTING);
    if (!file) {
        Report(window, "Unable to open file", "Scrivet");
        return 0;
    }

    // A low part of all ones is also the failure value; the error code tells.
    DWORD sizeHigh = 0;
    SetLastError(NO_ERROR);
    DWORD size = GetFileSize(file.get(), &sizeHigh);
    if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
        Report(window, "Error reading file", nullptr);
        return 0;
    }
    // The length and its NUL must fit the 32-bit count, or the buffer would be
    // smaller than the file and the text cut without a word.
    if (sizeHigh != 0 || size == MAXDWORD) {
        Report(window, "Insufficient memory", "Error");
        return 0;
    }

    UniqueBuffer buffer = AllocateTransferBuffer(size + 1);
    if (!buffer) {
        Report(window, "Insufficient memory", "Error");
        return 0;
    }
    DWORD bytesRead = 0;
    if (!ReadFile(file.get(), buffer.get(), size, &bytesRead, nullptr)) {
        Report(window, "Error reading file", nullptr);
        return 0;
    }
    file.reset();

    // The editor shows the text up to the first NUL, if the file has one.
    buffer.get()[bytesRead] = '\0';
    SetDlgItemTextA(window, editorId, buffer.get());
    return 1;
}

int StoreDocument(HWND window, int editorId)
{
    // The text is taken before the file is opened, because opening empties it:
    // a failure here must leave the old file as it was.
    DWORD length = GetWindowTextLengthA(GetDlgItem(window, editorId));
    UniqueBuffer buffer = AllocateTransferBuffer(length + 1);
    if (!buffer) {
        Report(window, "Insufficient memory", "Error");
        return 0;
    }
    // Write what was copied: the length is only an upper bound of it.
    length = GetDlgItemTextA(window, editorId, buffer.get(), length + 1);

    UniqueFile file = OpenFileForTransfer(DocumentPath, GENERIC_WRITE, CREATE_ALWAYS);
    if (!file) {
        Report(window, "Unable to open file", "Scrivet");
        return 0;
    }
    DWORD bytesWritten = 0;
    // Flushed before we report success, so a save survives a power cut.
    if (!WriteFile(file.get(), buffer.get(), length, &bytesWritten, nullptr)
        || bytesWritten != length || !FlushFileBuffers(file.get())) {
        Report(window, "Error writing file", nullptr);
        return 0;
    }
    return 1;
}

int FileExists(const char* path)
{
    return OpenFileForTransfer(path, GENERIC_READ, OPEN_EXISTING) != nullptr;
}

// What the load and the store share: owned file handles and transfer
// buffers, the user's failure messages, and a write that finishes its job.
#pragma once

#include "file_calls.h"

#include <windows.h>

#include <memory>

struct FileCloser {
    void operator()(HANDLE file) const { CloseHandle(file); }
};
// Holds an open file; empty (null) when the open failed.
using UniqueFile = std::unique_ptr<void, FileCloser>;

struct HeapReleaser {
    void operator()(char* block) const { HeapFree(GetProcessHeap(), 0, block); }
};
using UniqueBuffer = std::unique_ptr<char, HeapReleaser>;

UniqueFile OpenFile(const char* path, DWORD access, DWORD sharing, DWORD disposition, DWORD flags = 0);
// The same by a name the code page may not hold.
UniqueFile OpenFile(const wchar_t* path, DWORD access, DWORD sharing, DWORD disposition, DWORD flags = 0);
UniqueBuffer AllocateTransferBuffer(DWORD size);

// The transfer's messages and questions, owned by the window, with the
// arrow cursor; the failures have an OK button and no icon. Answers the
// button pressed.
int Report(HWND window, const char* text, const char* caption, UINT style = MB_OK);
inline void ReportCannotOpen(HWND window) { Report(window, "Unable to open file", "Scrivet"); }
inline void ReportCannotRead(HWND window) { Report(window, "Error reading file", nullptr); }
inline void ReportCannotWrite(HWND window) { Report(window, "Error writing file", nullptr); }
inline void ReportNoMemory(HWND window) { Report(window, "Insufficient memory", "Error"); }

// The wait cursor while a transfer runs; the cursor it replaced comes back
// when the transfer ends, on every path.
struct WaitCursor {
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    HCURSOR previous;
};

// Writes every byte at the file's position; false on any failure.
bool WriteAll(HANDLE file, const char* bytes, DWORD length);
// Writes every byte from the file's position (its start), ends a disk file
// after them and flushes them to the disk; false on any failure.
bool WriteWhole(HANDLE file, const char* bytes, DWORD length, bool onDisk);
// The same for a file the save created itself, which has no old end to
// cut.
bool WriteNew(HANDLE file, const char* bytes, DWORD length);

// The file name at the end of a path.
const char* FileNamePart(const char* path);
const wchar_t* FileNamePart(const wchar_t* path);

// Opens a file or folder only to ask about it (access 0), whoever else
// has it open; empty when it cannot be opened.
UniqueFile OpenToAskAbout(const char* path, DWORD flags = 0);
UniqueFile OpenToAskAbout(const wchar_t* path, DWORD flags = 0);

// A stand-in for the few Win32 calls the file transfer makes, over POSIX
// files, so that the transfer code can run natively under callgrind and its
// instructions be counted without Wine. The "editor" is a string in memory.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using DWORD = std::uint32_t;
using BOOL = int;
using UINT = unsigned;
using HANDLE = void*;
using HWND = struct NativeWindow*;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

#define MAX_PATH 260
#define TRUE 1
#define FALSE 0
#define EN_CHANGE 0x0300
#define MB_OK 0
#define NO_ERROR 0
#define MAXDWORD 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(-1))
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define OPEN_EXISTING 3
#define CREATE_ALWAYS 2
#define FILE_ATTRIBUTE_NORMAL 0x80
#define FILE_FLAG_RANDOM_ACCESS 0x10000000

// The editor's text, as the edit control would hold it.
inline std::string NativeEditorText;
inline DWORD NativeLastError;

inline HANDLE CreateFileA(const char* path, DWORD access, DWORD, void*, DWORD disposition, DWORD, HANDLE)
{
    int flags = access == GENERIC_WRITE ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY;
    int fd = open(path, flags | (disposition == CREATE_ALWAYS ? O_CREAT : 0), 0644);
    return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd + 1));
}
inline int Fd(HANDLE file) { return static_cast<int>(reinterpret_cast<std::intptr_t>(file)) - 1; }
inline BOOL CloseHandle(HANDLE file) { return close(Fd(file)) == 0; }
inline DWORD GetFileSize(HANDLE file, DWORD* high)
{
    struct stat info;
    fstat(Fd(file), &info);
    *high = static_cast<DWORD>(static_cast<std::uint64_t>(info.st_size) >> 32);
    return static_cast<DWORD>(info.st_size);
}
inline BOOL ReadFile(HANDLE file, void* buffer, DWORD size, DWORD* done, void*)
{
    DWORD total = 0;
    while (total < size) {
        ssize_t got = read(Fd(file), static_cast<char*>(buffer) + total, size - total);
        if (got <= 0)
            break;
        total += static_cast<DWORD>(got);
    }
    *done = total;
    return TRUE;
}
inline BOOL WriteFile(HANDLE file, const void* buffer, DWORD size, DWORD* done, void*)
{
    ssize_t put = write(Fd(file), buffer, size);
    *done = put < 0 ? 0 : static_cast<DWORD>(put);
    return put >= 0;
}
inline BOOL FlushFileBuffers(HANDLE file) { return fsync(Fd(file)) == 0; }
inline void SetLastError(DWORD error) { NativeLastError = error; }
inline DWORD GetLastError() { return NativeLastError; }
inline HANDLE GetProcessHeap() { return nullptr; }
inline void* HeapAlloc(HANDLE, DWORD, std::size_t size) { return std::malloc(size); }
inline BOOL HeapFree(HANDLE, DWORD, void* block) { std::free(block); return TRUE; }
inline int MessageBoxA(HWND, const char*, const char*, UINT) { return 1; }
inline HWND GetDlgItem(HWND window, int) { return window; }
inline int GetWindowTextLengthA(HWND) { return static_cast<int>(NativeEditorText.size()); }
inline UINT GetDlgItemTextA(HWND, int, char* buffer, int size)
{
    std::size_t copied = std::min<std::size_t>(NativeEditorText.size(), size - 1);
    std::memcpy(buffer, NativeEditorText.data(), copied);
    buffer[copied] = '\0';
    return static_cast<UINT>(copied);
}
inline BOOL SetDlgItemTextA(HWND, int, const char* text)
{
    NativeEditorText = text;
    return TRUE;
}

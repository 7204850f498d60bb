// The pieces the load and the store share.
#include "transfer_support.h"

UniqueFile OpenFile(const char* path, DWORD access, DWORD sharing, DWORD disposition, DWORD flags)
{
    HANDLE file = FileSystem.CreateFileA(path, access, sharing, nullptr, disposition,
                                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS | flags, nullptr);
    return UniqueFile(file == INVALID_HANDLE_VALUE ? nullptr : file);
}

UniqueFile OpenFile(const wchar_t* path, DWORD access, DWORD sharing, DWORD disposition, DWORD flags)
{
    HANDLE file = FileSystem.CreateFileW(path, access, sharing, nullptr, disposition,
                                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS | flags, nullptr);
    return UniqueFile(file == INVALID_HANDLE_VALUE ? nullptr : file);
}

UniqueBuffer AllocateTransferBuffer(DWORD size)
{
    return UniqueBuffer(static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, size)));
}

int Report(HWND window, const char* text, const char* caption, UINT style)
{
    // The box is no wait: it shows the arrow, as every message box does.
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    return MessageBoxA(window, text, caption, style);
}

// Loaded once: each load of a system cursor asks the system again.
HCURSOR TheWaitCursor()
{
    static HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    return wait;
}

WaitCursor::WaitCursor() : previous(SetCursor(TheWaitCursor())) {}

WaitCursor::~WaitCursor()
{
    SetCursor(previous);
}

bool WriteAll(HANDLE file, const char* bytes, DWORD length)
{
    // A write may take fewer bytes than asked and still succeed (a disk that
    // fills up); only the next one fails. So write until all are taken.
    for (DWORD done = 0; done < length;) {
        DWORD written = 0;
        if (!FileSystem.WriteFile(file, bytes + done, length - done, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

bool WriteWhole(HANDLE file, const char* bytes, DWORD length, bool onDisk)
{
    if (!WriteAll(file, bytes, length))
        return false;
    // An old longer file ends after the new bytes; a device has no end to set.
    if (onDisk && !FileSystem.SetEndOfFile(file))
        return false;
    // Flushed before the save counts, so it survives a power cut.
    return FileSystem.FlushFileBuffers(file) != 0;
}

bool WriteNew(HANDLE file, const char* bytes, DWORD length)
{
    return WriteAll(file, bytes, length) && FileSystem.FlushFileBuffers(file) != 0;
}

const char* FileNamePart(const char* path)
{
    const char* name = path;
    for (const char* c = path; *c; c = CharNextA(c)) {
        if (*c == '\\' || *c == '/')
            name = c + 1;
    }
    return name;
}

const wchar_t* FileNamePart(const wchar_t* path)
{
    const wchar_t* name = path;
    for (const wchar_t* c = path; *c; ++c) {
        if (*c == L'\\' || *c == L'/')
            name = c + 1;
    }
    return name;
}

UniqueFile OpenToAskAbout(const char* path, DWORD flags)
{
    HANDLE file = FileSystem.CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, flags, nullptr);
    return UniqueFile(file == INVALID_HANDLE_VALUE ? nullptr : file);
}

UniqueFile OpenToAskAbout(const wchar_t* path, DWORD flags)
{
    HANDLE file = FileSystem.CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, flags, nullptr);
    return UniqueFile(file == INVALID_HANDLE_VALUE ? nullptr : file);
}

// The pieces the load and the store share.
#include "transfer_support.h"

UniqueFile OpenFile(const char* path, DWORD access, DWORD sharing, DWORD disposition)
{
    HANDLE file = FileSystem.CreateFileA(path, access, sharing, nullptr, disposition,
                                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr);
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

WaitCursor::WaitCursor() : previous(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}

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

bool WriteWhole(HANDLE file, const char* bytes, DWORD length)
{
    if (!WriteAll(file, bytes, length))
        return false;
    // An old longer file ends after the new bytes; a device has no end to set.
    if (GetFileType(file) == FILE_TYPE_DISK && !FileSystem.SetEndOfFile(file))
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

UniqueFile OpenToAskAbout(const char* path, DWORD flags)
{
    HANDLE file = FileSystem.CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, flags, nullptr);
    return UniqueFile(file == INVALID_HANDLE_VALUE ? nullptr : file);
}

namespace {

// The system's own query of a file's index. The Win32 calls that give the
// index give the volume's serial number with it, which Wine learns anew
// each time from the disk (0.4 ms a call here, most of what a small save
// would cost beside its writing).
using QueryFile = LONG(WINAPI*)(HANDLE, void*, void*, ULONG, int);
const int FileInternalInformation = 6;

QueryFile IndexQuery()
{
    static QueryFile query;
    static bool looked;
    if (!looked) {
        HMODULE ntdll = GetModuleHandleA("ntdll.dll");
        query = ntdll ? reinterpret_cast<QueryFile>(
                            reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "NtQueryInformationFile")))
                      : nullptr;
        looked = true;
    }
    return query;
}

} // namespace

bool FileIndexOf(HANDLE file, ULONGLONG& index)
{
    if (QueryFile query = IndexQuery()) {
        struct {
            void* status;
            ULONG_PTR information;
        } result;
        LARGE_INTEGER internal;
        if (query(file, &result, &internal, sizeof internal, FileInternalInformation) == 0) {
            index = static_cast<ULONGLONG>(internal.QuadPart);
            return true;
        }
    }
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(file, &information))
        return false;
    index = (static_cast<ULONGLONG>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return true;
}

bool IsFileAt(ULONGLONG index, const char* path)
{
    UniqueFile there = OpenToAskAbout(path);
    ULONGLONG theirs = 0;
    return there && FileIndexOf(there.get(), theirs) && theirs == index;
}

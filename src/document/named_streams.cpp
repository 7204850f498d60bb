// The streams a file may have beside its main one (on Windows, every
// downloaded file's mark of origin), carried from the old file to the new
// one a save makes.
#include "named_streams.h"

#include "code_page_names.h"
#include "transfer_support.h"

namespace {

UniqueFile OpenStream(const wchar_t* file, const wchar_t* stream, DWORD access, DWORD disposition)
{
    wchar_t name[2 * MAX_PATH];
    if (lstrlenW(file) + lstrlenW(stream) >= 2 * MAX_PATH)
        return nullptr;
    lstrcpyW(name, file);
    lstrcatW(name, stream);
    HANDLE handle = FileSystem.CreateFileW(name, access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                                           nullptr);
    return UniqueFile(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

bool CopyStream(const wchar_t* from, const wchar_t* to, const wchar_t* stream)
{
    UniqueFile source = OpenStream(from, stream, GENERIC_READ, OPEN_EXISTING);
    UniqueFile copy = OpenStream(to, stream, GENERIC_WRITE, CREATE_ALWAYS);
    if (!source || !copy)
        return false;
    char piece[4096];
    for (;;) {
        DWORD read = 0;
        if (!FileSystem.ReadFile(source.get(), piece, sizeof piece, &read, nullptr))
            return false;
        if (read == 0)
            return true;
        if (!WriteAll(copy.get(), piece, read))
            return false;
    }
}

} // namespace

// A file system that keeps no streams answers that it cannot list them:
// there is nothing to carry.
bool CarryStreams(const wchar_t* from, const char* to)
{
    wchar_t wideTo[MAX_PATH];
    if (!Widen(to, wideTo, MAX_PATH))
        return false;
    WIN32_FIND_STREAM_DATA stream;
    HANDLE search = FileSystem.FindFirstStreamW(from, FindStreamInfoStandard, &stream, 0);
    if (search == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        return error == ERROR_HANDLE_EOF || error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED
            || error == ERROR_INVALID_FUNCTION || error == ERROR_CALL_NOT_IMPLEMENTED;
    }
    bool copied = true;
    do {
        if (!SameFileName(stream.cStreamName, L"::$DATA"))
            copied = CopyStream(from, wideTo, stream.cStreamName);
    } while (copied && FileSystem.FindNextStreamW(search, &stream));
    if (copied && GetLastError() != ERROR_HANDLE_EOF)
        copied = false;
    FindClose(search);
    return copied;
}

// What the tests' stand-ins for the file calls share.
#pragma once

#include <windows.h>

#include <string>

// The save gives its new file the document's name through the file's own
// handle: SetFileInformationByHandle with FileRenameInfo. A stand-in for
// that call reads the name given here.
inline bool IsRename(FILE_INFO_BY_HANDLE_CLASS kind)
{
    return kind == FileRenameInfo;
}

inline std::wstring RenameTarget(const void* information)
{
    const auto* rename = static_cast<const FILE_RENAME_INFO*>(information);
    return std::wstring(rename->FileName, rename->FileNameLength / sizeof(wchar_t));
}

// A write on a disk that is full: nothing written.
inline BOOL WINAPI DiskFull(HANDLE, LPCVOID, DWORD, LPDWORD written, LPOVERLAPPED)
{
    *written = 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

// The save gives its new file the document's name through the file's own
// handle: SetFileInformationByHandle with FileRenameInfo. A stand-in for
// that call reads the name given here.
#pragma once

#include <windows.h>

#include <string>

inline bool IsRename(FILE_INFO_BY_HANDLE_CLASS kind)
{
    return kind == FileRenameInfo;
}

inline std::wstring RenameTarget(const void* information)
{
    const auto* rename = static_cast<const FILE_RENAME_INFO*>(information);
    return std::wstring(rename->FileName, rename->FileNameLength / sizeof(wchar_t));
}

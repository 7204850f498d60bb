// The file calls of the document code, reached through one table so that a
// test can stand in for one of them: a disk that takes a few bytes a call,
// a write that fails part way, a rename another program holds up for a
// moment, a name the system hands back that the code page cannot hold. The
// program fills the table with the platform's own calls and never changes
// it.
#pragma once

#include <windows.h>
#include <aclapi.h>

struct FileCalls {
    decltype(&::CreateFileA) CreateFileA;
    decltype(&::ReadFile) ReadFile;
    decltype(&::WriteFile) WriteFile;
    decltype(&::SetEndOfFile) SetEndOfFile;
    decltype(&::FlushFileBuffers) FlushFileBuffers;
    decltype(&::SetFileInformationByHandle) SetFileInformationByHandle;
    decltype(&::MoveFileExA) MoveFileExA;
    decltype(&::DeleteFileA) DeleteFileA;
    // Who may use the file: the platform here keeps no access list of a
    // file's own, so only a stand-in can show that one is carried over.
    decltype(&::GetKernelObjectSecurity) GetKernelObjectSecurity;
    decltype(&::SetSecurityInfo) SetSecurityInfo;
    // The names the system hands back, in their wide form.
    decltype(&::GetFinalPathNameByHandleW) GetFinalPathNameByHandleW;
    decltype(&::GetLongPathNameW) GetLongPathNameW;
    // The streams beside a file's main one (a downloaded file's mark of
    // origin): the platform here keeps none, so only stand-ins show them.
    decltype(&::FindFirstStreamW) FindFirstStreamW;
    decltype(&::FindNextStreamW) FindNextStreamW;
    decltype(&::CreateFileW) CreateFileW;
};

extern FileCalls FileSystem;

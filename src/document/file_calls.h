// The file calls of the document code, reached through one table so that a
// test can stand in for any of them: a disk that takes a few bytes a call,
// a write that fails part way, a rename another program holds up for a
// moment, a name the system hands back that the code page cannot hold, a
// file system whose file ids mean nothing. Every call a load or a save
// makes of the file system goes through it. The program fills the table
// with the platform's own calls and never changes it.
#pragma once

#include <windows.h>
#include <aclapi.h>

// The system's own query of what it knows about an open file
// (NtQueryInformationFile): the only call that gives a file's index
// without the volume's serial number. Answers 0 on success.
using QueryFileCall = LONG(WINAPI*)(HANDLE file, void* status, void* information, ULONG length, int kind);

struct FileCalls {
    decltype(&::CreateFileA) CreateFileA;
    decltype(&::ReadFile) ReadFile;
    decltype(&::WriteFile) WriteFile;
    decltype(&::SetEndOfFile) SetEndOfFile;
    decltype(&::FlushFileBuffers) FlushFileBuffers;
    // Also the rename of the new file, through its handle, to the file's
    // long name, and the deletion of a file the save made.
    decltype(&::SetFileInformationByHandle) SetFileInformationByHandle;
    // Who may use the file: the platform here keeps no access list of a
    // file's own, so only a stand-in can show that one is carried over.
    decltype(&::GetKernelObjectSecurity) GetKernelObjectSecurity;
    decltype(&::SetSecurityInfo) SetSecurityInfo;
    // The names the system hands back, in their wide form.
    decltype(&::GetFinalPathNameByHandleW) GetFinalPathNameByHandleW;
    decltype(&::GetLongPathNameW) GetLongPathNameW;
    decltype(&::GetShortPathNameW) GetShortPathNameW;
    // The streams beside a file's main one (a downloaded file's mark of
    // origin): the platform here keeps none, so only stand-ins show them.
    decltype(&::FindFirstStreamW) FindFirstStreamW;
    decltype(&::FindNextStreamW) FindNextStreamW;
    // The streams, and a new file under a long name the code page cannot
    // hold.
    decltype(&::CreateFileW) CreateFileW;
    // What the save and the load ask about files and folders.
    decltype(&::GetFileAttributesA) GetFileAttributesA;
    decltype(&::GetFileAttributesW) GetFileAttributesW;
    decltype(&::FindFirstFileA) FindFirstFileA;
    decltype(&::FindNextFileA) FindNextFileA;
    // The clean-up's look for what earlier saves left, by the names' own
    // letters.
    decltype(&::FindFirstFileW) FindFirstFileW;
    decltype(&::FindNextFileW) FindNextFileW;
    decltype(&::GetFileInformationByHandleEx) GetFileInformationByHandleEx;
    decltype(&::GetFileInformationByHandle) GetFileInformationByHandle;
    decltype(&::GetFileSizeEx) GetFileSizeEx;
    decltype(&::SetFilePointerEx) SetFilePointerEx;
    decltype(&::GetFileType) GetFileType;
    QueryFileCall QueryFile;
    // The pause before a step is tried again: the clock a test of a long
    // run of such pauses stands in for.
    decltype(&::Sleep) Sleep;
};

extern FileCalls FileSystem;

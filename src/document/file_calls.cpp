// The platform's own file calls, as the document code reaches them.
#include "file_calls.h"

FileCalls FileSystem = {
    ::CreateFileA, ::ReadFile, ::WriteFile, ::SetEndOfFile, ::FlushFileBuffers, ::SetFileInformationByHandle,
    ::MoveFileExA, ::DeleteFileA, ::GetKernelObjectSecurity, ::SetSecurityInfo, ::GetFinalPathNameByHandleW,
    ::GetLongPathNameW, ::FindFirstStreamW, ::FindNextStreamW, ::CreateFileW,
};

// The platform's own file calls, as the document code reaches them.
#include "file_calls.h"

namespace {

// ntdll's query, found when first asked for (Win32 declares no import of
// it); fails as "not implemented" where the system has none.
LONG WINAPI QueryThroughNtdll(HANDLE file, void* status, void* information, ULONG length, int kind)
{
    static QueryFileCall query;
    static bool looked;
    if (!looked) {
        HMODULE ntdll = GetModuleHandleA("ntdll.dll");
        // Through the generic function type, which converts to any other.
        query = ntdll ? reinterpret_cast<QueryFileCall>(
                            reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "NtQueryInformationFile")))
                      : nullptr;
        looked = true;
    }
    const LONG notImplemented = static_cast<LONG>(0xC0000002);
    return query ? query(file, status, information, length, kind) : notImplemented;
}

} // namespace

FileCalls FileSystem = {
    ::CreateFileA,
    ::ReadFile,
    ::WriteFile,
    ::SetEndOfFile,
    ::FlushFileBuffers,
    ::SetFileInformationByHandle,
    ::GetKernelObjectSecurity,
    ::SetSecurityInfo,
    ::GetFinalPathNameByHandleW,
    ::GetLongPathNameW,
    ::GetShortPathNameW,
    ::FindFirstStreamW,
    ::FindNextStreamW,
    ::CreateFileW,
    ::GetFileAttributesA,
    ::GetFileAttributesW,
    ::FindFirstFileA,
    ::FindNextFileA,
    ::FindFirstFileW,
    ::FindNextFileW,
    ::GetFileInformationByHandleEx,
    ::GetFileInformationByHandle,
    ::GetFileSizeEx,
    ::SetFilePointerEx,
    ::GetFileType,
    QueryThroughNtdll,
    ::Sleep,
};

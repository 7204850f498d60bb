// A stand-in for the few Win32 calls the file transfer makes, over POSIX
// files, so that the transfer code can run natively under callgrind and its
// instructions be counted without Wine. The "editor" is a string in memory.
#pragma once

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

// Counts the terminating NUL, as Windows does, which leaves 259 characters for the path itself.
#define MAX_PATH 260
using DWORD = std::uint32_t;
using ULONG = std::uint32_t;
using LONGLONG = long long;
using ULONGLONG = unsigned long long;
using ULONG_PTR = std::uintptr_t;
using HMODULE = void*;
using LPCWSTR = const wchar_t*;
using LPWSTR = wchar_t*;
using BOOL = int;
using UINT = unsigned;
using HANDLE = void*;
using HWND = struct NativeWindow*;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LONG = long;
using HCURSOR = struct NativeCursor*;
using WORD = std::uint16_t;
using BYTE = unsigned char;
using WCHAR = wchar_t;
// No function here hands out a list: GetSecurityDescriptorDacl gives a null PACL and GetAce always
// fails. The type only has to let the transfer code compile.
struct ACL {
    WORD AceCount;
};
using PACL = ACL*;
using PSID = void*;
using PSECURITY_DESCRIPTOR = void*;
using SECURITY_INFORMATION = DWORD;
using SECURITY_DESCRIPTOR_CONTROL = WORD;
enum SE_OBJECT_TYPE { SE_FILE_OBJECT = 1 };
// The values are written out because they are out of order here. Of these kinds,
// SetFileInformationByHandle acts only on FileRenameInfo, and GetFileInformationByHandleEx answers
// only FileBasicInfo and FileStandardInfo.
enum FILE_INFO_BY_HANDLE_CLASS {
    FileBasicInfo = 0,
    FileStandardInfo = 1,
    FileNameInfo = 2,
    FileRenameInfo = 3,
    FileStreamInfo = 7,
    FileAllocationInfo = 5,
    FileDispositionInfo = 4,
    FileAttributeTagInfo = 9,
    FileIdInfo = 18
};
enum STREAM_INFO_LEVELS { FindStreamInfoStandard = 0 };

struct CPINFO {
    UINT MaxCharSize;
};
// Here a time is whole seconds since 1970 in the low half with zero in the high half, not Windows'
// 100-nanosecond count. Such times can be compared with one another but not turned into dates the
// Windows way.
struct FILETIME {
    DWORD dwLowDateTime, dwHighDateTime;
};
// The two index halves together carry the inode number, which tells whether two open handles on
// one file system are the same file.
struct BY_HANDLE_FILE_INFORMATION {
    DWORD nNumberOfLinks, nFileIndexHigh, nFileIndexLow;
};
// The functions here read and write QuadPart alone.
union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    };
    long long QuadPart;
};
struct FILE_BASIC_INFO {
    LARGE_INTEGER CreationTime, LastAccessTime, LastWriteTime, ChangeTime;
    DWORD FileAttributes;
};
struct FILE_STANDARD_INFO {
    LARGE_INTEGER AllocationSize, EndOfFile;
    DWORD NumberOfLinks;
    BOOL DeletePending, Directory;
};
// FileName is the start of a tail that runs past the struct, so a caller must allocate room for
// the whole name. WCHAR is the native wchar_t, four bytes on Linux, so byte lengths have to be
// worked out with sizeof(WCHAR).
struct FILE_NAME_INFO {
    DWORD FileNameLength;
    WCHAR FileName[1];
};
struct WIN32_FIND_STREAM_DATA {
    LARGE_INTEGER StreamSize;
    WCHAR cStreamName[MAX_PATH + 36];
};
// SetFileInformationByHandle accepts this and reports success, but reserves no space.
struct FILE_ALLOCATION_INFO {
    LARGE_INTEGER AllocationSize;
};
// Accepted in the same way: setting DeleteFile removes nothing here, whereas DeleteFileA does
// unlink the file.
struct FILE_DISPOSITION_INFO {
    BOOL DeleteFile;
};
// Only FileName is read, and up to its NUL rather than for FileNameLength, so the name must be
// terminated.
struct FILE_RENAME_INFO {
    unsigned char ReplaceIfExists;
    HANDLE RootDirectory;
    DWORD FileNameLength;
    WCHAR FileName[1];
};
struct FILE_ATTRIBUTE_TAG_INFO {
    DWORD FileAttributes, ReparseTag;
};
struct FILE_ID_128 {
    BYTE Identifier[16];
};
struct FILE_ID_INFO {
    unsigned long long VolumeSerialNumber;
    FILE_ID_128 FileId;
};
struct FILE_STREAM_INFO {
    DWORD NextEntryOffset;
};
struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    DWORD dwReserved0;
    char cFileName[260];
};

// The numbers below are the ones Windows uses, but within the harness they only have to agree with
// one another. Many are accepted and then ignored, such as the sharing modes and file flags passed
// to CreateFileA.
#define TRUE 1
#define FALSE 0
#define EN_CHANGE 0x0300
#define MB_OK 0
#define NO_ERROR 0
#define MAXDWORD 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu
// CreateFileA returns a descriptor plus one, so a real handle is at least 1 and can equal neither
// this value nor null.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(-1))
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define OPEN_EXISTING 3
#define CREATE_ALWAYS 2
#define CREATE_NEW 1
#define FILE_SHARE_READ 1
#define FILE_SHARE_WRITE 2
#define FILE_SHARE_DELETE 4
#define FILE_ATTRIBUTE_READONLY 0x1
#define FILE_ATTRIBUTE_DIRECTORY 0x10
#define FILE_ATTRIBUTE_ARCHIVE 0x20
#define FILE_ATTRIBUTE_NORMAL 0x80
#define FILE_ATTRIBUTE_REPARSE_POINT 0x400
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define FILE_FLAG_RANDOM_ACCESS 0x10000000
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000
#define FILE_FLAG_OPEN_REPARSE_POINT 0x00200000
#define FILE_TYPE_UNKNOWN 0
#define FILE_TYPE_DISK 1
#define FILE_NAME_NORMALIZED 0
#define VOLUME_NAME_DOS 0
#define REPLACEFILE_IGNORE_MERGE_ERRORS 2
#define MOVEFILE_REPLACE_EXISTING 1
#define MOVEFILE_WRITE_THROUGH 8
#define MB_ICONWARNING 0x30
#define MB_DEFBUTTON2 0x100
#define CP_ACP 0
// Cursors are null throughout, since LoadCursorA ignores the name it is given.
#define IDC_WAIT nullptr
#define IDC_ARROW nullptr
#define ERROR_INVALID_FUNCTION 1
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_ACCESS_DENIED 5
#define ERROR_SHARING_VIOLATION 32
#define ERROR_NOT_SUPPORTED 50
#define ERROR_FILE_EXISTS 80
#define ERROR_CALL_NOT_IMPLEMENTED 120
#define ERROR_ALREADY_EXISTS 183
#define ERROR_FILENAME_EXCED_RANGE 206
#define ERROR_UNABLE_TO_REMOVE_REPLACED 1175
#define ERROR_LOCK_VIOLATION 33
#define ERROR_MORE_DATA 234
#define ERROR_HANDLE_EOF 38
#define ERROR_INVALID_PARAMETER 87
#define ERROR_USER_MAPPED_FILE 1224
#define ERROR_NETNAME_DELETED 64
#define ERROR_UNEXP_NET_ERR 59
#define ERROR_SEM_TIMEOUT 121
#define ERROR_NETWORK_BUSY 54
#define WC_NO_BEST_FIT_CHARS 0x400
#define FILE_READ_ATTRIBUTES 0x80
#define LOCALE_INVARIANT 0x7F
#define NORM_IGNORECASE 1
#define CSTR_EQUAL 2
#define EM_GETSEL 0xB0
#define EM_SETSEL 0xB1
#define EM_SCROLLCARET 0xB7
#define MB_YESNO 4
#define WINAPI
#define ERROR_SUCCESS 0
#define ERROR_INSUFFICIENT_BUFFER 122
#define FILE_BEGIN 0
#define FILE_ATTRIBUTE_HIDDEN 0x2
#define FILE_ATTRIBUTE_SYSTEM 0x4
#define FILE_ATTRIBUTE_COMPRESSED 0x800
#define FILE_ATTRIBUTE_NOT_CONTENT_INDEXED 0x2000
#define FILE_ATTRIBUTE_ENCRYPTED 0x4000
// Gives the tested bit itself, not 1, so the result is to be used only as zero or nonzero.
#define IsReparseTagNameSurrogate(tag) (((tag)&0x20000000))
#define WRITE_DAC 0x40000
#define READ_CONTROL 0x20000
#define DELETE 0x10000
#define DACL_SECURITY_INFORMATION 4
#define PROTECTED_DACL_SECURITY_INFORMATION 0x80000000u
#define UNPROTECTED_DACL_SECURITY_INFORMATION 0x20000000u
#define SE_DACL_PROTECTED 0x1000
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000
#define EM_GETMODIFY 0xB8
#define EM_SETMODIFY 0xB9
#define EN_ERRSPACE 0x0500
#define EN_MAXTEXT 0x0501
#define MB_OKCANCEL 1
// Repeats a definition made above. The preprocessor accepts that only while both have the same
// value, so change them together.
#define MB_YESNO 4
// The message boxes here return 1, which is this answer and not IDYES.
#define IDOK 1
#define IDYES 6
#define ERROR_INVALID_NAME 123
#define CP_UTF8 65001

// The editor's text, as the edit control would hold it.
inline std::string NativeEditorText;
// Set only by CreateFileA, GetFileAttributesA, GetFileInformationByHandleEx, the two FindFirst
// calls and SetLastError. Other failures, such as a rename or unlink that is refused, leave the
// earlier value, and success never clears it.
inline DWORD NativeLastError;

// Keeps apart only the two causes it names: a missing file gives 2 and an existing one 80.
// Everything else, a full disk or too many open files included, comes out as access denied, 5.
inline DWORD ErrorOf(int error)
{
    return error == ENOENT ? ERROR_FILE_NOT_FOUND : error == EEXIST ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED;
}
inline HANDLE CreateFileA(const char* path, DWORD access, DWORD, void*, DWORD disposition, DWORD, HANDLE)
{
    // GENERIC_WRITE anywhere in the access opens for writing only. Any other access, DELETE or
    // READ_CONTROL for instance, opens for reading.
    int flags = access & GENERIC_WRITE ? O_WRONLY : O_RDONLY;
    if (disposition == CREATE_ALWAYS)
        flags |= O_CREAT | O_TRUNC;
    // O_EXCL makes the open fail with EEXIST when the name is taken, which ErrorOf turns into
    // ERROR_FILE_EXISTS. OPEN_EXISTING adds no flag, so a missing file fails instead of being
    // created.
    if (disposition == CREATE_NEW)
        flags |= O_CREAT | O_EXCL;
    int fd = open(path, flags, 0644);
    if (fd < 0)
        NativeLastError = ErrorOf(errno);
    // Adding one keeps descriptor 0 from becoming a null handle: descriptor 3 travels as handle 4,
    // and Fd takes the one off again.
    return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd + 1));
}
// Every call that takes a file handle must go through this. INVALID_HANDLE_VALUE becomes -2 and
// null becomes -1, neither of which is an open descriptor, so the system call then fails with
// EBADF.
inline int Fd(HANDLE file) { return static_cast<int>(reinterpret_cast<std::intptr_t>(file)) - 1; }
inline BOOL CloseHandle(HANDLE file) { return close(Fd(file)) == 0; }
inline DWORD GetFileSize(HANDLE file, DWORD* high)
{
    struct stat info;
    fstat(Fd(file), &info);
    // A file of 5,368,709,120 bytes puts 1 in the high half and returns 1,073,741,824. A caller
    // that passes null gets only the low 32 bits.
    if (high)
        *high = static_cast<DWORD>(static_cast<std::uint64_t>(info.st_size) >> 32);
    return static_cast<DWORD>(info.st_size);
}
inline BOOL ReadFile(HANDLE file, void* buffer, DWORD size, DWORD* done, void*)
{
    DWORD total = 0;
    // One read may give fewer bytes than asked for, so this goes on until the buffer is full, the
    // file ends or a read fails. With 10 bytes in the file and a size of 16, the first read gives
    // 10, the second 0, and the count is 10.
    while (total < size) {
        ssize_t got = read(Fd(file), static_cast<char*>(buffer) + total, size - total);
        if (got <= 0)
            break;
        total += static_cast<DWORD>(got);
    }
    *done = total;
    // TRUE even when the loop stopped early, so a caller learns of a short read only by comparing
    // the count with the size it asked for.
    return TRUE;
}
inline BOOL WriteFile(HANDLE file, const void* buffer, DWORD size, DWORD* done, void*)
{
    // A single write, not a loop: a partial one still returns TRUE with the smaller count, so the
    // caller has to compare that with the size. A failed one gives FALSE and a count of 0.
    ssize_t put = write(Fd(file), buffer, size);
    *done = put < 0 ? 0 : static_cast<DWORD>(put);
    return put >= 0;
}
inline BOOL FlushFileBuffers(HANDLE file) { return fsync(Fd(file)) == 0; }
// Cuts or extends the file at the current position, so SetFilePointerEx or the writes before it
// decide the new length. The descriptor must be open for writing.
inline BOOL SetEndOfFile(HANDLE file) { return ftruncate(Fd(file), lseek(Fd(file), 0, SEEK_CUR)) == 0; }
inline DWORD GetFileType(HANDLE) { return FILE_TYPE_DISK; }
inline BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* information)
{
    struct stat status;
    fstat(Fd(file), &status);
    information->nNumberOfLinks = static_cast<DWORD>(status.st_nlink);
    // The 64-bit inode number is split in two, to be compared as a pair.
    information->nFileIndexHigh = static_cast<DWORD>(static_cast<std::uint64_t>(status.st_ino) >> 32);
    information->nFileIndexLow = static_cast<DWORD>(status.st_ino);
    return TRUE;
}
// The final path with the platform's separators, as the real call gives it.
inline DWORD GetFinalPathNameByHandleA(HANDLE file, char* path, DWORD size, DWORD)
{
    // Linux shows each open descriptor as a link to its file under /proc/self/fd, so reading the
    // link gives the name without the caller having kept it.
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", Fd(file));
    // readlink writes no NUL, so one byte is held back for the one added below.
    ssize_t length = readlink(link, path, size - 1);
    if (length < 0)
        return 0;
    // The result is for comparing or showing: /tmp/a.txt becomes \tmp\a.txt, length 10.
    // CreateFileA does not turn the separators back, so it would not find the file under that
    // name.
    path[length] = '\0';
    for (char* c = path; *c; ++c)
        if (*c == '/')
            *c = '\\';
    return static_cast<DWORD>(length);
}
inline DWORD GetFileAttributesA(const char* path)
{
    struct stat status;
    // lstat looks at the link itself, so a symbolic link is reported as a reparse point even when
    // its target is gone. stat would follow it and hide that.
    if (lstat(path, &status) != 0) {
        NativeLastError = ErrorOf(errno);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (S_ISLNK(status.st_mode))
        return FILE_ATTRIBUTE_REPARSE_POINT;
    return S_ISDIR(status.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
}
inline BOOL SetFileAttributesA(const char*, DWORD) { return TRUE; }
inline BOOL GetFileTime(HANDLE file, FILETIME* created, FILETIME*, FILETIME* written)
{
    struct stat status;
    fstat(Fd(file), &status);
    // Both times are the last modification. Either pointer may be null, and the access time is
    // never filled in.
    for (FILETIME* time : {created, written})
        if (time)
            *time = {static_cast<DWORD>(status.st_mtime), 0};
    return TRUE;
}
inline long CompareFileTime(const FILETIME* a, const FILETIME* b)
{
    // The low half is enough because GetFileTime always leaves the high half zero. Two changes
    // within the same second compare as equal.
    return a->dwLowDateTime == b->dwLowDateTime ? 0 : a->dwLowDateTime < b->dwLowDateTime ? -1 : 1;
}
inline BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size)
{
    struct stat status;
    fstat(Fd(file), &status);
    size->QuadPart = status.st_size;
    return TRUE;
}
inline BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER to, LARGE_INTEGER*, DWORD)
{
    // The offset always counts from the start of the file, as with FILE_BEGIN, and the new
    // position is not reported back.
    return lseek(Fd(file), to.QuadPart, SEEK_SET) >= 0;
}
// Only what a rename over a plain file needs: nothing is carried; the
// rename goes from the file's own name, as the handle has it.
std::string Narrow(const WCHAR* text);
inline BOOL SetFileInformationByHandle(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, void* information, DWORD)
{
    // Success without effect for every other kind, so setting times, attributes or a deletion
    // through the handle changes nothing on disk.
    if (kind != FileRenameInfo)
        return TRUE;
    char link[64], from[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", Fd(file));
    // Read directly and not through GetFinalPathNameByHandleA, whose backslashes would make the
    // name useless to rename.
    ssize_t length = readlink(link, from, sizeof from - 1);
    if (length < 0)
        return FALSE;
    from[length] = '\0';
    // rename replaces an existing target whatever ReplaceIfExists says, and fails across file
    // systems. The handle stays open on the same file, now under its new name.
    return rename(from, Narrow(static_cast<FILE_RENAME_INFO*>(information)->FileName).c_str()) == 0;
}
inline BOOL GetFileInformationByHandleEx(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, void* into, DWORD)
{
    struct stat status;
    fstat(Fd(file), &status);
    if (kind == FileStandardInfo) {
        auto* standard = static_cast<FILE_STANDARD_INFO*>(into);
        *standard = {};
        standard->EndOfFile.QuadPart = status.st_size;
        standard->NumberOfLinks = static_cast<DWORD>(status.st_nlink);
        return TRUE;
    }
    if (kind == FileBasicInfo) {
        auto* basic = static_cast<FILE_BASIC_INFO*>(into);
        *basic = {};
        // Seconds from the same field GetFileTime uses. The other three times stay zero.
        basic->LastWriteTime.QuadPart = static_cast<long long>(status.st_mtime);
        basic->FileAttributes = FILE_ATTRIBUTE_ARCHIVE;
        return TRUE;
    }
    // Every other kind is refused, file identity and reparse tag among them, as by a system that
    // lacks the call.
    NativeLastError = ERROR_CALL_NOT_IMPLEMENTED;
    return FALSE;
}
inline HMODULE GetModuleHandleA(const char*) { return nullptr; }
// Looking up a function by name always finds nothing, so code that asks for optional system
// functions takes its path for a system without them.
inline void* GetProcAddress(HMODULE, const char*) { return nullptr; }
// No access list: the descriptor holds none.
inline BOOL GetKernelObjectSecurity(HANDLE, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR, DWORD, DWORD* needed)
{
    *needed = 0;
    // Succeeds even for a call that only asks for the size, so no ERROR_INSUFFICIENT_BUFFER is
    // ever set.
    return TRUE;
}
inline BOOL GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR, BOOL* present, PACL* access, BOOL* defaulted)
{
    *present = FALSE;
    *access = nullptr;
    *defaulted = FALSE;
    return TRUE;
}
inline DWORD SetSecurityInfo(HANDLE, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID, PSID, PACL, PACL)
{
    return ERROR_SUCCESS;
}
inline BOOL GetSecurityDescriptorControl(PSECURITY_DESCRIPTOR, SECURITY_DESCRIPTOR_CONTROL* control, DWORD*)
{
    *control = 0;
    return TRUE;
}
#define LMEM_FIXED 0
inline void* LocalAlloc(UINT, std::size_t size) { return std::malloc(size); }
inline void* LocalFree(void* block)
{
    std::free(block);
    return nullptr;
}
// Always reports no match, so the two calls after it never have a valid search to work on.
inline HANDLE FindFirstFileA(const char*, WIN32_FIND_DATAA*)
{
    NativeLastError = ERROR_FILE_NOT_FOUND;
    return INVALID_HANDLE_VALUE;
}
inline BOOL FindNextFileA(HANDLE, WIN32_FIND_DATAA*) { return FALSE; }
inline BOOL FindClose(HANDLE) { return TRUE; }
inline DWORD GetLongPathNameA(const char* path, char* longPath, DWORD size)
{
    std::snprintf(longPath, size, "%s", path);
    return static_cast<DWORD>(std::strlen(longPath));
}
// No other process can ever be opened, so a check on one gets a null handle.
inline HANDLE OpenProcess(DWORD, BOOL, DWORD) { return nullptr; }
// usleep counts microseconds: 50 milliseconds become 50,000.
inline void Sleep(DWORD milliseconds) { usleep(milliseconds * 1000); }
inline BOOL DeleteFileA(const char* path) { return unlink(path) == 0; }
// The flags are ignored: an existing target is always replaced, in one step, and a move to another
// file system fails instead of copying.
inline BOOL MoveFileExA(const char* from, const char* to, DWORD) { return rename(from, to) == 0; }
inline BOOL ReplaceFileA(const char* replaced, const char* replacement, const char*, DWORD, void*, void*)
{
    // The order is turned round, since rename takes the source first. The replacement keeps its
    // own inode and permissions, no backup is made, and the replaced file need not exist.
    return rename(replacement, replaced) == 0;
}
inline DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }
// Stays on the terminating NUL, so a loop cannot step past the end. One byte is one character
// here, in keeping with GetCPInfo and IsDBCSLeadByte.
inline const char* CharNextA(const char* c) { return *c ? c + 1 : c; }
inline int lstrlenA(const char* text) { return static_cast<int>(std::strlen(text)); }
inline char* lstrcpyA(char* to, const char* from) { return std::strcpy(to, from); }
inline char* lstrcatA(char* to, const char* from) { return std::strcat(to, from); }
inline int lstrcmpiA(const char* a, const char* b) { return strcasecmp(a, b); }
inline int lstrcmpA(const char* a, const char* b) { return std::strcmp(a, b); }
inline char* lstrcpynA(char* to, const char* from, int size)
{
    // The size counts the NUL: with 5, "abcdefg" is copied as "abcd".
    std::snprintf(to, static_cast<std::size_t>(size), "%s", from);
    return to;
}
inline int wsprintfA(char* to, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int length = std::vsprintf(to, format, arguments);
    va_end(arguments);
    return length;
}
inline HCURSOR LoadCursorA(void*, const void*) { return nullptr; }
inline HCURSOR SetCursor(HCURSOR cursor) { return cursor; }
inline BOOL GetCPInfo(UINT, CPINFO* codePage)
{
    // One byte at most per character, so code that would look for split double-byte characters has
    // none to find.
    codePage->MaxCharSize = 1;
    return TRUE;
}
inline void SetLastError(DWORD error) { NativeLastError = error; }
inline DWORD GetLastError() { return NativeLastError; }
inline HANDLE GetProcessHeap() { return nullptr; }
// The heap and the flags are ignored, so the block is never zeroed and must be given back through
// HeapFree.
inline void* HeapAlloc(HANDLE, DWORD, std::size_t size) { return std::malloc(size); }
inline BOOL HeapFree(HANDLE, DWORD, void* block) { std::free(block); return TRUE; }
inline int MessageBoxA(HWND, const char* text, const char*, UINT)
{
    std::fprintf(stderr, "transfer_harness: %s\n", text);  // a failure the run reports
    // Equals IDOK, so a yes-or-no question is not answered with yes.
    return 1;
}
// There is one text for the whole harness, so any control id leads back to the same window, and a
// null window serves as well.
inline HWND GetDlgItem(HWND window, int) { return window; }
inline int GetWindowTextLengthA(HWND) { return static_cast<int>(NativeEditorText.size()); }
inline UINT GetDlgItemTextA(HWND, int, char* buffer, int size)
{
    // The size counts the NUL and must be at least 1. With 4, "abcdef" is copied as "abc" and 3 is
    // returned.
    std::size_t copied = std::min<std::size_t>(NativeEditorText.size(), size - 1);
    std::memcpy(buffer, NativeEditorText.data(), copied);
    buffer[copied] = '\0';
    return static_cast<UINT>(copied);
}
inline BOOL SetDlgItemTextA(HWND, int, const char* text)
{
    // Takes the bytes up to the first NUL, as the real control does, so the text may come out
    // shorter than the file it was read from.
    NativeEditorText = text;
    return TRUE;
}
// Every message is answered with 0 and none has an effect: the modified flag always reads as clear
// and the selection as empty.
inline LRESULT SendMessageA(HWND, UINT, WPARAM, LPARAM) { return 0; }
inline UINT GetACP() { return 1252; }
inline int GetWindowTextLengthW(HWND) { return static_cast<int>(NativeEditorText.size()); }
inline int GetWindowTextW(HWND, WCHAR* buffer, int size)
{
    int copied = 0;
    // The cast to unsigned char keeps bytes from 0x80 up from being sign-extended: 0xE9 becomes
    // character 0xE9, not a negative value.
    for (; copied < size - 1 && copied < static_cast<int>(NativeEditorText.size()); ++copied)
        buffer[copied] = static_cast<unsigned char>(NativeEditorText[static_cast<std::size_t>(copied)]);
    buffer[copied] = 0;
    return copied;
}
#define MB_ERR_INVALID_CHARS 8
// The Western code page, taken as the first 256 characters.
// A length of -1 is a text up to its NUL, which is converted too.
inline int WideCharToMultiByte(UINT, DWORD, const WCHAR* text, int length, char* bytes, int size, const char*, BOOL*)
{
    if (length < 0)
        length = static_cast<int>(std::wcslen(text)) + 1;
    for (int i = 0; i < length && i < size; ++i)
        bytes[i] = static_cast<char>(text[i]);
    // Returns the full count whatever the size, so a call with size 0 writes nothing and only
    // measures. With a length of -1, "abc" gives 4, its NUL included.
    return length;
}
inline BOOL IsDBCSLeadByte(BYTE) { return FALSE; }
inline int MultiByteToWideChar(UINT, DWORD, const char* bytes, int count, WCHAR* characters, int size)
{
    // A negative count includes the NUL: "a.txt" gives 6 characters and arrives terminated.
    if (count < 0)
        count = static_cast<int>(std::strlen(bytes)) + 1;
    for (int i = 0; i < count && (size == 0 || i < size); ++i)
        characters[i] = static_cast<unsigned char>(bytes[i]);
    return count;
}

// Wide names: the harness's paths are ASCII, so a character is a byte.
inline int lstrlenW(const WCHAR* text) { return static_cast<int>(std::wcslen(text)); }
inline WCHAR* lstrcpyW(WCHAR* to, const WCHAR* from) { return std::wcscpy(to, from); }
inline WCHAR* lstrcatW(WCHAR* to, const WCHAR* from) { return std::wcscat(to, from); }
inline int lstrcmpW(const WCHAR* a, const WCHAR* b) { return std::wcscmp(a, b); }
inline int lstrcmpiW(const WCHAR* a, const WCHAR* b) { return wcscasecmp(a, b); }
inline std::string Narrow(const WCHAR* text)
{
    std::string narrow;
    for (; *text; ++text)
        narrow += static_cast<char>(*text);
    return narrow;
}
inline DWORD GetFinalPathNameByHandleW(HANDLE file, WCHAR* path, DWORD size, DWORD flags)
{
    char narrow[2 * MAX_PATH];
    DWORD length = GetFinalPathNameByHandleA(file, narrow, sizeof narrow, flags);
    // A name that does not fit is not copied at all, and the buffer keeps its old content. A
    // returned length at or above the size tells the caller so.
    if (length == 0 || length >= size)
        return length;
    // Runs to length inclusive to carry the NUL across: a name of 10 characters writes 11.
    for (DWORD i = 0; i <= length; ++i)
        path[i] = static_cast<unsigned char>(narrow[i]);
    return length;
}
inline DWORD GetLongPathNameW(const WCHAR* path, WCHAR* longPath, DWORD size)
{
    std::wcsncpy(longPath, path, size);
    return static_cast<DWORD>(std::wcslen(longPath));
}
inline HANDLE FindFirstStreamW(const WCHAR*, STREAM_INFO_LEVELS, void*, DWORD)
{
    // The error Windows gives for a file with no streams to list, so the caller sees an end of the
    // list and not a failure.
    NativeLastError = ERROR_HANDLE_EOF;
    return INVALID_HANDLE_VALUE;
}
inline BOOL FindNextStreamW(HANDLE, void*) { return FALSE; }
inline HANDLE CreateFileW(const WCHAR* path, DWORD access, DWORD sharing, void* security, DWORD disposition,
                          DWORD flags, HANDLE model)
{
    // The narrowed name is a temporary that lives until the call returns, long enough because
    // CreateFileA does not keep the pointer.
    return CreateFileA(Narrow(path).c_str(), access, sharing, security, disposition, flags, model);
}
inline BOOL MoveFileExW(const WCHAR* from, const WCHAR* to, DWORD flags)
{
    return MoveFileExA(Narrow(from).c_str(), Narrow(to).c_str(), flags);
}
// The harness's paths are long names, with no short ones.
inline DWORD GetShortPathNameW(const WCHAR* path, WCHAR* shortPath, DWORD size)
{
    std::wcsncpy(shortPath, path, size);
    return static_cast<DWORD>(std::wcslen(shortPath));
}
// Both macros evaluate their argument twice, so it must have no side effects. Characters widened
// from bytes here end at 0xFF and are never surrogates.
#define IS_HIGH_SURROGATE(c) ((c) >= 0xD800 && (c) <= 0xDBFF)
#define IS_LOW_SURROGATE(c) ((c) >= 0xDC00 && (c) <= 0xDFFF)
inline int MessageBoxW(HWND, const WCHAR*, const WCHAR*, UINT) { return 1; }
inline int wsprintfW(WCHAR* to, const WCHAR* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // The C library reads the format: %s takes a narrow string, so a wide argument needs %ls.
    int length = std::vswprintf(to, 1024, format, arguments);
    va_end(arguments);
    return length;
}
inline WCHAR* lstrcpynW(WCHAR* to, const WCHAR* from, int size)
{
    std::wcsncpy(to, from, static_cast<std::size_t>(size - 1));
    // wcsncpy adds no NUL when the source fills the room it is given, so the last place is always
    // set.
    to[size - 1] = L'\0';
    return to;
}
inline int CompareStringOrdinal(const WCHAR* a, int aLength, const WCHAR* b, int bLength, BOOL)
{
    std::size_t la = aLength < 0 ? std::wcslen(a) : static_cast<std::size_t>(aLength);
    std::size_t lb = bLength < 0 ? std::wcslen(b) : static_cast<std::size_t>(bLength);
    // Case is ignored whatever the last argument says. "ABC" and "abc" give CSTR_EQUAL, while "ab"
    // and "abc" give 1, which means only that they differ, not which comes first.
    return la == lb && wcsncasecmp(a, b, la) == 0 ? CSTR_EQUAL : 1;
}
inline int CompareStringA(DWORD, DWORD, const char* a, int aLength, const char* b, int bLength)
{
    std::size_t la = aLength < 0 ? std::strlen(a) : static_cast<std::size_t>(aLength);
    std::size_t lb = bLength < 0 ? std::strlen(b) : static_cast<std::size_t>(bLength);
    // As in CompareStringOrdinal, 1 stands for any difference. The locale and the flags are
    // ignored, and letters are matched by the C library's rules.
    return la == lb && strncasecmp(a, b, la) == 0 ? CSTR_EQUAL : 1;
}
inline BOOL GetAce(PACL, DWORD, void**) { return FALSE; }
struct ACE_HEADER {
    BYTE AceType, AceFlags;
    WORD AceSize;
};

// Making what a save changed last a power cut.
#include "disk_flush.h"

#include "file_calls.h"
#include "retry.h"
#include "transfer_support.h"

bool FlushRenamed(HANDLE file, const wchar_t* name)
{
    // A file's flush writes its metadata, its new name among it, through
    // the file system's log: what a move "written through" waits for.
    const bool flushed = Insisted([&] { return FileSystem.FlushFileBuffers(file) != 0; });
    FlushFolderOf(name);
    return flushed;
}

void FlushFolderOf(const wchar_t* name)
{
    const wchar_t* own = FileNamePart(name);
    const int length = static_cast<int>(own - name);
    if (length <= 0 || length >= MAX_PATH)
        return;
    wchar_t folder[MAX_PATH];
    lstrcpynW(folder, name, length + 1);
    // A folder is opened only with the backup flag. Its flush asks for the
    // right to add a file to it, no more (MS-FSA 2.1.5.7): a folder that
    // lets the user only drop files into it refuses the rest of write
    // access, and the user has just made the save's file there.
    HANDLE handle = FileSystem.CreateFileW(folder, FILE_ADD_FILE | SYNCHRONIZE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    UniqueFile held(handle);
    FileSystem.FlushFileBuffers(held.get());
}

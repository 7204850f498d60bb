// Another program that maps a file into its memory and closes its handle,
// as viewers and indexers do, until it is told to let go: the file stays
// in use, and cannot be cut shorter than the part mapped.
// Usage: file_mapper PATH READY-EVENT RELEASE-EVENT
#include <windows.h>

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    HANDLE file = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    const void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
    CloseHandle(file);
    if (!view)
        return 1;
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]);
    HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, argv[3]);
    SetEvent(ready);
    WaitForSingleObject(release, 120000);
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    return 0;
}

// Another program that opens every new file in a folder the moment it
// appears and holds it for a while, as virus scanners, indexers and sync
// clients do: for reading, sharing reading and writing but not deleting.
// Usage: scanner FOLDER HOLD-MILLISECONDS READY-EVENT RELEASE-EVENT
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// A file is new when its name, or the file under the name (a new file that
// took an old one's name), has not been seen.
using Identity = std::pair<std::string, unsigned long long>;

struct Held {
    HANDLE file;
    DWORD since;
};

struct Scanner {
    std::string folder;
    DWORD hold;
    std::vector<Identity> seen;
    std::vector<Held> held;

    // Opens each file not seen yet; holds it unless only taking stock.
    void Look(bool takingStock)
    {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return;
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                Open(found.cFileName, takingStock);
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }

    void Open(const std::string& name, bool takingStock)
    {
        HANDLE file = CreateFileA((folder + "\\" + name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return;  // its writer holds it: tried again on the next look
        BY_HANDLE_FILE_INFORMATION information = {};
        GetFileInformationByHandle(file, &information);
        Identity identity = {name, (static_cast<unsigned long long>(information.nFileIndexHigh) << 32)
                                       | information.nFileIndexLow};
        if (std::find(seen.begin(), seen.end(), identity) != seen.end()) {
            CloseHandle(file);
            return;
        }
        seen.push_back(identity);
        if (takingStock)
            CloseHandle(file);
        else
            held.push_back({file, GetTickCount()});
    }

    void LetGoOfTheOld()
    {
        for (size_t i = 0; i < held.size();) {
            if (GetTickCount() - held[i].since < hold) {
                ++i;
                continue;
            }
            CloseHandle(held[i].file);
            held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
        return 2;
    Scanner scanner = {argv[1], static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)), {}, {}};
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[3]);
    HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, argv[4]);
    scanner.Look(true);  // what is there before it starts is not new
    SetEvent(ready);
    while (WaitForSingleObject(release, 5) == WAIT_TIMEOUT) {
        scanner.Look(false);
        scanner.LetGoOfTheOld();
    }
    scanner.hold = 0;
    scanner.LetGoOfTheOld();
    return 0;
}

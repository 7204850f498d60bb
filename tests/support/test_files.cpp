// Files for the tests, through the same kernel calls the program uses.
#include "test_files.h"

#include <cstdio>

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

namespace {

// Starts a Linux program (Wine starts those too) in the folder and waits
// until the condition holds: the process handle of a Linux program does not
// say when it ends.
bool RunLinuxProgram(const char* program, std::string command, const char* folder, bool (*done)(const std::string&),
                     const std::string& what)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // CreateProcess wants a command line it may write to, hence the string taken by value and the
    // pointer to its first character.
    if (!CreateProcessA(program, &command[0], nullptr, nullptr, FALSE, 0, nullptr, folder, &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Looks every 50 ms, up to 200 times, so about 10 seconds at most. The final call to done
    // decides, which also covers a condition that came true during the last sleep.
    for (int i = 0; i < 200 && !done(what); ++i)
        Sleep(50);
    return done(what);
}

// What Windows cannot remove (a link whose file has gone, a folder the file
// dialogs' shell still watches) goes from the Linux side.
void RemoveOnLinuxSide(const std::wstring& folder)
{
    using UnixName = char*(CDECL*)(LPCWSTR);
    // Wine's kernel32 exports this function and Windows' own does not, so outside Wine the pointer
    // is null and nothing is done. The cast by way of void (*)() keeps gcc from warning about
    // unlike function types.
    auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    char* name = unixName ? unixName(folder.c_str()) : nullptr;
    if (!name)
        return;
    // The condition below takes a narrow name. With a length of -1 the conversion counts the
    // terminating null too, and the - 1 takes it off: "C:\a" gives 5, cut to 4.
    std::string windowsName(MAX_PATH * 2, '\0');
    windowsName.resize(WideCharToMultiByte(CP_ACP, 0, folder.c_str(), -1, &windowsName[0],
                                           static_cast<int>(windowsName.size()), nullptr, nullptr) - 1);
    // The program gets the Unix name and the condition the Windows name of the same folder. The
    // wait ends when Windows no longer finds the folder.
    RunLinuxProgram("Z:\\bin\\rm", "/bin/rm -rf -- \"" + std::string(name) + "\"", nullptr,
                    [](const std::string& path) { return GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES; },
                    windowsName);
    // Wine allocates the name on the process heap and leaves freeing it to the caller.
    HeapFree(GetProcessHeap(), 0, name);
}

// In wide form, so that names the code page lacks go too.
void RemoveTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            std::wstring path = folder + L"\\" + name;
            // DeleteFileW refuses a read-only file, such as the one ReadOnlyFile makes. The test
            // below uses the attributes from the listing, which this call does not change.
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            // A link to a folder is not entered, or the files it leads to would be deleted as
            // well. DeleteFileW fails on such a link, and RemoveDirectoryW then removes the link
            // alone.
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                RemoveTree(path);
            else if (!DeleteFileW(path.c_str()))
                RemoveDirectoryW(path.c_str());
        } while (FindNextFileW(search, &found));
        // An open search keeps the folder in use, so it is closed before the folder is removed.
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

} // namespace

// Named in 8.3 form, the process's id and a count in hex ("012C0001"), so
// that the name is its own short name. Wine makes a long name's short one
// from a hash of it: two folders of two tests side by side in the
// temporary folder could share one ("SCRI~H5B"), and a path through it
// then led into the other test's folder.
TempFolder::TempFolder()
{
    // The disk tests put the folders on a disk of another kind.
    char base[MAX_PATH];
    if (!GetEnvironmentVariableA("SCRIVET_TEST_FOLDER", base, MAX_PATH))
        GetTempPathA(MAX_PATH, base);
    static unsigned counter;
    for (;;) {
        char name[16];
        wsprintfA(name, "%04X%04X", static_cast<unsigned>(GetCurrentProcessId() & 0xFFFF), ++counter & 0xFFFF);
        folder_ = std::string(base) + name;
        if (CreateDirectoryA(folder_.c_str(), nullptr))
            break;
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            ADD_FAILURE() << "cannot create " << folder_;
            break;
        }
    }
}

// The Linux side is asked only if the folder is still there after the ordinary removal.
TempFolder::~TempFolder()
{
    const std::wstring folder = Widened(folder_);
    RemoveTree(folder);
    if (GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES)
        RemoveOnLinuxSide(folder);
}

std::string TempFolder::Path(const std::string& name) const
{
    return folder_ + "\\" + name;
}

std::vector<std::string> TempFolder::Names() const
{
    return NamesIn(folder_);
}

// Sorted, because the order of a search depends on the file system and tests compare whole lists.
// Subfolders are listed by name too; a folder that cannot be searched gives an empty list.
std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            if (name != "." && name != "..")
                names.push_back(name);
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Replaces a file that exists. A failed ASSERT leaves this function but not its caller, which goes
// on without the file.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    EXPECT_EQ(written, bytes.size());
    CloseHandle(file);
}

void WriteBytes(const std::wstring& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(file);
}

// Room for one wide character per byte and the terminating null, which the call counts because the
// length is -1: "ab" gives 3, cut to 2.
std::wstring Widened(const std::string& name)
{
    std::wstring wide(name.size() + 1, L'\0');
    wide.resize(MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, &wide[0], static_cast<int>(wide.size())) - 1);
    return wide;
}

// Maps the full path of each entry, at every depth, to its bytes, so two snapshots can be compared
// with ==. A folder that cannot be searched adds no entries of its own.
std::map<std::wstring, std::string> TreeContents(const std::wstring& folder)
{
    std::map<std::wstring, std::string> contents;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return contents;
    do {
        std::wstring name = found.cFileName, path = folder + L"\\" + name;
        if (name == L"." || name == L"..")
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // The closing backslash marks a folder. It has an entry of its own so that an empty
            // one shows up in a comparison.
            contents[path + L"\\"] = "";
            for (const auto& entry : TreeContents(path))
                contents.insert(entry);
            continue;
        }
        // The entry is made before the file is opened, so a file that cannot be read still appears
        // in the map.
        std::string& bytes = contents[path];
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            bytes = "(unreadable)";
            continue;
        }
        bytes.resize(GetFileSize(file, nullptr));
        DWORD read = 0;
        if (!bytes.empty())
            ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr);
        bytes.resize(read);
        CloseHandle(file);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return contents;
}

namespace {

// Takes over the handle and closes it, so the two ReadBytes must not use it afterwards. The string
// is cut to the bytes that were read.
std::string ReadOpened(HANDLE file)
{
    std::string bytes(GetFileSize(file, nullptr), '\0');
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr));
    bytes.resize(read);
    CloseHandle(file);
    return bytes;
}

} // namespace

std::string ReadBytes(const std::string& path)
{
    // Sharing reading alone makes this fail while anyone still has the file open for writing, so a
    // writer must close it first.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot read " << path;
        return "";
    }
    return ReadOpened(file);
}

std::string ReadBytes(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot read a file of a Unicode name";
        return "";
    }
    return ReadOpened(file);
}

// True for a folder as well as a file.
bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Starts a program that lies beside the test program and returns once it has signalled that it is
// ready. The helper gets the names of two events as its last arguments: it sets the first and ends
// when the second is set, which the destructor does.
HelperProgram::HelperProgram(const std::string& program, const std::string& arguments)
{
    static int counter;
    std::string name = "scrivet-helper-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
    // Both events exist before the process starts, so the helper can open them by name. They are
    // manual-reset: once set, they stay set however late the other side looks.
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, (name + "-ready").c_str());
    release_ = CreateEventA(nullptr, TRUE, FALSE, (name + "-release").c_str());

    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string helper = self;
    // Keeps the folder with its backslash: "C:\t\tests.exe" becomes "C:\t\", to which the
    // program's name is added.
    helper.erase(helper.find_last_of('\\') + 1);
    helper += program;
    std::string command = "\"" + helper + "\" " + arguments + " " + name + "-ready " + name + "-release";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (CreateProcessA(helper.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process)) {
        CloseHandle(process.hThread);
        process_ = process.hProcess;
        // Waiting for the process as well reports a helper that ends early at once, not after 30
        // seconds. Its end gives WAIT_OBJECT_0 + 1, which fails the check.
        HANDLE waits[] = {ready, process.hProcess};
        EXPECT_EQ(WaitForMultipleObjects(2, waits, FALSE, 30000), WAIT_OBJECT_0) << program << " did not get ready";
    } else {
        ADD_FAILURE() << "cannot start " << helper;
    }
    CloseHandle(ready);
}

// Waits for the helper to end, so that the files it holds are closed before the test goes on to
// delete or reuse them.
HelperProgram::~HelperProgram()
{
    SetEvent(release_);
    if (process_) {
        WaitForSingleObject(process_, 30000);
        CloseHandle(process_);
    }
    CloseHandle(release_);
}

namespace {

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

} // namespace

// The comma expression writes the file while written_ is being initialised, and the helper then
// finds it there. Members are initialised in the order the class declares them, so written_ must
// stay declared before holder_.
HeldFile::HeldFile(const std::string& path, const std::string& bytes, unsigned long sharing)
    : written_((WriteBytes(path, bytes), true)),
      holder_("file_holder.exe", Quoted(path) + " " + std::to_string(sharing))
{
}

// As with HeldFile, the file must be written before the helper starts, so written_ has to come
// first in the class.
MappedFile::MappedFile(const std::string& path, const std::string& bytes)
    : written_((WriteBytes(path, bytes), true)), mapper_("file_mapper.exe", Quoted(path))
{
}

// A backslash before the closing quote would escape it.
Scanner::Scanner(const std::string& folder, unsigned long holdMilliseconds)
    : helper_("scanner.exe", Quoted(folder.back() == '\\' ? folder.substr(0, folder.size() - 1) : folder) + " "
                                 + std::to_string(holdMilliseconds))
{
}

// When the environment names a file, its path is returned and bytes go unused, so a test cannot
// count on the contents. Otherwise a file is made in the folder, and the attribute is set after
// writing, which it would prevent.
std::string ReadOnlyFile(const TempFolder& folder, const std::string& bytes)
{
    const char* mounted = std::getenv("SCRIVET_READ_ONLY_FILE");
    if (mounted && *mounted)
        return mounted;
    std::string path = folder.Path("read-only.txt");
    WriteBytes(path, bytes);
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
    return path;
}

namespace {

// A variable that is not set and one that is empty both give an empty string.
std::string Setting(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

// A named mutex shared by all test processes, held until the thread that took it ends. It is not
// released on the way, so the next process sees it as abandoned, and that counts as having it. The
// set of owned names spares later calls in this process the wait.
void OwnUntilTheEnd(const std::string& what)
{
    static std::set<std::string> owned;
    if (owned.count(what))
        return;
    HANDLE lock = CreateMutexA(nullptr, FALSE, ("scrivet-test-" + what).c_str());
    const DWORD waited = lock ? WaitForSingleObject(lock, INFINITE) : WAIT_FAILED;
    EXPECT_TRUE(waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) << "the lock of " << what;
    owned.insert(what);
}

// A small disk is one test's at a time: one that fills it would fail
// another's save, and another's file would show in its listing.
std::string SmallDisk()
{
    // An empty result means that no such disk is set up, and then no lock is taken.
    const std::string disk = Setting("SCRIVET_SMALL_DISK");
    if (!disk.empty())
        OwnUntilTheEnd("small-disk");
    return disk;
}

// Has a lock of its own. Tests that use both disks must ask for them in the same order, or two
// processes could wait for each other for ever.
std::string SecondSmallDisk()
{
    const std::string disk = Setting("SCRIVET_SECOND_SMALL_DISK");
    if (!disk.empty())
        OwnUntilTheEnd("second-small-disk");
    return disk;
}

std::string FileInClosedFolder()
{
    return Setting("SCRIVET_FILE_IN_CLOSED_FOLDER");
}

// The appearance of madeLast is taken as the end of the command. It must therefore be the last
// thing the command makes and must not exist beforehand, or the wait would end too early.
// folderPath must not be empty.
void RunLinuxShell(const std::string& folderPath, const std::string& command, const std::string& madeLast)
{
    std::string folder = folderPath.back() == '\\' ? folderPath.substr(0, folderPath.size() - 1) : folderPath;
    // The command line is split as Windows splits it: the command in double
    // quotes, and none in it.
    ASSERT_EQ(command.find('"'), std::string::npos);
    ASSERT_TRUE(RunLinuxProgram("Z:\\bin\\sh", "/bin/sh -c \"" + command + "\"", folder.c_str(),
                                [](const std::string& path) { return Exists(path); }, folder + "\\" + madeLast))
        << "no " << madeLast << " after: " << command;
}

void SwapOnTheLinuxSide(const std::string& path, const std::string& movedAside)
{
    const size_t cut = path.rfind('\\');
    const std::string folder = path.substr(0, cut), name = path.substr(cut + 1);
    const std::string aside = movedAside.substr(movedAside.rfind('\\') + 1), done = name + ".swapped";
    RunLinuxShell(folder,
                  "mv '" + name + "' '" + aside + "' && printf 'another program\\047s own' >'" + name + "' && : >'"
                      + done + "'",
                  done);
    DeleteFileA((folder + "\\" + done).c_str());
}

// The shell writes to a .part file and renames it, since the wait ends as soon as the name
// appears, and the file must be complete by then. For a.txt, a.txt.mode comes to hold "644" and a
// line end, and "644" is returned. If stat fails, && keeps the file from appearing and the wait
// fails. The name stands in single quotes, so it must not contain one.
std::string LinuxMode(const std::string& folder, const std::string& name)
{
    const std::string mode = name + ".mode";
    RunLinuxShell(folder, "stat -c %a '" + name + "' >'" + mode + ".part' && mv '" + mode + ".part' '" + mode + "'", mode);
    const std::string path = (folder.back() == '\\' ? folder : folder + "\\") + mode;
    std::string bits = ReadBytes(path);
    DeleteFileA(path.c_str());
    while (!bits.empty() && (bits.back() == '\n' || bits.back() == '\r'))
        bits.pop_back();
    return bits;
}

std::string LinuxLinkTarget(const std::string& folder, const std::string& link)
{
    const std::string target = link + ".target";
    // Here ; and not && joins the commands: readlink fails on something that is not a link, and
    // the empty file is still renamed, so the result is an empty string and not a failed wait.
    RunLinuxShell(folder, "readlink '" + link + "' >'" + target + ".part'; mv '" + target + ".part' '" + target + "'",
                  target);
    const std::string path = (folder.back() == '\\' ? folder : folder + "\\") + target;
    std::string leadsTo = ReadBytes(path);
    DeleteFileA(path.c_str());
    while (!leadsTo.empty() && leadsTo.back() == '\n')
        leadsTo.pop_back();
    return leadsTo;
}

// The program runs in the folder, so the link is made there. A relative target is stored as given
// and is followed from the link's own folder.
void MakeLinuxSymlink(const std::string& folder, const std::string& target, const std::string& link)
{
    ASSERT_TRUE(RunLinuxProgram("Z:\\bin\\ln", "/bin/ln -s \"" + target + "\" \"" + link + "\"", folder.c_str(),
                                [](const std::string& path) { return Exists(path); }, folder + "\\" + link))
        << "no link " << link;
}

namespace {

// Asks for no access and shares everything, so a file that another program holds can still be
// looked up. If the file cannot be opened, the check fails and the fields stay zero.
BY_HANDLE_FILE_INFORMATION InformationOf(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION information = {};
    EXPECT_TRUE(GetFileInformationByHandle(file, &information)) << path;
    CloseHandle(file);
    return information;
}

} // namespace

unsigned long LinkCount(const std::string& path)
{
    return InformationOf(path).nNumberOfLinks;
}

// The two 32-bit halves make one number: high 1 and low 2 give 0x100000002. The cast comes before
// the shift, which would otherwise be wider than the type allows. Such a number tells files apart
// on one volume only.
unsigned long long FileIdentity(const std::string& path)
{
    const BY_HANDLE_FILE_INFORMATION information = InformationOf(path);
    return (static_cast<unsigned long long>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
}

// Sets the end of the file far out without writing a byte. A size of 5 GB is 0x140000000, so high
// is 1 and the low part 0x40000000. A low part of 0x80000000 or more turns negative as a LONG,
// which does no harm: with the high part given, SetFilePointer reads the two as one 64-bit number.
void MakeSparseFile(const std::string& path, unsigned long long size)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    LONG high = static_cast<LONG>(size >> 32);
    SetFilePointer(file, static_cast<LONG>(size & 0xFFFFFFFF), &high, FILE_BEGIN);
    EXPECT_TRUE(SetEndOfFile(file)) << path;
    CloseHandle(file);
}

const char* LackedOnThisDisk(DiskFeature feature)
{
    struct Lack {
        const char* disk;
        DiskFeature feature;
        const char* why;
    };
    static const Lack lacks[] = {
        {"exfat", DiskFeature::HardLinks, "exFAT keeps no second name of a file"},
        {"exfat", DiskFeature::SymbolicLinks, "exFAT keeps no symbolic links"},
        {"exfat", DiskFeature::SparseFiles, "exFAT keeps no sparse files"},
        {"exfat", DiskFeature::LinuxModes, "exFAT keeps no Linux modes (every file shows 777)"},
        {"exfat", DiskFeature::Attributes, "Wine reads no hidden or system attribute on exFAT"},
        {"exfat", DiskFeature::ReadOnlyAttribute, "Wine reads no read-only attribute on exFAT"},
        {"ntfs", DiskFeature::ReadOnlyAttribute,
         "ntfs-3g keeps no Linux mode, in whose write bits Wine keeps the read-only attribute"},
        {"ntfs", DiskFeature::HardLinks,
         "ntfs-3g serves a file's two names apart: what is written through one may never show through the other "
         "(the kernel caches each name's bytes on its own)"},
        {"ntfs", DiskFeature::LinuxModes, "ntfs-3g keeps no Linux modes (every file shows 777)"},
    };
    char disk[16];
    if (!GetEnvironmentVariableA("SCRIVET_TEST_DISK", disk, sizeof disk))
        return nullptr;
    for (const Lack& lack : lacks) {
        if (lack.feature == feature && lstrcmpiA(lack.disk, disk) == 0)
            return lack.why;
    }
    return nullptr;
}

bool CaseSkippedOnThisDisk(DiskFeature feature, const char* caseName)
{
    const char* why = LackedOnThisDisk(feature);
    if (why)
        std::printf("does not apply here: %s: %s\n", caseName, why);
    return why != nullptr;
}

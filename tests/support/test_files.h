// Real files in a private temporary folder, removed after each test.
#pragma once

#include <map>
#include <string>
#include <vector>

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The full Windows path of a name inside the folder.
    std::string Path(const std::string& name) const;
    // The names of the files and folders in it, sorted.
    std::vector<std::string> Names() const;

private:
    std::string folder_;
};

void WriteBytes(const std::string& path, const std::string& bytes);
// The same for a name the code page may not hold.
void WriteBytes(const std::wstring& path, const std::string& bytes);
// A name in the code page, as the program sees it, widened.
std::wstring Widened(const std::string& name);
// Every file below a folder, by its full name, with its bytes.
std::map<std::wstring, std::string> TreeContents(const std::wstring& folder);
// The whole file; fails the test when it cannot be read.
std::string ReadBytes(const std::string& path);
std::string ReadBytes(const std::wstring& path);
bool Exists(const std::string& path);
// The names in a folder, sorted.
std::vector<std::string> NamesIn(const std::string& folder);

// One of the tests' helper programs, started with the arguments and the
// names of two events: it sets the first when it is ready and ends when the
// second is set, which happens when this goes.
class HelperProgram {
public:
    HelperProgram(const std::string& program, const std::string& arguments);
    ~HelperProgram();
    HelperProgram(const HelperProgram&) = delete;
    HelperProgram& operator=(const HelperProgram&) = delete;

private:
    void* process_ = nullptr;
    void* release_ = nullptr;
};

// A file with the given bytes, held open for reading and writing by another
// program (a process of its own), sharing what it is told (by default
// nothing), until the holder goes.
class HeldFile {
public:
    HeldFile(const std::string& path, const std::string& bytes, unsigned long sharing = 0);

private:
    bool written_;
    HelperProgram holder_;
};

// Another program that opens each new file in the folder as soon as it
// appears and holds it for a while (sharing reading and writing, not
// deleting), as virus scanners and sync clients do, until this goes.
class Scanner {
public:
    Scanner(const std::string& folder, unsigned long holdMilliseconds);

private:
    HelperProgram helper_;
};

// A file with the given bytes that cannot be written. Root writes to files
// whatever their attributes, so a test session run as root provides one on a
// read-only mount (SCRIVET_READ_ONLY_FILE), which then holds its own bytes.
std::string ReadOnlyFile(const TempFolder& folder, const std::string& bytes);

// Makes the calling process the only test to use what is named (a small
// disk, the clipboard) from now until it ends: another that asks for it
// waits until then. Each test runs in a process of its own, and the system
// lets go of the lock of a process that ended.
void OwnUntilTheEnd(const std::string& what);

// The drive of a small disk that fills up (a test session run as root
// mounts one and names it in SCRIVET_SMALL_DISK), or "" when there is none.
// The calling process has it to itself from then on: another test that
// asks for it waits until this one ends.
std::string SmallDisk();
// Another such disk, for a test that needs one to itself.
std::string SecondSmallDisk();

// A file that can be written, in a folder that takes no new file (a test
// session run as root provides one), or "" when there is none.
std::string FileInClosedFolder();

// A file with the given bytes that another program maps into its memory
// (and then closes its handle) until the mapper goes.
class MappedFile {
public:
    MappedFile(const std::string& path, const std::string& bytes);

private:
    bool written_;
    HelperProgram mapper_;
};

// Runs a shell command (with no double quote in it) on the Linux side, in
// the folder, and waits until the file made last (a name in the folder)
// exists.
void RunLinuxShell(const std::string& folder, const std::string& command, const std::string& madeLast);

// Another program on the Linux side, which no sharing of Wine's stops,
// moves the file at path aside (to movedAside, in the same folder) and
// puts a file of its own under its name, holding "another program's own".
void SwapOnTheLinuxSide(const std::string& path, const std::string& movedAside);

// The file's Linux mode bits, as "644".
std::string LinuxMode(const std::string& folder, const std::string& name);

// Makes a symbolic link on the Linux side, link naming target, both in the
// folder (Wine makes no such links itself).
void MakeLinuxSymlink(const std::string& folder, const std::string& target, const std::string& link);

// Where the Linux symbolic link in the folder leads, or "" where the name
// is no link.
std::string LinuxLinkTarget(const std::string& folder, const std::string& link);

// How many names (hard links) the file has.
unsigned long LinkCount(const std::string& path);

// The file a path leads to, told apart from any other on its volume by its
// index: a replace gives the name another file.
unsigned long long FileIdentity(const std::string& path);

// Makes a sparse file of the given size, with no data written.
void MakeSparseFile(const std::string& path, unsigned long long size);

// What the disk of a disk test (tests/disks/disk-test, which names it in
// SCRIVET_TEST_DISK) keeps none of, as its driver under Wine shows it.
enum class DiskFeature {
    HardLinks,
    SymbolicLinks,
    SparseFiles,
    LinuxModes,
    Attributes,         // hidden, system: Wine keeps them in extended attributes
    ReadOnlyAttribute,  // Wine keeps it in the Linux mode's write bits
};

// Why a test that needs the feature does not apply on this run's disk, or
// null where it does (always on the build's own disk).
const char* LackedOnThisDisk(DiskFeature feature);

// For a case of a table that needs the feature: where this run's disk
// lacks it, says so (a line "does not apply here: ...") and answers true.
bool CaseSkippedOnThisDisk(DiskFeature feature, const char* caseName);

// For a test that cannot run at all without the feature.
#define SKIP_WHERE_THE_DISK_LACKS(feature)                       \
    if (const char* scrivetWhy = LackedOnThisDisk(feature)) \
    GTEST_SKIP() << scrivetWhy

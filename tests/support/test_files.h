// Real files in a private temporary folder, removed after each test.
#pragma once

#include <string>

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The full Windows path of a name inside the folder.
    std::string Path(const std::string& name) const;

private:
    std::string folder_;
};

void WriteBytes(const std::string& path, const std::string& bytes);
// The whole file; fails the test when it cannot be read.
std::string ReadBytes(const std::string& path);
bool Exists(const std::string& path);
// A file with the given bytes, held open without sharing by another program
// (a process of its own) until the holder goes.
class HeldFile {
public:
    HeldFile(const std::string& path, const std::string& bytes);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

private:
    void* process_ = nullptr;
    void* release_ = nullptr;
};

// A file with the given bytes that cannot be written. Root writes to files
// whatever their attributes, so a test session run as root provides one on a
// read-only mount (SCRIVET_READ_ONLY_FILE), which then holds its own bytes.
std::string ReadOnlyFile(const TempFolder& folder, const std::string& bytes);

// The drive of a small disk that fills up (a test session run as root
// mounts one and names it in SCRIVET_SMALL_DISK), or "" when there is none.
std::string SmallDisk();

// Makes a sparse file of the given size, with no data written.
void MakeSparseFile(const std::string& path, unsigned long long size);

// Who may do what with a file, as its access list says: read from the old
// file a save replaces, and given to the new one where it differs.
#pragma once

#include <windows.h>

#include <memory>

using UniqueDescriptor = std::unique_ptr<void, decltype(&LocalFree)>;

// A file's access list. Most lists fit the room kept here; a longer one is
// given room of its own.
struct Access {
    Access() = default;
    Access(const Access&) = delete;  // the list points into the descriptor
    Access& operator=(const Access&) = delete;
    PACL list = nullptr;
    bool isProtected = false;  // refuses what its folder passes on
    alignas(void*) char room[512];
    UniqueDescriptor longer{nullptr, LocalFree};
};

// Reads the list of an open file (opened with READ_CONTROL).
bool ReadAccess(HANDLE file, Access& access);

// The same entries in the same order, and the same protection.
bool SameAccess(const Access& one, const Access& other);

// Gives the file (opened with WRITE_DAC) the list: its own entries, and
// those the folder passes on unless the list refuses them.
bool GiveAccess(HANDLE file, const Access& access);

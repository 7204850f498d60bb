// Who may do what with a file: its access list read, compared and given.
#include "access_list.h"

#include "file_calls.h"

#include <cstring>

// One request of the system where the list fits the room (each is a round
// trip to the server under Wine, and the usual way asks twice).
bool ReadAccess(HANDLE file, Access& access)
{
    PSECURITY_DESCRIPTOR descriptor = access.room;
    DWORD needed = 0;
    if (!FileSystem.GetKernelObjectSecurity(file, DACL_SECURITY_INFORMATION, descriptor, sizeof access.room,
                                            &needed)) {
        // Only a list too long for the room is asked for again, with needed now holding its size;
        // any other failure ends the read.
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return false;
        // The memory goes back through LocalFree when access does, and has to last as long as the
        // list, which will point into it.
        access.longer.reset(LocalAlloc(LMEM_FIXED, needed));
        descriptor = access.longer.get();
        if (!descriptor
            || !FileSystem.GetKernelObjectSecurity(file, DACL_SECURITY_INFORMATION, descriptor, needed, &needed))
            return false;
    }
    BOOL present = FALSE, defaulted = FALSE;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &access.list, &defaulted))
        return false;
    // A file with no list lets everyone in, while a list without entries lets no one in; null
    // stands for the first.
    if (!present)
        access.list = nullptr;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    access.isProtected = GetSecurityDescriptorControl(descriptor, &control, &revision) && (control & SE_DACL_PROTECTED);
    return true;
}

bool SameAccess(const Access& one, const Access& other)
{
    if (one.isProtected != other.isProtected || !one.list != !other.list)
        return false;
    if (!one.list)
        return true;
    if (one.list->AceCount != other.list->AceCount)
        return false;
    // Entries are compared by their bytes, place by place, so the same rights in another order
    // count as different. The sizes must agree first, which keeps memcmp within both entries.
    for (WORD i = 0; i < one.list->AceCount; ++i) {
        void* a = nullptr;
        void* b = nullptr;
        if (!GetAce(one.list, i, &a) || !GetAce(other.list, i, &b)
            || static_cast<ACE_HEADER*>(a)->AceSize != static_cast<ACE_HEADER*>(b)->AceSize
            || std::memcmp(a, b, static_cast<ACE_HEADER*>(a)->AceSize) != 0)
            return false;
    }
    return true;
}

bool GiveAccess(HANDLE file, const Access& access)
{
    SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION
        | (access.isProtected ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION);
    // Owner, group and audit list are not named in what, so the nulls passed for them change
    // nothing.
    return FileSystem.SetSecurityInfo(file, SE_FILE_OBJECT, what, nullptr, nullptr, access.list, nullptr)
        == ERROR_SUCCESS;
}

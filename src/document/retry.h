// Steps of a save that another program, or a moment's fault, may hold up.
#pragma once

#include <windows.h>

// Virus scanners, indexers and sync clients open each new file the moment
// it appears, for a fraction of a second; a step they hold up is tried
// again, with growing waits, for about two seconds in all.
// A rename over a file another program holds or maps answers "access
// denied" on Windows, "mapped" under Wine.
inline bool IsPassingHold(DWORD error, bool accessToo)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION
        || (accessToo && (error == ERROR_ACCESS_DENIED || error == ERROR_USER_MAPPED_FILE));
}

// The pause before a step is tried again, during which the window still
// answers what other programs send it (retry.cpp).
void PauseBeforeRetry(DWORD milliseconds);

// Runs the step until it succeeds, or fails with an error that may not
// pass, or the waits are over; GetLastError then tells why it failed.
template <typename Step, typename MayPass>
bool RetriedWhile(Step step, MayPass mayPass)
{
    DWORD wait = 10, waited = 0;
    while (!step()) {
        DWORD error = GetLastError();
        if (!mayPass(error) || waited >= 2000) {
            SetLastError(error);
            return false;
        }
        PauseBeforeRetry(wait);
        waited += wait;
        wait = wait < 250 ? wait * 2 : 500;
    }
    return true;
}

template <typename Step>
bool Retried(Step step, bool accessToo = true)
{
    return RetriedWhile(step, [accessToo](DWORD error) { return IsPassingHold(error, accessToo); });
}

// Nothing has the name: no such file, or no such folder on the way.
inline bool IsMissing(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// A network that drops for a moment, another program's hold: an answer may
// come on another try. "Access denied", "not found" and the like stay.
inline bool IsMoment(DWORD error)
{
    return IsPassingHold(error, false) || error == ERROR_NETNAME_DELETED || error == ERROR_UNEXP_NET_ERR
        || error == ERROR_SEM_TIMEOUT || error == ERROR_NETWORK_BUSY;
}

// A refusal that no other try will change: the disk keeps none of what was
// asked (FAT keeps no access list, a driver may keep no attributes), or
// the user may not have it.
inline bool IsLastingRefusal(DWORD error)
{
    return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_PARAMETER || error == ERROR_INVALID_FUNCTION
        || error == ERROR_CALL_NOT_IMPLEMENTED || error == ERROR_ACCESS_DENIED;
}

// For what a save gives its new file: any failure but a lasting refusal
// may pass.
template <typename Step>
bool TriedUnlessRefused(Step step)
{
    return RetriedWhile(step, [](DWORD error) { return !IsLastingRefusal(error); });
}

// For what puts an old file back as it was: any failure may pass (a
// network that drops for a moment, a disk that answers late).
template <typename Step>
bool Insisted(Step step)
{
    return RetriedWhile(step, [](DWORD) { return true; });
}

// A file's long name, which the user knows, and its short one, which the
// program reaches it by where the code page cannot hold the long one.
#include "long_names.h"

#include "code_page_names.h"
#include "file_calls.h"
#include "retry.h"

#include <cstring>

void LongName(const char* path, wchar_t (&name)[MAX_PATH])
{
    if (!Widen(path, name, MAX_PATH))
        name[0] = L'\0';
    // Every short name the system makes has a tilde: a path without one is
    // its own long form (and asking would cost a look at every folder).
    if (!std::strchr(path, '~'))
        return;
    // An answer that did not come for a moment (a network that dropped) is
    // asked for again: a save would give the file its short name instead.
    wchar_t longName[MAX_PATH];
    bool known = RetriedWhile(
        [&] {
            DWORD length = FileSystem.GetLongPathNameW(name, longName, MAX_PATH);
            if (length >= MAX_PATH)
                SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return length != 0 && length < MAX_PATH;
        },
        [](DWORD error) {
            return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND && error != ERROR_INVALID_NAME
                && error != ERROR_FILENAME_EXCED_RANGE;
        });
    if (known)
        lstrcpyW(name, longName);
}

namespace {

bool ExactShortForm(const wchar_t* name, char* path, DWORD length)
{
    wchar_t shortName[MAX_PATH];
    DWORD shortLength = FileSystem.GetShortPathNameW(name, shortName, MAX_PATH);
    return shortLength != 0 && shortLength < MAX_PATH && NameInCodePage(shortName, path, length) == NameFit::Exact;
}

} // namespace

bool ShortForm(const wchar_t* name, char* path, DWORD length)
{
    if (ExactShortForm(name, path, length))
        return true;
    // A new file: its folder reached by its short name, and its own name,
    // where the code page holds that.
    const wchar_t* last = wcsrchr(name, L'\\');
    if (!last || lstrlenW(name) >= MAX_PATH)
        return false;
    wchar_t folder[MAX_PATH];
    lstrcpynW(folder, name, static_cast<int>(last - name) + 2);
    char own[MAX_PATH];
    if (NameInCodePage(last + 1, own, MAX_PATH) != NameFit::Exact || !ExactShortForm(folder, path, length))
        return false;
    if (static_cast<DWORD>(lstrlenA(path)) + static_cast<DWORD>(lstrlenA(own)) >= length)
        return false;
    lstrcatA(path, own);
    return true;
}

void SavePathOf(const char* path, SavePath& save)
{
    LongName(path, save.full);
    if (NameInCodePage(save.full, save.reach, MAX_PATH) != NameFit::Exact)
        lstrcpynA(save.reach, path, MAX_PATH);
}

// A file's long name, which the user knows, and its short one, which the
// program reaches it by where the code page cannot hold the long one.
#include "long_names.h"

#include "code_page_names.h"
#include "file_calls.h"
#include "retry.h"

#include <cwchar>

namespace {

// The long form of a path that leads to a file or folder. An answer that
// did not come for a moment (a network that dropped) is asked for again;
// any other failure (a share that denies listing a folder) is final.
bool LongForm(const wchar_t* path, wchar_t (&longName)[MAX_PATH])
{
    return RetriedWhile(
        [&] {
            DWORD length = FileSystem.GetLongPathNameW(path, longName, MAX_PATH);
            if (length >= MAX_PATH)
                SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return length != 0 && length < MAX_PATH;
        },
        IsMoment);
}

// The folder part of a path, with its last backslash; false where it has
// none.
bool FolderOf(const wchar_t* name, wchar_t (&folder)[MAX_PATH])
{
    const wchar_t* last = wcsrchr(name, L'\\');
    if (!last || lstrlenW(name) >= MAX_PATH)
        return false;
    lstrcpynW(folder, name, static_cast<int>(last - name) + 2);
    return true;
}

ShortReach ExactShortForm(const wchar_t* name, char* path, DWORD length)
{
    wchar_t shortName[MAX_PATH];
    DWORD shortLength = 0;
    const bool answered = RetriedWhile(
        [&] {
            shortLength = FileSystem.GetShortPathNameW(name, shortName, MAX_PATH);
            if (shortLength >= MAX_PATH)
                SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return shortLength != 0 && shortLength < MAX_PATH;
        },
        IsMoment);
    if (!answered)
        return IsMissing(GetLastError()) ? ShortReach::Missing : ShortReach::NoShortName;
    if (NameInCodePage(shortName, path, length) != NameFit::Exact)
        return SameFileName(shortName, name) ? ShortReach::NoShortName : ShortReach::NotInCodePage;
    // The short name must lead back to this very name, not to a file that
    // took it meanwhile.
    wchar_t back[MAX_PATH];
    if (!LongForm(shortName, back) || !SameFileName(back, name))
        return ShortReach::NoShortName;
    return ShortReach::Exact;
}

} // namespace

void LongName(const char* path, wchar_t (&name)[MAX_PATH])
{
    wchar_t wide[MAX_PATH];
    if (!Widen(path, wide, MAX_PATH))
        wide[0] = L'\0';
    LongName(wide, name);
}

void LongName(const wchar_t* path, wchar_t* name)
{
    lstrcpynW(name, path, MAX_PATH);
    // Every short name the system makes has a tilde: a path without one is
    // its own long form (and asking would cost a look at every folder).
    if (!wcschr(path, L'~'))
        return;
    wchar_t longName[MAX_PATH];
    if (LongForm(name, longName)) {
        lstrcpyW(name, longName);
        return;
    }
    // A name just chosen for a new file: its folder's long form, and its own
    // name.
    wchar_t folder[MAX_PATH];
    if (!IsMissing(GetLastError()) || !FolderOf(name, folder) || !LongForm(folder, longName))
        return;
    const wchar_t* own = name + lstrlenW(folder);
    size_t folderLength = wcslen(longName);
    if (folderLength > 0 && longName[folderLength - 1] != L'\\')
        longName[folderLength++] = L'\\';
    if (folderLength + wcslen(own) >= MAX_PATH)
        return;
    lstrcpyW(longName + folderLength, own);
    lstrcpyW(name, longName);
}

ShortReach ShortForm(const wchar_t* name, char* path, DWORD length)
{
    ShortReach own = ExactShortForm(name, path, length);
    if (own != ShortReach::Missing)
        return own;
    // A new file: its folder reached by its short name, and its own name,
    // where the code page holds that.
    wchar_t folder[MAX_PATH];
    char ownName[MAX_PATH];
    if (!FolderOf(name, folder) || NameInCodePage(name + lstrlenW(folder), ownName, MAX_PATH) != NameFit::Exact
        || ExactShortForm(folder, path, length) != ShortReach::Exact)
        return ShortReach::Missing;
    if (static_cast<DWORD>(lstrlenA(path)) + static_cast<DWORD>(lstrlenA(ownName)) >= length)
        return ShortReach::Missing;
    lstrcatA(path, ownName);
    return ShortReach::Exact;
}

void SavePathOf(const wchar_t* full, SavePath& save)
{
    lstrcpynW(save.full, full, MAX_PATH);
    save.missing = false;
    if (NameInCodePage(save.full, save.reach, MAX_PATH) == NameFit::Exact)
        return;
    const ShortReach reach = ShortForm(save.full, save.reach, MAX_PATH);
    if (reach != ShortReach::Exact)
        save.reach[0] = '\0';
    save.missing = reach == ShortReach::Missing;
}

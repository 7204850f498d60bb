// Saves a text over a file as the program does, on the program's own main
// window, and ends: exit code 0 when the save succeeded. A failure's message
// is answered at once, so that nothing waits for a user.
// Usage: saver [--opened] TARGET TEXT-FILE [SAID-FILE]
// With --opened the target is opened first, as File Open does, so the save
// is a Save of an opened file; without it, a Save As to the name. SAID-FILE
// is made once the save has answered success. The target may have letters
// the code page lacks: it is named as the Save dialog names it.
#include "code_page_names.h"
#include "document.h"
#include "editor_window.h"
#include "long_names.h"

#include <shellapi.h>

#include <string>

namespace {

// Closes each message box as it appears.
LRESULT CALLBACK AnswerMessages(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE)
        PostMessageA(reinterpret_cast<HWND>(wParam), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

std::string FileBytes(const char* path)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    std::string bytes(file == INVALID_HANDLE_VALUE ? 0 : GetFileSize(file, nullptr), '\0');
    DWORD read = 0;
    if (!bytes.empty())
        ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return bytes;
}

// Names the document as the Save dialog does: by the name itself where
// the code page holds it, else by its short name, else (a new name) by a
// spelling that names no file until the save has made it.
bool NameTarget(const wchar_t* target)
{
    char path[MAX_PATH];
    if (NameInCodePage(target, path, MAX_PATH) != NameFit::Exact && ShortForm(target, path, MAX_PATH) != ShortReach::Exact
        && !NameNoFileHas(target, path, MAX_PATH))
        return false;
    NameDocument(path, target);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const bool opened = argc > 1 && lstrcmpA(argv[1], "--opened") == 0;
    if (opened) {
        --argc;
        ++argv;
    }
    if (argc != 3 && argc != 4)
        return 2;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    HWND window = CreateEditorWindow();
    if (!window || !wide || count < 2)
        return 3;
    SetWindowsHookExA(WH_CBT, AnswerMessages, nullptr, GetCurrentThreadId());
    if (!NameTarget(wide[count - argc + 1]))
        return 3;
    if (opened && !LoadDocument(window, EDITOR_ID))
        return 4;
    PutEditorText(window, FileBytes(argv[2]));
    if (!StoreDocument(window, EDITOR_ID))
        return 1;
    if (argc == 4)
        CloseHandle(CreateFileA(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    return 0;
}

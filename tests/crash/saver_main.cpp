// Saves a text over a file as the program does, on the program's own main
// window, and ends: exit code 0 when the save succeeded. A failure's message
// is answered at once, so that nothing waits for a user.
// Usage: saver TARGET TEXT-FILE
#include "document.h"
#include "editor_window.h"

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

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    HWND window = CreateEditorWindow();
    if (!window)
        return 3;
    SetWindowsHookExA(WH_CBT, AnswerMessages, nullptr, GetCurrentThreadId());
    PutEditorText(window, FileBytes(argv[2]));
    lstrcpynA(DocumentPath, argv[1], MAX_PATH);
    return StoreDocument(window, EDITOR_ID) ? 0 : 1;
}

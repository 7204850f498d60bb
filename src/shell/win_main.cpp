// Program entry: sets up the main window and runs the message loop.
#include "shell.h"

#include "resource_ids.h"

namespace {

// Libraries asked for by name (those the file dialogs bring in, and theirs)
// come from the system folder only, never from the program's own folder: a
// program started from a Downloads folder must not load what a web page
// left there. Windows 7 has the call only with an update; without it, the
// current folder at least is left out.
void LoadLibrariesFromTheSystemOnly()
{
    using SetDefaultDirectories = BOOL(WINAPI*)(DWORD);
    auto setDefault = reinterpret_cast<SetDefaultDirectories>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetDefaultDllDirectories")));
    if (!setDefault || !setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32))
        SetDllDirectoryA("");
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand)
{
    LoadLibrariesFromTheSystemOnly();
    LoadStringW(instance, STR_APP_TITLE, AppTitle, sizeof AppTitle / sizeof AppTitle[0]);
    LoadStringW(instance, STR_WINDOW_CLASS, WindowClassName, sizeof WindowClassName / sizeof WindowClassName[0]);
    RegisterMainWindowClass(instance);
    HWND window = CreateMainWindow(instance, showCommand);
    if (!window)
        return 0;

    HACCEL accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(RES_ACCELERATORS));
    MSG message = {};
    // The wide loop: the ANSI one would turn each typed character the code
    // page lacks into another by "best fit" before the editor saw it. The
    // system converts the messages of the ANSI editor itself.
    // GetMessageW answers -1 on an error; that must end the loop, not spin it.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Translated for the main window whichever window has the focus, so
        // the About keys work from the editor too.
        if (!TranslateAcceleratorW(window, accelerators, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return static_cast<int>(message.wParam);
}

// The floor for start-up and memory: the least a Win32 program can do to
// show one window with a multi-line edit child, built the same way as the
// editor. With a file argument it also holds that file's text in its edit
// control, as the editor does after opening it, for its peak memory to be
// read.
#include <windows.h>


namespace {

LRESULT CALLBACK FloorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "",
                        WS_CHILD | WS_VISIBLE | WS_MAXIMIZE | WS_VSCROLL | WS_HSCROLL | ES_NOHIDESEL | ES_MULTILINE,
                        0, 0, 0, 0, window, reinterpret_cast<HMENU>(1000), nullptr, nullptr);
        SendDlgItemMessageA(window, 1000, EM_SETLIMITTEXT, 0, 0);
        SetWindowTextA(window, "Untitled - Floor");
        return 0;
    case WM_SIZE:
        SetWindowPos(GetDlgItem(window, 1000), nullptr, 0, 0, LOWORD(lParam), HIWORD(lParam),
                     SWP_NOZORDER | SWP_NOMOVE);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Puts the file's bytes into the edit control the cheapest way there is.
void HoldFile(HWND window, const char* path)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD size = GetFileSize(file, nullptr), read = 0;
    char* text = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, size + 1));
    ReadFile(file, text, size, &read, nullptr);
    CloseHandle(file);
    text[read] = '\0';
    SetDlgItemTextA(window, 1000, text);
    HeapFree(GetProcessHeap(), 0, text);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int showCommand)
{
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = FloorProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = "SCRIVETFLOOR";
    RegisterClassExA(&windowClass);
    HWND window = CreateWindowExA(0, "SCRIVETFLOOR", "Floor", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT,
                                  0, nullptr, nullptr, instance, nullptr);
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    if (commandLine && *commandLine) {
        HoldFile(window, commandLine);
        // The bench script reads this process's peak from outside meanwhile.
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "loaded\n", 7, &written, nullptr);
        Sleep(3000);
        return 0;
    }
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}

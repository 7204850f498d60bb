// The floors the benchmarks compare the program with: a bare window with the
// editor's edit child, and the least way to put a file's text into it.
#pragma once

#include <windows.h>

constexpr int FloorEditorId = 1000;

// A window that only makes and sizes its edit child, and gives it the
// keyboard at once, as the program must (so that the user can type at
// once): a floor whose child waited for the window's activation to get it
// measured less than the program's work.
inline void CreateFloorEditor(HWND window)
{
    SetFocus(CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "",
                             WS_CHILD | WS_VISIBLE | WS_MAXIMIZE | WS_VSCROLL | WS_HSCROLL | ES_NOHIDESEL
                                 | ES_MULTILINE,
                             0, 0, 0, 0, window, reinterpret_cast<HMENU>(FloorEditorId), nullptr, nullptr));
    SendDlgItemMessageA(window, FloorEditorId, EM_SETLIMITTEXT, 0, 0);
}

// What both floors' windows do with the messages they handle: true where
// the message is answered.
inline bool FloorHandles(HWND window, UINT message, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        CreateFloorEditor(window);
        return true;
    case WM_SIZE:
        SetWindowPos(GetDlgItem(window, FloorEditorId), nullptr, 0, 0, LOWORD(lParam), HIWORD(lParam),
                     SWP_NOZORDER | SWP_NOMOVE);
        return true;
    case WM_DESTROY:
        PostQuitMessage(0);
        return true;
    }
    return false;
}

inline LRESULT CALLBACK FloorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return FloorHandles(window, message, lParam) ? 0 : DefWindowProcA(window, message, wParam, lParam);
}

inline HWND CreateFloorWindow(HINSTANCE instance, const char* className, int showCommand)
{
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = FloorWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = className;
    RegisterClassExA(&windowClass);
    HWND window = CreateWindowExA(0, className, "Floor", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0,
                                  nullptr, nullptr, instance, nullptr);
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    return window;
}

// One read of the whole file and the control's own taking of its bytes.
inline void FloorOpen(HWND window, int editorId, const char* path)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD size = GetFileSize(file, nullptr), read = 0;
    char* text = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, size + 1));
    ReadFile(file, text, size, &read, nullptr);
    CloseHandle(file);
    text[read] = '\0';
    SetDlgItemTextA(window, editorId, text);
    HeapFree(GetProcessHeap(), 0, text);
}

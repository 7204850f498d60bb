// The floors the benchmarks compare the program with: a bare window with the
// editor's edit child, and the least way to put a file's text into it.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include "resource_ids.h"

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

// The program's Open command at its least: the system's Open dialog, its
// library loaded only now (as the program loads it), then the file's text
// into the edit child.
inline void FloorOpenThroughDialog(HWND window)
{
    using OpenDialog = BOOL(WINAPI*)(OPENFILENAMEW*);
    auto open = reinterpret_cast<OpenDialog>(reinterpret_cast<void (*)()>(
        GetProcAddress(LoadLibraryA("comdlg32.dll"), "GetOpenFileNameW")));
    wchar_t path[MAX_PATH] = L"";
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = window;
    dialog.lpstrFile = path;
    dialog.nMaxFile = MAX_PATH;
    dialog.Flags = OFN_HIDEREADONLY;
    char narrow[MAX_PATH];
    if (open && open(&dialog) && WideCharToMultiByte(CP_ACP, 0, path, -1, narrow, MAX_PATH, nullptr, nullptr))
        FloorOpen(window, FloorEditorId, narrow);
}

// What both floors' windows do with the messages they handle: true where
// the message is answered.
inline bool FloorHandles(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) != CMD_FILE_OPEN)
            return false;
        FloorOpenThroughDialog(window);
        return true;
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
    return FloorHandles(window, message, wParam, lParam) ? 0 : DefWindowProcA(window, message, wParam, lParam);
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

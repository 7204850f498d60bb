// The test's editor window: the program's editor styles, with the editor's
// notifications routed to the document logic as the main window routes them.
#include "editor_window.h"

#include "document.h"

#include <vector>

namespace {

const char TestWindowClass[] = "ScrivetTestWindow";

LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        HWND editor = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "",
                                      WS_CHILD | WS_VISIBLE | WS_MAXIMIZE | WS_VSCROLL | WS_HSCROLL
                                          | ES_NOHIDESEL | ES_MULTILINE,
                                      0, 0, 0, 0, window, reinterpret_cast<HMENU>(EDITOR_ID),
                                      nullptr, nullptr);
        SendMessageA(editor, EM_SETLIMITTEXT, 0, 0);
        SetFocus(editor);
        RefreshTitle(window);
        return 0;
    }
    case WM_SIZE:
        SetWindowPos(GetDlgItem(window, EDITOR_ID), nullptr, 0, 0, LOWORD(lParam), HIWORD(lParam),
                     SWP_NOZORDER | SWP_NOMOVE);
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == EDITOR_ID) {
            TrackEditorNotification(HIWORD(wParam));
            return 0;
        }
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

HWND CreateEditorWindow()
{
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = TestWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = TestWindowClass;
    RegisterClassExA(&windowClass);
    HWND window = CreateWindowExA(0, TestWindowClass, "Scrivet", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0,
                                  400, 300, nullptr, nullptr, windowClass.hInstance, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    return window;
}

std::string EditorText(HWND window)
{
    HWND editor = GetDlgItem(window, EDITOR_ID);
    std::vector<char> text(GetWindowTextLengthA(editor) + 1);
    int length = GetWindowTextA(editor, text.data(), static_cast<int>(text.size()));
    return std::string(text.data(), length);
}

std::string Caption(HWND window)
{
    char caption[MAX_PATH + 32] = "";
    GetWindowTextA(window, caption, sizeof caption);
    return caption;
}

void PutEditorText(HWND window, const std::string& text)
{
    SetDlgItemTextA(window, EDITOR_ID, text.c_str());
}

void TypeIntoEditor(HWND window, const std::string& text)
{
    HWND editor = GetDlgItem(window, EDITOR_ID);
    for (unsigned char c : text)
        SendMessageA(editor, WM_CHAR, c == '\n' ? '\r' : c, 1);
}

// The program's own main window, made in the test's process from the
// program's class and resources, which each test program links in.
#include "editor_window.h"

#include "document.h"
#include "resource_ids.h"
#include "shell.h"

#include <vector>

HWND CreateEditorWindow()
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    LoadStringW(instance, STR_APP_TITLE, AppTitle, sizeof AppTitle / sizeof AppTitle[0]);
    LoadStringW(instance, STR_WINDOW_CLASS, WindowClassName, sizeof WindowClassName / sizeof WindowClassName[0]);
    RegisterMainWindowClass(instance);
    return CreateMainWindow(instance, SW_SHOWNORMAL);
}

void DestroyEditorWindow(HWND window)
{
    if (IsWindow(window))
        DestroyWindow(window);
    // The window's end posts the quit message; it must not end the next
    // test's dialogs.
    MSG quit;
    while (PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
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

// As the title bar shows it: GetWindowTextW would ask the window's ANSI
// procedure, which hands it over in the code page.
std::wstring UnicodeCaption(HWND window)
{
    wchar_t caption[MAX_PATH + 32] = L"";
    InternalGetWindowText(window, caption, MAX_PATH + 32);
    return caption;
}

void PutEditorText(HWND window, const std::string& text)
{
    SetEditorText(window, EDITOR_ID, text.c_str());
}

void TypeIntoEditor(HWND window, const std::string& text)
{
    HWND editor = GetDlgItem(window, EDITOR_ID);
    for (unsigned char c : text)
        SendMessageA(editor, WM_CHAR, c == '\n' ? '\r' : c, 1);
}

std::wstring EditorUnicodeText(HWND window)
{
    HWND editor = GetDlgItem(window, EDITOR_ID);
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(editor)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(editor, &text[0], static_cast<int>(text.size()))));
    return text;
}

// The start-up floor that does the program's own work and nothing of the
// editor's: the program's resources (its manifest among them), a Unicode
// class with the program's icons and menu, the caption set as the program
// sets it, the edit child given the keyboard, and the loop that translates
// the program's accelerators. What the program does beyond this is its
// own cost.
#include "floor.h"

namespace {

LRESULT CALLBACK ProgramFloorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) {
        CreateFloorEditor(window);
        SetWindowTextW(window, L"Untitled - Scrivet");
        return 0;
    }
    return FloorHandles(window, message, wParam, lParam) ? 0 : DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand)
{
    wchar_t title[64];
    LoadStringW(instance, STR_APP_TITLE, title, sizeof title / sizeof title[0]);
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = ProgramFloorProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(RES_ICON_LARGE));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszMenuName = MAKEINTRESOURCEW(RES_MAIN_MENU);
    windowClass.lpszClassName = L"SCRIVETWORK";
    windowClass.hIconSm = LoadIconW(instance, MAKEINTRESOURCEW(RES_ICON_SMALL));
    RegisterClassExW(&windowClass);
    HWND window = CreateWindowExW(0, L"SCRIVETWORK", title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0,
                                  nullptr, nullptr, instance, nullptr);
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    HACCEL accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(RES_ACCELERATORS));
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!TranslateAcceleratorW(window, accelerators, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return 0;
}

// The program's frame: entry point, main window and About box.
#pragma once

#include <windows.h>

// Set once at start-up.
extern HINSTANCE AppInstance;
extern wchar_t AppTitle[100];
extern wchar_t WindowClassName[100];

void RegisterMainWindowClass(HINSTANCE instance);
HWND CreateMainWindow(HINSTANCE instance, int showCommand);
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

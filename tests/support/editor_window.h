// The program's real main window with its editor EDITOR_ID, for running the
// document commands on, and what the tests read and type into it.
#pragma once

#include <windows.h>

#include <string>

HWND CreateEditorWindow();
void DestroyEditorWindow(HWND window);

std::string EditorText(HWND window);
// The same as the editor keeps it, in Unicode.
std::wstring EditorUnicodeText(HWND window);
std::string Caption(HWND window);
// The same as the window keeps it, in Unicode.
std::wstring UnicodeCaption(HWND window);
// Puts text into the editor as the program does (no change notification).
void PutEditorText(HWND window, const std::string& text);
// Types characters into the editor as the keyboard would deliver them.
void TypeIntoEditor(HWND window, const std::string& text);

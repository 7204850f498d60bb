// A real top-level window holding a real multi-line edit child EDITOR_ID,
// made as the program makes its own, for running the document commands on.
#pragma once

#include <windows.h>

#include <string>

HWND CreateEditorWindow();

std::string EditorText(HWND window);
std::string Caption(HWND window);
// Puts text into the editor as the program does (no change notification).
void PutEditorText(HWND window, const std::string& text);
// Types characters into the editor as the keyboard would deliver them.
void TypeIntoEditor(HWND window, const std::string& text);

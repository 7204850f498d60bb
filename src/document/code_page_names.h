// Names in the system's code page: every name the program works with is
// one, whether the user chose it in a dialog or the system handed it back.
#pragma once

#include <windows.h>

// How a wide name fits the code page. A name the code page cannot hold
// exactly is Unrepresentable: any path made of it by "best fit" would name
// another file.
enum class NameFit { Exact, Unrepresentable, TooLong };

// Converts the name into path (length bytes at most, with its NUL) where
// the code page holds it exactly.
NameFit NameInCodePage(const wchar_t* name, char* path, DWORD length);

// The name in the code page widened: exact, since every character of the
// code page has its Unicode one. False when it does not fit.
bool Widen(const char* name, wchar_t* wide, int length);

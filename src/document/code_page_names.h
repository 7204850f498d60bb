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

// Whether two names are one to the file system: equal letter for letter,
// case aside (by the system's own upper-case table). Unlike the sorting
// comparisons (lstrcmpi, CompareString), it ignores no character: a soft
// hyphen makes another name. A length of -1 reads up to the NUL.
bool SameFileName(const wchar_t* one, int oneLength, const wchar_t* other, int otherLength);
bool SameFileName(const wchar_t* one, const wchar_t* other);
bool SameFileName(const char* one, const char* other);

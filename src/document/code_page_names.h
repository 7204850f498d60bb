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

// A spelling of the name in the code page that names no file, for a
// document whose name has no spelling there yet (a new name the code page
// cannot hold): each letter the code page lacks becomes '?', which no
// file's name may hold. False where it does not fit.
bool NameNoFileHas(const wchar_t* name, char* path, DWORD length);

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

// The first few letters of a text that the code page does not hold, each
// once, for a message; a letter of two units (an emoji) is one.
struct LetterList {
    static const int Most = 5;
    wchar_t letters[Most][3] = {};
    int count = 0;
    void Add(const wchar_t* letter, int units);
    bool Full() const { return count == Most; }
    // "Ł, ź, 日"
    void Join(wchar_t* text, int room) const;
};

// The letters of a name that the code page cannot hold exactly.
void LettersOutsideCodePage(const wchar_t* name, LetterList& letters);

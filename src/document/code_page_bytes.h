// The bytes of a single-byte code page (Western, Cyrillic and the like) for
// the characters of the editor's text: a table made once from the code
// page, which converts a text and tells at once whether every character
// has a byte.
#pragma once

#include <windows.h>

struct SingleByteTable {
    // The byte for each character, 0 for one the code page has no byte for
    // (or holds only by "best fit").
    unsigned char bytes[65536];
    // Some byte below 0x80 is another character.
    bool asciiChanged;
};

// Fills the table from the code page; false for a code page of more than
// one byte a character, which the table cannot hold.
bool MakeSingleByteTable(UINT codePage, SingleByteTable& table);

// Converts the length characters into as many bytes at out; false at the
// first character that has no byte (what is at out is then of no use).
// out may be the text itself: the bytes then take the first half of its
// room, and where the conversion fails, the first characters are lost.
bool ConvertBySingleByteTable(const SingleByteTable& table, const wchar_t* text, int length, char* out);

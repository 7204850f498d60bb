// A single-byte code page's bytes for the characters of a text.
#include "code_page_bytes.h"

#include <cstring>

bool MakeSingleByteTable(UINT codePage, SingleByteTable& table)
{
    CPINFO info;
    if (!GetCPInfo(codePage, &info) || info.MaxCharSize != 1)
        return false;
    std::memset(table.bytes, 0, sizeof table.bytes);
    // Each byte's character, given the byte the code page itself gives that
    // character (where two bytes show one character, the one a conversion
    // of it writes).
    for (int b = 1; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        wchar_t character = 0;
        if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, &byte, 1, &character, 1) != 1 || character == 0)
            continue;
        char back = 0;
        BOOL usedDefault = FALSE;
        if (WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, &character, 1, &back, 1, nullptr, &usedDefault) == 1
            && !usedDefault && back != 0)
            table.bytes[character] = static_cast<unsigned char>(back);
    }
    table.asciiChanged = false;
    for (int c = 1; c < 0x80; ++c)
        table.asciiChanged = table.asciiChanged || table.bytes[c] != c;
    return true;
}

bool ConvertBySingleByteTable(const SingleByteTable& table, const wchar_t* text, int length, char* out)
{
    int i = 0;
    for (; i < length;) {
        // Plain ASCII four characters a step: most text is mostly ASCII.
        if (!table.asciiChanged && i + 4 <= length && (text[i] | text[i + 1] | text[i + 2] | text[i + 3]) < 0x80) {
            out[i] = static_cast<char>(text[i]);
            out[i + 1] = static_cast<char>(text[i + 1]);
            out[i + 2] = static_cast<char>(text[i + 2]);
            out[i + 3] = static_cast<char>(text[i + 3]);
            i += 4;
            continue;
        }
        const unsigned char byte = table.bytes[text[i]];
        if (byte == 0 && text[i] != 0)
            return false;
        out[i++] = static_cast<char>(byte);
    }
    return true;
}

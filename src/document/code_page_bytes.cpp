// A single-byte code page's bytes for the characters of a text.
#include "code_page_bytes.h"

#include <cstdint>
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

namespace {

// Two characters below 0x80 side by side, as one 32-bit load holds them
// (Windows is little-endian everywhere), as their two bytes.
inline unsigned PackTwo(std::uint32_t pair)
{
    return (pair | (pair >> 8)) & 0xFFFFu;
}

// Eight characters a step while all of them are plain ASCII, which most
// text mostly is; false where one is not. The characters are all read
// before a byte is written: out may be where they are.
inline bool ConvertEightAscii(const wchar_t* text, char* out)
{
    // Built where a character takes four bytes (the bench's native
    // harness), the characters go one at a time.
    if (sizeof(wchar_t) != 2)
        return false;
    std::uint32_t pairs[4];
    std::memcpy(pairs, text, sizeof pairs);
    if (((pairs[0] | pairs[1] | pairs[2] | pairs[3]) & 0xFF80FF80u) != 0)
        return false;
    const std::uint32_t bytes[2] = {PackTwo(pairs[0]) | PackTwo(pairs[1]) << 16,
                                    PackTwo(pairs[2]) | PackTwo(pairs[3]) << 16};
    std::memcpy(out, bytes, sizeof bytes);
    return true;
}

} // namespace

bool ConvertBySingleByteTable(const SingleByteTable& table, const wchar_t* text, int length, char* out)
{
    int i = 0;
    while (i < length) {
        if (!table.asciiChanged && i + 8 <= length && ConvertEightAscii(text + i, out + i)) {
            i += 8;
            continue;
        }
        const unsigned long character = static_cast<unsigned long>(text[i]);
        if ((character >> 16) != 0)
            return false;
        const unsigned char byte = table.bytes[character];
        if (byte == 0 && text[i] != 0)
            return false;
        out[i++] = static_cast<char>(byte);
    }
    return true;
}

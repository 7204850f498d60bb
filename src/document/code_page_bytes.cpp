// A single-byte code page's bytes for the characters of a text.
#include "code_page_bytes.h"

#include <cstring>

#if defined(_M_IX86) || defined(_M_X64) || defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#endif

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

#if defined(_WIN32) && (defined(_M_IX86) || defined(_M_X64) || defined(__i386__) || defined(__x86_64__))
#define SCRIVET_SSE2 1
#endif

#if SCRIVET_SSE2
// Every processor Windows 8 and later run on has SSE2; Windows 7 also ran
// on some without it.
bool HasSse2()
{
    static const bool has = IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != 0;
    return has;
}

// Sixteen characters a step while all of them are plain ASCII, which most
// text mostly is: answers how many it converted, stopping before the first
// step that holds another character. A step's characters are all read
// before its bytes are written: out may be where they are, its bytes then
// never reaching characters not yet read.
#if defined(__GNUC__)
__attribute__((target("sse2")))
#endif
int ConvertAsciiSixteenAStep(const wchar_t* text, int length, char* out)
{
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i none = _mm_setzero_si128();
    int i = 0;
    for (; i + 16 <= length; i += 16) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + 8));
        const __m128i beyond = _mm_and_si128(_mm_or_si128(first, second), high);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(beyond, none)) != 0xFFFF)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(first, second));
    }
    return i;
}
#endif

} // namespace

bool ConvertBySingleByteTable(const SingleByteTable& table, const wchar_t* text, int length, char* out)
{
    int i = 0;
    while (i < length) {
#if SCRIVET_SSE2
        if (!table.asciiChanged && HasSse2() && (i & 15) == 0) {
            i += ConvertAsciiSixteenAStep(text + i, length - i, out + i);
            if (i >= length)
                break;
        }
#endif
        // The step that held another character, and what is left after
        // the last whole step, one character at a time.
        const int end = i + 16 < length ? i + 16 : length;
        for (; i < end; ++i) {
            const unsigned long character = static_cast<unsigned long>(text[i]);
            if ((character >> 16) != 0)
                return false;
            const unsigned char byte = table.bytes[character];
            if (byte == 0 && text[i] != 0)
                return false;
            out[i] = static_cast<char>(byte);
        }
    }
    return true;
}

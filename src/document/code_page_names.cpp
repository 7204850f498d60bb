// Names in the system's code page, converted only where they fit exactly.
#include "code_page_names.h"

// Converts there and back: a name is Exact only when both ways succeed and no default character
// was used. After another answer, path is no name to use.
NameFit NameInCodePage(const wchar_t* name, char* path, DWORD length)
{
    // Under a UTF-8 code page every name fits, and the call takes no flags.
    const bool utf8 = GetACP() == CP_UTF8;
    // The system refuses a pointer to usedDefault under UTF-8, so there it stays FALSE and the way
    // back decides.
    BOOL usedDefault = FALSE;
    int bytes = WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, name, -1, path,
                                    static_cast<int>(length), nullptr, utf8 ? nullptr : &usedDefault);
    if (bytes == 0)
        return GetLastError() == ERROR_INSUFFICIENT_BUFFER ? NameFit::TooLong : NameFit::Unrepresentable;
    if (usedDefault)
        return NameFit::Unrepresentable;
    // Only a name that comes back as the very one given names that file.
    wchar_t back[MAX_PATH];
    int characters = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, -1, back, MAX_PATH);
    if (characters == 0 || lstrcmpW(back, name) != 0)
        return NameFit::Unrepresentable;
    return NameFit::Exact;
}

bool NameNoFileHas(const wchar_t* name, char* path, DWORD length)
{
    BOOL usedDefault = FALSE;
    const int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name, -1, path, static_cast<int>(length), "?",
                                          &usedDefault);
    return bytes != 0 && usedDefault;
}

bool Widen(const char* name, wchar_t* wide, int length)
{
    return MultiByteToWideChar(CP_ACP, 0, name, -1, wide, length) != 0;
}

bool SameFileName(const wchar_t* one, int oneLength, const wchar_t* other, int otherLength)
{
    // A comparison that fails gives 0, not CSTR_EQUAL, and so counts as different names.
    return CompareStringOrdinal(one, oneLength, other, otherLength, TRUE) == CSTR_EQUAL;
}

bool SameFileName(const wchar_t* one, const wchar_t* other)
{
    return SameFileName(one, -1, other, -1);
}

bool SameFileName(const char* one, const char* other)
{
    wchar_t wideOne[MAX_PATH], wideOther[MAX_PATH];
    // A name that does not widen into MAX_PATH characters equals none, not even itself.
    return Widen(one, wideOne, MAX_PATH) && Widen(other, wideOther, MAX_PATH) && SameFileName(wideOne, wideOther);
}

void LetterList::Add(const wchar_t* letter, int units)
{
    wchar_t one[3] = {letter[0], units > 1 ? letter[1] : L'\0', L'\0'};
    for (int i = 0; i < count; ++i) {
        if (lstrcmpW(letters[i], one) == 0)
            return;
    }
    // Once full, the list drops further letters, so count stays within the array.
    if (!Full())
        lstrcpyW(letters[count++], one);
}

void LetterList::Join(wchar_t* text, int room) const
{
    text[0] = L'\0';
    // The 5 is a separator of two, a letter of up to two units and the NUL. The fullest list takes
    // 5 * 2 + 4 * 2 = 18 characters, so a room of 64 holds it whole.
    for (int i = 0; i < count && lstrlenW(text) + 5 < room; ++i) {
        if (i > 0)
            lstrcatW(text, L", ");
        lstrcatW(text, letters[i]);
    }
}

void LettersOutsideCodePage(const wchar_t* name, LetterList& letters)
{
    for (const wchar_t* c = name; *c && !letters.Full();) {
        // c[1] is at worst the NUL, which is no low surrogate, so a pair never steps past the end.
        const int units = IS_HIGH_SURROGATE(c[0]) && IS_LOW_SURROGATE(c[1]) ? 2 : 1;
        const wchar_t letter[3] = {c[0], units > 1 ? c[1] : L'\0', L'\0'};
        char bytes[8];
        if (NameInCodePage(letter, bytes, sizeof bytes) != NameFit::Exact)
            letters.Add(letter, units);
        c += units;
    }
}

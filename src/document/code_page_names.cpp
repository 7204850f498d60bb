// Names in the system's code page, converted only where they fit exactly.
#include "code_page_names.h"

NameFit NameInCodePage(const wchar_t* name, char* path, DWORD length)
{
    // Under a UTF-8 code page every name fits, and the call takes no flags.
    const bool utf8 = GetACP() == CP_UTF8;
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

bool Widen(const char* name, wchar_t* wide, int length)
{
    return MultiByteToWideChar(CP_ACP, 0, name, -1, wide, length) != 0;
}

bool SameFileName(const wchar_t* one, int oneLength, const wchar_t* other, int otherLength)
{
    return CompareStringOrdinal(one, oneLength, other, otherLength, TRUE) == CSTR_EQUAL;
}

bool SameFileName(const wchar_t* one, const wchar_t* other)
{
    return SameFileName(one, -1, other, -1);
}

bool SameFileName(const char* one, const char* other)
{
    wchar_t wideOne[MAX_PATH], wideOther[MAX_PATH];
    return Widen(one, wideOne, MAX_PATH) && Widen(other, wideOther, MAX_PATH) && SameFileName(wideOne, wideOther);
}

// The program's own conversion of a text into a single-byte code page's
// bytes: for every one of the 65,536 characters, the byte the system's own
// conversion writes where the code page has that character, and no byte at
// all (so that the user is asked) where it has none or only a "best fit".
#include "code_page_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

struct CodePageCase {
    const char* name;
    UINT codePage;
    bool singleByte;
};

const CodePageCase CodePages[] = {
    {"Western European", 1252, true},
    {"Cyrillic", 1251, true},
    {"Japanese, of two bytes a character", 932, false},
};

// The system's byte for the character, where it has one exactly.
bool SystemByte(UINT codePage, wchar_t character, char& byte)
{
    char bytes[4] = {};
    BOOL usedDefault = FALSE;
    if (WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, &character, 1, bytes, sizeof bytes, nullptr,
                            &usedDefault)
            != 1
        || usedDefault)
        return false;
    wchar_t back = 0;
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, 1, &back, 1) != 1 || back != character)
        return false;
    byte = bytes[0];
    return true;
}

TEST(CodePageBytesTest, EveryCharacterConvertsAsTheSystemConvertsItOrNotAtAll)
{
    for (const CodePageCase& c : CodePages) {
        SCOPED_TRACE(c.name);
        auto table = std::make_unique<SingleByteTable>();
        ASSERT_EQ(MakeSingleByteTable(c.codePage, *table), c.singleByte);
        if (!c.singleByte)
            continue;
        int differing = 0, held = 0;
        for (unsigned code = 1; code < 65536; ++code) {
            const wchar_t character = static_cast<wchar_t>(code);
            char expected = 0, converted = 0;
            const bool has = SystemByte(c.codePage, character, expected);
            const bool converts = ConvertBySingleByteTable(*table, &character, 1, &converted);
            // The same character among ASCII, where the conversion takes
            // sixteen characters a step: at each place of the first step, of
            // the one after it and of what follows the last whole step, in
            // turn.
            wchar_t run[40];
            char runBytes[40], runConverted[40] = {};
            for (int i = 0; i < 40; ++i) {
                run[i] = static_cast<wchar_t>(L'a' + i % 26);
                runBytes[i] = static_cast<char>('a' + i % 26);
            }
            run[code % 40] = character;
            runBytes[code % 40] = expected;
            const bool runConverts = ConvertBySingleByteTable(*table, run, 40, runConverted);
            held += has;
            if (converts != has || (has && converted != expected) || runConverts != has
                || (has && std::memcmp(runConverted, runBytes, sizeof runBytes) != 0)) {
                if (++differing <= 5)
                    ADD_FAILURE() << "U+" << std::hex << code << ": the system's " << has << " "
                                  << (static_cast<int>(expected) & 0xFF) << ", the table's " << converts << " "
                                  << (static_cast<int>(converted) & 0xFF) << ", among ASCII " << runConverts;
            }
        }
        EXPECT_EQ(differing, 0);
        EXPECT_GE(held, 200) << "the code page's characters";
    }
}

// A whole text: ASCII sixteen at a time, then the rest, in the same bytes as
// the system's, whether written elsewhere or over the text itself (as a
// save converts it); a character with no byte anywhere in it stops the
// conversion.
TEST(CodePageBytesTest, ATextConvertsWholeOrNotAtAll)
{
    auto table = std::make_unique<SingleByteTable>();
    ASSERT_TRUE(MakeSingleByteTable(1252, *table));
    struct Case {
        const char* name;
        std::wstring text;
        bool converts;
    };
    const Case cases[] = {
        {"ASCII, not a multiple of sixteen", L"the new text, line one\r\nand two, and three.", true},
        {"accents and the euro among ASCII", L"caf\xE9 \x20AC 12, na\xEFve, and then some more plain text", true},
        {"a letter the code page lacks at the end", L"the new text \x0141", false},
        {"one in a run of ASCII", L"abc\x0141" L"defgh", false},
        {"one after many runs of ASCII", std::wstring(37, L'a') + L"\x00FF\x0100" + std::wstring(20, L'b'), false},
        {"half of a letter beyond the first 65,536", L"ok \xD83D\xDE00", false},
        {"nothing", L"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int length = static_cast<int>(c.text.size());
        std::string expected(c.text.size(), '\0');
        if (length)
            WideCharToMultiByte(1252, 0, c.text.c_str(), length, &expected[0], length, nullptr, nullptr);
        std::string converted(c.text.size(), '\0');
        EXPECT_EQ(ConvertBySingleByteTable(*table, c.text.c_str(), length, &converted[0]), c.converts);
        std::wstring inPlace = c.text;
        auto* over = reinterpret_cast<char*>(&inPlace[0]);
        EXPECT_EQ(ConvertBySingleByteTable(*table, inPlace.c_str(), length, over), c.converts);
        if (c.converts) {
            EXPECT_EQ(converted, expected);
            EXPECT_EQ(std::string(over, c.text.size()), expected) << "over the text";
        }
    }
}

} // namespace

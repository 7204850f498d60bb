// What the real scrivet.exe draws, read off the screen: a path holding a
// backslash, Japanese letters and letters the Western code page lacks, in
// the caption and in a question with its buttons, and every line of the
// About box. Each is compared with the same text drawn here by GDI in the
// font that surface uses; and that font must draw each of those letters as
// a letter: not as the box a font draws for a letter it lacks, and (under
// a Western code page) the backslash not as the yen sign, as a Japanese
// font draws it.
#include "editor_process.h"
#include "resource_ids.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <utility>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

// A picture of a part of the screen, or of text drawn here: one colour a
// pixel.
struct Picture {
    int width = 0, height = 0;
    std::vector<DWORD> pixels;
    DWORD At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

Picture FromBitmap(HDC dc, HBITMAP bitmap, int width, int height)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    Picture picture{width, height, std::vector<DWORD>(static_cast<size_t>(width) * height)};
    GetDIBits(dc, bitmap, 0, height, picture.pixels.data(), &info, DIB_RGB_COLORS);
    for (DWORD& pixel : picture.pixels)
        pixel &= 0xFFFFFF;
    return picture;
}

// The window's rectangle as the screen shows it.
Picture Shot(const RECT& area)
{
    const int width = area.right - area.left, height = area.bottom - area.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    SelectObject(memory, previous);
    Picture picture = FromBitmap(memory, bitmap, width, height);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return picture;
}

Picture ShotOf(HWND window)
{
    RECT area;
    GetWindowRect(window, &area);
    return Shot(area);
}

int Distance(DWORD one, DWORD other)
{
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8)
        d += std::abs(static_cast<int>((one >> shift) & 0xFF) - static_cast<int>((other >> shift) & 0xFF));
    return d;
}

// Which pixels are the text's: those nearer its colour than the ground's.
std::vector<bool> Ink(const Picture& picture, DWORD ink, DWORD ground)
{
    std::vector<bool> inked(picture.pixels.size());
    for (size_t i = 0; i < inked.size(); ++i)
        inked[i] = Distance(picture.pixels[i], ink) < Distance(picture.pixels[i], ground);
    return inked;
}

// The text drawn here in the font, in black on white, cut to the pixels it
// inks.
struct Drawn {
    int width = 0, height = 0;
    std::vector<bool> inked;
};

// Drawn in the colours of the surface it is looked for on: a font drawn
// smooth blends its edges into the ground.
Drawn Draw(const std::wstring& text, const LOGFONTW& font, DWORD ink = 0, DWORD ground = 0xFFFFFF)
{
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HFONT made = CreateFontIndirectW(&font);
    HGDIOBJ previousFont = SelectObject(memory, made);
    SIZE size = {};
    GetTextExtentPoint32W(memory, text.c_str(), static_cast<int>(text.size()), &size);
    const int width = size.cx + 4, height = size.cy + 4;
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    RECT all = {0, 0, width, height};
    HBRUSH brush = CreateSolidBrush(RGB(ground >> 16, (ground >> 8) & 0xFF, ground & 0xFF));
    FillRect(memory, &all, brush);
    DeleteObject(brush);
    SetTextColor(memory, RGB(ink >> 16, (ink >> 8) & 0xFF, ink & 0xFF));
    SetBkMode(memory, TRANSPARENT);
    TextOutW(memory, 2, 2, text.c_str(), static_cast<int>(text.size()));
    SelectObject(memory, previous);
    SelectObject(memory, previousFont);
    Picture picture = FromBitmap(memory, bitmap, width, height);
    DeleteObject(bitmap);
    DeleteObject(made);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    const std::vector<bool> inked = Ink(picture, ink, ground);
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (inked[static_cast<size_t>(y) * width + x]) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    Drawn drawn;
    if (right < 0)
        return drawn;
    drawn.width = right - left + 1;
    drawn.height = bottom - top + 1;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x)
            drawn.inked.push_back(inked[static_cast<size_t>(y) * width + x]);
    }
    return drawn;
}

bool operator==(const Drawn& one, const Drawn& other)
{
    return one.width == other.width && one.height == other.height && one.inked == other.inked;
}

// A surface's colours: its ground, the colour most of it has, and its
// text's, the commonest of those far from the ground.
struct Colours {
    DWORD ink, ground;
};

Colours ColoursOf(const Picture& picture)
{
    std::map<DWORD, int> counts;
    for (DWORD pixel : picture.pixels)
        ++counts[pixel];
    Colours colours = {0, 0};
    int most = -1;
    for (const auto& [colour, count] : counts) {
        if (count > most) {
            most = count;
            colours.ground = colour;
        }
    }
    most = -1;
    for (const auto& [colour, count] : counts) {
        if (Distance(colour, colours.ground) > 300 && count > most) {
            most = count;
            colours.ink = colour;
        }
    }
    return colours;
}

// Whether the picture shows the text as drawn here: somewhere every pixel
// the text inks is inked there too, and nearly all it leaves blank are
// blank there (a button may underline a letter).
bool Shows(const Picture& picture, DWORD ink, DWORD ground, const Drawn& text)
{
    if (text.width == 0)
        return false;
    const std::vector<bool> inked = Ink(picture, ink, ground);
    size_t blanks = 0;
    for (bool pixel : text.inked)
        blanks += !pixel;
    for (int top = 0; top + text.height <= picture.height; ++top) {
        for (int left = 0; left + text.width <= picture.width; ++left) {
            bool all = true;
            size_t inkedBlanks = 0;
            for (int y = 0; y < text.height && all; ++y) {
                for (int x = 0; x < text.width && all; ++x) {
                    const bool there = inked[static_cast<size_t>(top + y) * picture.width + left + x];
                    if (text.inked[static_cast<size_t>(y) * text.width + x])
                        all = there;
                    else
                        inkedBlanks += there;
                }
            }
            if (all && inkedBlanks * 10 <= blanks)
                return true;
        }
    }
    return false;
}

// The same for text drawn here in the font, in the picture's colours.
bool Shows(const Picture& picture, const std::wstring& text, const LOGFONTW& font)
{
    const Colours colours = ColoursOf(picture);
    return Shows(picture, colours.ink, colours.ground, Draw(text, font, colours.ink, colours.ground));
}

// Saves the picture where SCRIVET_PICTURES names a folder, for a person to
// look at.
void Keep(const Picture& picture, const std::string& name)
{
    char folder[MAX_PATH] = "";
    if (!GetEnvironmentVariableA("SCRIVET_PICTURES", folder, MAX_PATH))
        return;
    char locale[32] = "";
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE, locale, sizeof locale);
    const std::string path = std::string(folder) + "\\" + name + "-" + locale + ".ppm";
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return;
    std::fprintf(out, "P6\n%d %d\n255\n", picture.width, picture.height);
    for (DWORD pixel : picture.pixels) {
        const unsigned char rgb[3] = {static_cast<unsigned char>(pixel >> 16), static_cast<unsigned char>(pixel >> 8),
                                      static_cast<unsigned char>(pixel)};
        std::fwrite(rgb, 1, 3, out);
    }
    std::fclose(out);
}

// Letters no font has: where a font lacks a letter it draws one of these
// (its box), or a question mark.
const wchar_t* const Missing[] = {L"\x0378", L"\xE000", L"\xFFFF", L"?"};

// Each letter of the text drawn by the font as a letter of its own: not
// as a box or a question mark, and where the code page is Western, the
// backslash not as the yen sign.
void ExpectEachLetterDrawn(const std::wstring& letters, const LOGFONTW& font, const char* surface)
{
    std::vector<Drawn> boxes;
    for (const wchar_t* missing : Missing)
        boxes.push_back(Draw(missing, font));
    for (wchar_t letter : letters) {
        if (letter == L'?' || letter == L' ')
            continue;
        const Drawn drawn = Draw(std::wstring(1, letter), font);
        for (size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_FALSE(drawn == boxes[i]) << surface << ": U+" << std::hex << static_cast<unsigned>(letter)
                                            << " drawn as the font draws U+"
                                            << static_cast<unsigned>(Missing[i][0]) << " (" << font.lfFaceName
                                            << ")";
        }
    }
    if (GetACP() != 932) {
        EXPECT_FALSE(Draw(L"\\", font) == Draw(L"\x00A5", font))
            << surface << ": the backslash drawn as the yen sign (" << font.lfFaceName << ")";
    }
}

NONCLIENTMETRICSW Metrics()
{
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    return metrics;
}

std::wstring TextOf(HWND window, bool withoutPrefix)
{
    wchar_t text[1024] = L"";
    GetWindowTextW(window, text, 1024);
    std::wstring shown;
    for (const wchar_t* c = text; *c; ++c) {
        if (withoutPrefix && *c == L'&' && c[1] != L'&')
            continue;
        shown += *c;
    }
    return shown;
}

// The children of a window of a class.
std::vector<HWND> Children(HWND parent, const wchar_t* kind)
{
    std::vector<HWND> found;
    for (HWND child = FindWindowExW(parent, nullptr, kind, nullptr); child;
         child = FindWindowExW(parent, child, kind, nullptr))
        found.push_back(child);
    return found;
}

INT_PTR CALLBACK Inert(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

const std::wstring Letters = L"\\\x65E5\x672C\x8A9E\x0141\xF3\x64\x017A";  // \日本語Łódź

class DrawnLettersTest : public ::testing::Test {
protected:
    TempFolder folder;
    EditorProcess editor;
};

// The fonts the windows draw their captions, menus and messages with are
// those of this start's locale, whatever the locale of the prefix's first
// start: the Western character set under the Western code page, the
// Japanese one under the Japanese (Wine writes them for the first start's
// locale, and a Japanese face draws Western windows wide, with blots).
TEST(WindowFontsTest, TheWindowFontsAreThoseOfThisStartsLocale)
{
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    const BYTE expected = GetACP() == 932 ? SHIFTJIS_CHARSET : ANSI_CHARSET;
    const std::pair<const char*, const LOGFONTW*> fonts[] = {
        {"caption", &metrics.lfCaptionFont}, {"small caption", &metrics.lfSmCaptionFont},
        {"menu", &metrics.lfMenuFont},       {"status", &metrics.lfStatusFont},
        {"message", &metrics.lfMessageFont},
    };
    for (const auto& [name, font] : fonts) {
        EXPECT_EQ(font->lfCharSet, expected) << name;
    }
    EXPECT_GE(metrics.lfCaptionFont.lfWeight, FW_BOLD) << "the caption bold";
}

// The caption names the file in full; a question names it too, with its
// buttons; the About box shows every line of its template whole.
TEST_F(DrawnLettersTest, TheCaptionAQuestionAndTheAboutBoxDrawEveryLetter)
{
    // A folder of Japanese letters, a file of letters the Western code page
    // lacks: the program reaches it by its short name, and shows its own.
    const std::wstring japanese = Widened(folder.Path("")) + L"\x65E5\x672C\x8A9E";
    ASSERT_TRUE(CreateDirectoryW(japanese.c_str(), nullptr));
    const std::wstring file = japanese + L"\\\x0141\xF3" L"d\x017A.txt";
    WriteBytes(file, "text");
    wchar_t shortName[MAX_PATH] = L"";
    ASSERT_NE(GetShortPathNameW(file.c_str(), shortName, MAX_PATH), 0u);
    char reach[MAX_PATH] = "";
    WideCharToMultiByte(CP_ACP, 0, shortName, -1, reach, MAX_PATH, nullptr, nullptr);
    editor.Activate();
    ASSERT_TRUE(WaitUntil([&] { return editor.Focus() == editor.Editor(); }));
    PostMessageA(editor.Window(), WM_COMMAND, CMD_FILE_OPEN, 0);
    editor.ChooseInFileDialog("", reach);
    const std::wstring caption = file + L" - Scrivet";
    ASSERT_TRUE(WaitUntil([&] { return TextOf(editor.Window(), false) == caption; }));
    const NONCLIENTMETRICSW metrics = Metrics();

    {
        SCOPED_TRACE("the caption");
        editor.Activate();
        ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == editor.Window(); }));
        RedrawWindow(editor.Window(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
        RECT strip;
        GetWindowRect(editor.Window(), &strip);
        // The caption's text alone: between its icon and its buttons.
        strip.top += GetSystemMetrics(SM_CYFRAME);
        strip.bottom = strip.top + GetSystemMetrics(SM_CYCAPTION) - 1;
        strip.left += GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXSMICON) + 4;
        strip.right -= GetSystemMetrics(SM_CXFRAME) + 3 * GetSystemMetrics(SM_CXSIZE) + 4;
        // Letter by letter: a caption may space its letters wider than
        // text drawn in a row (Wine's does under the Japanese code page).
        for (wchar_t letter : Letters) {
            EXPECT_TRUE(WaitUntil([&] { return Shows(Shot(strip), std::wstring(1, letter), metrics.lfCaptionFont); }))
                << "the caption shows U+" << std::hex << static_cast<unsigned>(letter) << " as its font draws it";
        }
        Keep(Shot(strip), "caption");
        ExpectEachLetterDrawn(Letters, metrics.lfCaptionFont, "the caption");
    }
    {
        SCOPED_TRACE("a question");
        PostMessageA(editor.Editor(), WM_CHAR, 'x', 1);
        ASSERT_TRUE(WaitUntil([&] { return editor.Text() == "textx" || editor.Text() == "xtext"; }));
        PostMessageA(editor.Window(), WM_COMMAND, CMD_FILE_NEW, 0);
        HWND question = editor.WaitForDialog("Scrivet");
        ASSERT_NE(question, nullptr);
        const Picture shot = ShotOf(question);
        Keep(shot, "question");
        const std::vector<HWND> texts = Children(question, L"Static");
        // A long path breaks before a backslash: each of its parts, with
        // the backslash before it, is on one line.
        for (size_t start = 0, end; start < file.size(); start = end) {
            end = file.find(L'\\', start + 1);
            if (end == std::wstring::npos)
                end = file.size();
            const std::wstring part = file.substr(start, end - start);
            bool shown = false;
            for (HWND text : texts)
                shown = shown || Shows(ShotOf(text), part, metrics.lfMessageFont);
            EXPECT_TRUE(shown) << "the question shows " << std::string(part.begin(), part.end())
                               << " as its font draws it";
        }
        ExpectEachLetterDrawn(Letters, metrics.lfMessageFont, "the question");
        const std::vector<HWND> buttons = Children(question, L"Button");
        EXPECT_EQ(buttons.size(), 3u);
        for (HWND button : buttons) {
            const std::wstring label = TextOf(button, true);
            SCOPED_TRACE(std::string(label.begin(), label.end()));
            EXPECT_TRUE(Shows(ShotOf(button), label, metrics.lfMessageFont))
                << "the button shows its label as its font draws it";
            ExpectEachLetterDrawn(label, metrics.lfMessageFont, "a button");
        }
        PostMessageA(question, WM_COMMAND, IDCANCEL, 0);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(question); }));
    }
    {
        SCOPED_TRACE("the About box");
        // The dialog's font, as the same template gives it here.
        HWND own = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(RES_ABOUT_DIALOG), nullptr,
                                      Inert, 0);
        ASSERT_NE(own, nullptr);
        LOGFONTW font = {};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(own, WM_GETFONT, 0, 0)), sizeof font, &font);
        DestroyWindow(own);
        editor.Activate();
        PostMessageA(editor.Window(), WM_COMMAND, CMD_HELP_ABOUT, 0);
        HWND about = editor.WaitForDialog("About");
        ASSERT_NE(about, nullptr);
        Keep(ShotOf(about), "about");
        HDC screen = GetDC(nullptr);
        HFONT made = CreateFontIndirectW(&font);
        HGDIOBJ previous = SelectObject(screen, made);
        RECT box;
        GetWindowRect(about, &box);
        for (HWND text : Children(about, L"Static")) {
            const std::wstring line = TextOf(text, false);
            if (line.empty() || (GetWindowLongW(text, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
                continue;
            SCOPED_TRACE(std::string(line.begin(), line.end()));
            // A centred image's text is one line; the others break at words.
            const bool oneLine = (GetWindowLongW(text, GWL_STYLE) & SS_CENTERIMAGE) != 0;
            RECT area, need = {0, 0, 0, 0};
            GetClientRect(text, &area);
            need.right = area.right;
            DrawTextW(screen, line.c_str(), -1, &need, DT_CALCRECT | DT_NOPREFIX | (oneLine ? DT_SINGLELINE : DT_WORDBREAK));
            EXPECT_LE(need.bottom, area.bottom) << "every line of the text fits its place";
            EXPECT_LE(need.right, area.right);
            RECT place;
            GetWindowRect(text, &place);
            EXPECT_TRUE(place.left >= box.left && place.right <= box.right && place.bottom <= box.bottom)
                << "inside the box";
            EXPECT_TRUE(Shows(ShotOf(text), line.substr(0, line.find(L' ')), font))
                << "the text shown as its font draws it";
            ExpectEachLetterDrawn(line, font, "the About box");
        }
        SelectObject(screen, previous);
        DeleteObject(made);
        ReleaseDC(nullptr, screen);
        PostMessageA(about, WM_COMMAND, IDCANCEL, 0);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(about); }));
    }
}

} // namespace

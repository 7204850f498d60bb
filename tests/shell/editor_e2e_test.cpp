// The real scrivet.exe, started in its own process and worked from outside
// with real keys and clicks: captions, questions, the About box, sizing,
// closing, and the bytes that land on disk.
#include "built_program.h"
#include "editor_process.h"
#include "resource_ids.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

const std::string UntitledQuestion = "The text in the file Untitled has changed\n\nDo you want to save it?";

class EditorTest : public ::testing::Test {
protected:
    void ExpectExitsWithCodeZero()
    {
        DWORD exitCode = 1;
        ASSERT_TRUE(editor.WaitForExit(exitCode)) << "the program did not end";
        EXPECT_EQ(exitCode, 0u);
    }

    // The program sizes its editor when it handles WM_SIZE, in its own
    // process; the check waits for that before it compares.
    void ExpectEditorFillsClientArea()
    {
        RECT client, inside;
        auto measure = [&] {
            GetClientRect(editor.Window(), &client);
            GetWindowRect(editor.Editor(), &inside);
            return inside.right - inside.left == client.right && inside.bottom - inside.top == client.bottom;
        };
        WaitUntil(measure);
        EXPECT_EQ(inside.right - inside.left, client.right);
        EXPECT_EQ(inside.bottom - inside.top, client.bottom);
    }

    TempFolder folder;
    EditorProcess editor;
};

// Wine keeps a menu's items in the process that owns it, so the menu is read
// back in the main window's own tests; here it is worked through its mnemonics.
TEST_F(EditorTest, StartsUntitledAndExitsAtOnceWhenNothingIsUnsaved)
{
    EXPECT_EQ(editor.Caption(), "Untitled - Scrivet");
    EXPECT_NE(GetMenu(editor.Window()), nullptr);

    PickFromFileMenu('X');

    ExpectExitsWithCodeZero();
}

TEST_F(EditorTest, TypedTextSavedAsLandsOnDiskByteForByte)
{
    std::string path = folder.Path("typed.txt");
    TypeText("Hello,\nworld!");
    PickFromFileMenu('A');
    editor.ChooseInFileDialog("Save as", path);

    EXPECT_TRUE(WaitUntil([&] { return editor.Caption() == path + " - Scrivet"; })) << editor.Caption();
    EXPECT_EQ(ReadBytes(path), "Hello,\r\nworld!");
}

TEST_F(EditorTest, NewWithUnsavedTextAsksAndNoClearsTheEditor)
{
    TypeText("draft");
    PickFromFileMenu('N');
    HWND question = editor.WaitForMessage("Scrivet", UntitledQuestion);
    ASSERT_NE(question, nullptr);
    PressKey('N');

    // New clears the text first and names the caption after.
    EXPECT_TRUE(WaitUntil([&] { return editor.Text().empty() && editor.Caption() == "Untitled - Scrivet"; }))
        << editor.Caption();
}

// Text another program puts into the editor counts as a change, however
// it comes: a field's value set from outside (WM_SETTEXT, as automation
// tools set it, for which the editor sends no change notification), a
// replaced selection, a paste, an undo. The close box, New and the end of
// the session each ask about it, and Cancel keeps it.
TEST_F(EditorTest, TextAnotherProgramPutsIntoTheEditorIsAskedAbout)
{
    struct Change {
        const char* name;
        std::function<void(HWND)> make;
    };
    const Change changes[] = {
        {"its value set", [](HWND e) { SendMessageA(e, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("their text")); }},
        {"a selection replaced",
         [](HWND e) { SendMessageA(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("their text")); }},
        {"a paste", [](HWND e) { SendMessageA(e, WM_PASTE, 0, 0); }},
        {"an undo",
         [](HWND e) {
             SendMessageA(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("their text"));
             SendMessageA(e, EM_SETSEL, 0, -1);
             SendMessageA(e, WM_CLEAR, 0, 0);
             SendMessageA(e, WM_UNDO, 0, 0);
         }},
    };
    struct Then {
        const char* name;
        UINT message;
        WPARAM wParam;
    };
    const Then thens[] = {
        {"the close box", WM_CLOSE, 0},
        {"New", WM_COMMAND, CMD_FILE_NEW},
        {"the end of the session", WM_QUERYENDSESSION, 0},
    };
    {
        OwnUntilTheEnd("clipboard");
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, 11);
        lstrcpyA(static_cast<char*>(GlobalLock(copy)), "their text");
        GlobalUnlock(copy);
        SetClipboardData(CF_TEXT, copy);
        CloseClipboard();
        for (const Change& change : changes) {
            for (const Then& then : thens) {
                SCOPED_TRACE(std::string(change.name) + ", then " + then.name);
                ASSERT_TRUE(editor.Running());
                change.make(editor.Editor());
                const std::string text = editor.Text();
                ASSERT_FALSE(text.empty());
                PostMessageA(editor.Window(), then.message, then.wParam, 0);
                HWND question = editor.WaitForMessage("Scrivet", UntitledQuestion);
                ASSERT_NE(question, nullptr);
                PostMessageA(question, WM_COMMAND, IDCANCEL, 0);
                ASSERT_TRUE(WaitUntil([&] { return !IsWindow(question); }));
                EXPECT_EQ(editor.Text(), text) << "Cancel keeps the text";
                EXPECT_EQ(editor.Caption(), "Untitled - Scrivet");
            }
            // Emptied as a user would, for the next change.
            SendMessageA(editor.Editor(), EM_SETSEL, 0, -1);
            SendMessageA(editor.Editor(), WM_CLEAR, 0, 0);
        }
    }
}

TEST_F(EditorTest, OpenShowsTheFilesTextAndPath)
{
    std::string path = folder.Path("letter.txt");
    WriteBytes(path, "Dear reader,\r\nhello.");
    PickFromFileMenu('O');
    editor.ChooseInFileDialog("Open", path);

    EXPECT_TRUE(WaitUntil([&] { return editor.Caption() == path + " - Scrivet"; })) << editor.Caption();
    EXPECT_EQ(editor.Text(), "Dear reader,\r\nhello.");
}

TEST_F(EditorTest, AltQuestionMarkAndAltSlashOpenAboutAndTheTextHasTheKeysAgainAfter)
{
    struct Opening {
        const char* name;
        char key;         // with Alt; 0 for Help, About ... from the menu
        WORD closeKey;    // 0 for the close box
    };
    const Opening openings[] = {
        {"Alt+?, closed with Enter", '?', VK_RETURN},
        {"Alt+/, closed with Esc", '/', VK_ESCAPE},
        {"Alt+?, closed with its close box", '?', 0},
        {"Help, About ..., closed with Enter", 0, VK_RETURN},
    };
    for (const Opening& opening : openings) {
        SCOPED_TRACE(opening.name);
        // The main window hands the focus to the editor whenever it gets it,
        // so after each About box the keys come from the editor again.
        ASSERT_TRUE(WaitUntil([&] { return editor.Focus() == editor.Editor(); })) << "after the last dialog";

        if (opening.key) {
            PressAltCharacter(opening.key);
        } else {
            PressAltCharacter('h');
            PressKey('A');
        }
        HWND about = editor.WaitForDialog("About");
        ASSERT_NE(about, nullptr);
        EXPECT_FALSE(IsWindowEnabled(editor.Window())) << "the About box is modal";
        if (opening.closeKey)
            PressKey(opening.closeKey);
        else
            ClickCloseBox(about);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(about); }));
    }
}

TEST_F(EditorTest, TheEditorFillsTheClientAreaAfterEverySizing)
{
    ExpectEditorFillsClientArea();
    ShowWindow(editor.Window(), SW_MINIMIZE);
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(editor.Window()) != FALSE; }));
    ShowWindow(editor.Window(), SW_RESTORE);
    ASSERT_TRUE(WaitUntil([&] { return !IsIconic(editor.Window()); }));
    ExpectEditorFillsClientArea();
    SetWindowPos(editor.Window(), nullptr, 0, 0, 333, 222, SWP_NOZORDER | SWP_NOMOVE);
    ExpectEditorFillsClientArea();
    ShowWindow(editor.Window(), SW_MAXIMIZE);
    ExpectEditorFillsClientArea();
}

TEST_F(EditorTest, ExitWithUnsavedTextAsksAndCancelKeepsTheText)
{
    TypeText("unsaved");
    PickFromFileMenu('X');
    HWND question = editor.WaitForMessage("Scrivet", UntitledQuestion);
    ASSERT_NE(question, nullptr);
    PressKey(VK_ESCAPE);

    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(question); }));
    EXPECT_TRUE(editor.Running());
    EXPECT_EQ(editor.Text(), "unsaved");
}

TEST_F(EditorTest, TheCloseBoxWithUnsavedTextAsksAndNoEndsTheProgram)
{
    TypeText("unsaved");
    ClickCloseBox(editor.Window());
    HWND question = editor.WaitForMessage("Scrivet", UntitledQuestion);
    ASSERT_NE(question, nullptr);
    PressKey('N');

    ExpectExitsWithCodeZero();
}

TEST_F(EditorTest, TheCloseBoxWithNothingUnsavedEndsTheProgramAtOnce)
{
    ClickCloseBox(editor.Window());

    ExpectExitsWithCodeZero();
}

TEST_F(EditorTest, TypingAndPastingPastThirtyThousandCharactersKeepsEveryOne)
{
    const std::string pasted(40000, 'p');
    PutOnClipboard(pasted);

    PressWithCtrl('V');
    ASSERT_TRUE(WaitUntil([&] { return editor.Text().size() >= pasted.size(); }));
    TypeText("typed");

    EXPECT_TRUE(WaitUntil([&] { return editor.Text() == pasted + "typed"; }))
        << editor.Text().size() << " characters";
}

// After every dialog and message box, and after the user comes back to the
// program, typing lands in the text without a click into it first.
TEST_F(EditorTest, TypingLandsInTheTextAfterEveryDialogAndMessage)
{
    std::string opened = folder.Path("opened.txt"), saved = folder.Path("saved.txt");
    WriteBytes(opened, "opened");
    std::string expected = "opened";
    auto typeAndCheck = [&](const char* after, const std::string& keys) {
        SCOPED_TRACE(after);
        ASSERT_TRUE(WaitUntil([&] { return editor.Focus() == editor.Editor(); }));
        TypeText(keys);
        expected += keys;
        EXPECT_TRUE(WaitUntil([&] { return editor.Text() == expected; })) << editor.Text();
    };

    PickFromFileMenu('O');
    editor.ChooseInFileDialog("Open", opened);
    ASSERT_TRUE(WaitUntil([&] { return editor.Text() == "opened"; }));
    PressWithCtrl(VK_END);
    typeAndCheck("the Open dialog", "a");

    PickFromFileMenu('A');
    editor.ChooseInFileDialog("Save as", saved);
    ASSERT_TRUE(WaitUntil([&] { return editor.Caption() == saved + " - Scrivet"; }));
    typeAndCheck("the Save dialog", "b");

    PressAltCharacter('?');
    HWND about = editor.WaitForDialog("About");
    ASSERT_NE(about, nullptr);
    PressKey(VK_ESCAPE);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(about); }));
    typeAndCheck("the About box", "c");

    PickFromFileMenu('N');
    HWND question = editor.WaitForMessage("Scrivet", "The text in the file " + saved
                                                          + " has changed\n\nDo you want to save it?");
    ASSERT_NE(question, nullptr);
    PressKey(VK_ESCAPE);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(question); }));
    typeAndCheck("a message box", "d");

    // Another window takes the keyboard, then the user comes back.
    HWND other = CreateWindowA("EDIT", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                               nullptr, nullptr);
    SetForegroundWindow(other);
    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == other; }));
    editor.Activate();
    typeAndCheck("switching back to the program", "e");
    DestroyWindow(other);
}

// What the title bar shows, read off the screen: the strip of the caption
// as drawn, beside a window of the same size, icon and caption made here.
std::vector<DWORD> DrawnCaption(HWND window)
{
    RECT frame;
    GetWindowRect(window, &frame);
    const int width = frame.right - frame.left;
    const int height = GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, frame.left, frame.top, SRCCOPY);
    SelectObject(memory, previous);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> pixels(static_cast<size_t>(width) * height);
    GetDIBits(memory, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

std::wstring WindowCaption(HWND window)
{
    wchar_t text[2 * MAX_PATH] = L"";
    InternalGetWindowText(window, text, 2 * MAX_PATH);
    return text;
}

// A window of the program's style and small icon, in its place, active,
// with the caption given: how that caption is drawn.
std::vector<DWORD> ReferenceCaption(HWND place, const std::wstring& caption)
{
    WNDCLASSEXW kind = {};
    kind.cbSize = sizeof kind;
    kind.lpfnWndProc = DefWindowProcW;
    kind.hInstance = GetModuleHandleW(nullptr);
    kind.hIcon = LoadIconW(kind.hInstance, MAKEINTRESOURCEW(RES_ICON_LARGE));
    kind.hIconSm = LoadIconW(kind.hInstance, MAKEINTRESOURCEW(RES_ICON_SMALL));
    kind.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    kind.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    kind.lpszClassName = L"CaptionReference";
    RegisterClassExW(&kind);
    RECT frame;
    GetWindowRect(place, &frame);
    HWND reference = CreateWindowExW(0, L"CaptionReference", caption.c_str(), WS_OVERLAPPEDWINDOW, frame.left,
                                     frame.top, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                     kind.hInstance, nullptr);
    ShowWindow(reference, SW_SHOWNORMAL);
    SetForegroundWindow(reference);
    WaitUntil([&] { return GetForegroundWindow() == reference; });
    RedrawWindow(reference, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    GdiFlush();
    std::vector<DWORD> drawn = DrawnCaption(reference);
    DestroyWindow(reference);
    return drawn;
}

std::wstring ByBestFit(const std::wstring& text)
{
    char narrow[2 * MAX_PATH] = "";
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, narrow, sizeof narrow, nullptr, nullptr);
    wchar_t back[2 * MAX_PATH] = L"";
    MultiByteToWideChar(CP_ACP, 0, narrow, -1, back, 2 * MAX_PATH);
    return back;
}

// The first window of a program the user starts is the active one, and
// is drawn so from the start, before any dialog has come and gone: its
// caption, drawn again where it stands, is the caption of an active window
// of its size, not the grey of an inactive one.
TEST_F(EditorTest, TheWindowIsDrawnActiveFromTheStart)
{
    ASSERT_EQ(editor.Focus(), editor.Editor());
    RedrawWindow(editor.Window(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    Sleep(500);  // the program draws its frame in its own process
    GdiFlush();
    const std::vector<DWORD> drawn = DrawnCaption(editor.Window());
    const std::vector<DWORD> active = ReferenceCaption(editor.Window(), L"Untitled - Scrivet");

    EXPECT_TRUE(drawn == active) << "the caption is drawn as an inactive window's";
}

// A document whose name the code page lacks keeps that name in its caption
// as drawn after the About box, a question and a cancelled dialog, as it
// did when it was opened; never the name by "best fit" (Lódz.txt, ???.txt),
// which may be another file's.
TEST_F(EditorTest, TheCaptionIsDrawnAsTheFilesOwnNameAfterEveryDialog)
{
    const std::wstring names[] = {L"\x0141\xF3" L"d\x017A.txt", L"\x65E5\x672C\x8A9E.txt"};
    for (const std::wstring& name : names) {
        SCOPED_TRACE(&name - names);
        const std::wstring file = Widened(folder.Path("")) + name;
        WriteBytes(file, "text");
        wchar_t shortName[MAX_PATH] = L"";
        ASSERT_NE(GetShortPathNameW(file.c_str(), shortName, MAX_PATH), 0u);
        char reach[MAX_PATH] = "";
        WideCharToMultiByte(CP_ACP, 0, shortName, -1, reach, MAX_PATH, nullptr, nullptr);
        // Wine gives the focus back only once the window is active again.
        editor.Activate();
        ASSERT_TRUE(WaitUntil([&] { return editor.Focus() == editor.Editor(); }));
        PostMessageA(editor.Window(), WM_COMMAND, CMD_FILE_OPEN, 0);
        if (&name != names) {
            // The first file's text has changed: not saved.
            HWND question = editor.WaitForDialog("Scrivet");
            ASSERT_NE(question, nullptr);
            PostMessageA(question, WM_COMMAND, IDNO, 0);
        }
        editor.ChooseInFileDialog("Open", reach);
        const std::wstring caption = file + L" - Scrivet";
        ASSERT_TRUE(WaitUntil([&] { return WindowCaption(editor.Window()) == caption; }));
        ASSERT_TRUE(WaitUntil([&] { return editor.Focus() == editor.Editor(); }));
        TypeText("x");
        ASSERT_TRUE(WaitUntil([&] { return editor.Text() == "textx" || editor.Text() == "xtext"; }));
        const std::vector<DWORD> drawn = ReferenceCaption(editor.Window(), caption);
        ASSERT_NE(drawn, ReferenceCaption(editor.Window(), ByBestFit(caption))) << "the look-alike is drawn otherwise";

        struct Step {
            const char* after;
            WPARAM command;
            const char* caption;
        };
        // Each as the menu starts it, and closed as Esc closes it.
        const Step steps[] = {
            {"the About box", CMD_HELP_ABOUT, "About"},
            {"a question", CMD_FILE_NEW, "Scrivet"},
            {"a cancelled dialog", CMD_FILE_SAVE_AS, "Save as"},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.after);
            editor.Activate();
            PostMessageA(editor.Window(), WM_COMMAND, step.command, 0);
            HWND shown = editor.WaitForDialog(step.caption);
            ASSERT_NE(shown, nullptr);
            PostMessageA(shown, WM_COMMAND, IDCANCEL, 0);
            ASSERT_TRUE(WaitUntil([&] { return !IsWindow(shown); }));
            EXPECT_TRUE(WaitUntil([&] { return DrawnCaption(editor.Window()) == drawn; }))
                << "the caption as drawn names the file by its own name";
        }
    }
}

// Characters the code page lacks reach the editor as typed: from the
// keyboard (as a keyboard of another language sends them), posted as a
// keyboard's characters, and from an input method. The program's own
// message loop carries them.
TEST_F(EditorTest, TypedCharactersReachTheEditorAsTyped)
{
    const std::wstring typed = L"\x0141\xF3\x64\x017A \x65E5\x672C ok";  // Łódź 日本 ok
    enum class Way { Keyboard, PostedCharacters, InputMethod };
    const std::pair<const char*, Way> ways[] = {
        {"from the keyboard", Way::Keyboard},
        {"posted as a keyboard's characters", Way::PostedCharacters},
        {"from an input method", Way::InputMethod},
    };
    for (const auto& [name, way] : ways) {
        SCOPED_TRACE(name);
        SendMessageW(editor.Editor(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
        editor.Activate();
        for (wchar_t c : typed) {
            if (way == Way::Keyboard)
                TypeUnicode(std::wstring(1, c));
            else
                PostMessageW(editor.Editor(), way == Way::InputMethod ? WM_IME_CHAR : WM_CHAR, c, 1);
        }
        EXPECT_TRUE(WaitUntil([&] { return editor.UnicodeText() == typed; }))
            << "the editor holds " << editor.UnicodeText().size() << " characters";
    }
}

// What the code page holds, typed, is saved byte for byte and opens again
// as typed.
TEST_F(EditorTest, TypedCharactersTheCodePageHoldsAreSavedByteForByte)
{
    const std::string path = folder.Path("typed.txt");
    TypeUnicode(L"caf\xE9 \x20AC \xFC\xDF");
    ASSERT_TRUE(WaitUntil([&] { return editor.UnicodeText() == L"caf\xE9 \x20AC \xFC\xDF"; }));
    PickFromFileMenu('A');
    editor.ChooseInFileDialog("Save as", path);
    EXPECT_TRUE(WaitUntil([&] { return editor.Caption() == path + " - Scrivet"; })) << editor.Caption();
    EXPECT_EQ(ReadBytes(path), "caf\xE9 \x80 \xFC\xDF");

    // Emptied from outside: a change, asked about before the Open.
    SendMessageW(editor.Editor(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    // The menu's keys go to the window that has the focus: the editor's
    // again only once the dialog is gone.
    ASSERT_TRUE(WaitUntil([&] { return editor.Focus() == editor.Editor(); })) << "the dialog closed";
    PickFromFileMenu('O');
    HWND question = editor.WaitForDialog("Scrivet");
    ASSERT_NE(question, nullptr);
    PostMessageA(question, WM_COMMAND, IDNO, 0);
    editor.ChooseInFileDialog("Open", path);
    EXPECT_TRUE(WaitUntil([&] { return editor.UnicodeText() == L"caf\xE9 \x20AC \xFC\xDF"; }));
}

// A copy of the program in a folder that also holds libraries named like
// those the file dialogs load (as a Downloads folder may): the dialogs
// load the system's own, never the planted ones.
TEST(LibrarySearchTest, TheFileDialogsLoadNoLibraryFromTheProgramsFolder)
{
    TempFolder folder;
    const std::string built = BuiltProgramPath();
    const std::string planted = built.substr(0, built.find_last_of('\\')) + "\\tests\\planted_library.dll";
    const std::string copy = folder.Path("scrivet.exe");
    ASSERT_TRUE(CopyFileA(built.c_str(), copy.c_str(), TRUE));
    // Under Wine these two are taken from the program's folder when the
    // search is not restricted.
    for (const char* name : {"shcore.dll", "compstui.dll"}) {
        ASSERT_TRUE(CopyFileA(planted.c_str(), folder.Path(name).c_str(), TRUE)) << planted;
    }
    {
        EditorProcess editor(copy);
        PickFromFileMenu('O');
        ASSERT_NE(editor.WaitForDialog("Open"), nullptr);
        PressKey(VK_ESCAPE);
        EXPECT_TRUE(WaitUntil([&] { return editor.Focus() == editor.Editor(); })) << "the dialog closed";
    }
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"compstui.dll", "scrivet.exe", "shcore.dll"}))
        << "a planted library was loaded";
}

} // namespace

// Under a double-byte code page (these tests run under the Japanese one,
// 932) the editor shows valid text exactly, and says so when a file holds
// bytes that it cannot show as they are; through the real main window and
// through the real program.
#include "document_fixture.h"
#include "editor_process.h"

namespace {

// Where the bytes the code page cannot show begin, counted from 1.
std::string Warning(int first)
{
    return "Some bytes of this file (the first at byte " + std::to_string(first)
        + ") are not letters under the Windows setting \"Language for non-Unicode programs\", so Scrivet shows "
          "other letters in their place.\n\nIf you save the file, those bytes will be changed.";
}
// Two lines of Japanese in the Japanese code page, and three in UTF-8.
const std::string ShiftJis = "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67\x0D\x0A\x93\xF1\x8D\x73\x96\xDA\x82\xC5\x82\xB7\x0D\x0A";
// The first byte of it that the Japanese code page shows as another: the
// lead byte of the pair 81 AE, which is no letter there, counted from 1.
const int FirstUnshown = 11;
const std::string Utf8 = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88\x0D\x0A\xE4\xBA\x8C\xE8\xA1\x8C\xE7\x9B\xAE\xE3\x81\xA7\xE3\x81\x99\x0D\x0A\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF\xE3\x80\x81\xE4\xB8\x96\xE7\x95\x8C\x0D\x0A";

class CodePageTest : public DocumentTest {
protected:
    void SetUp() override
    {
        ASSERT_EQ(GetACP(), 932u) << "run under the Japanese code page: SCRIVET_LOCALE=ja_JP.UTF-8";
        DocumentTest::SetUp();
    }
};

TEST_F(CodePageTest, ValidTextOpensWithoutAWordAndIsSavedByteForByte)
{
    const std::string path = folder.Path("japanese.txt");
    WriteBytes(path, ShiftJis);
    robot.ChooseFile(path);

    FileOpen(window);

    EXPECT_EQ(robot.Seen().size(), 1u) << "the Open dialog, and no message";
    EXPECT_EQ(Document(), (Snapshot{ShiftJis, path, 0, path + " - Scrivet"}));
    EXPECT_EQ(FileSave(window), 1);
    EXPECT_EQ(ReadBytes(path), ShiftJis);
}

// A new name the Japanese code page lacks is made by its own letters and
// reached by its short name, as under any other code page.
TEST_F(CodePageTest, ANewNameTheCodePageLacksIsMadeAndReachedByItsShortName)
{
    EditedDocument(folder.Path("mine.txt"), "mine");
    const std::wstring file = Widened(folder.Path("")) + L"\x0141odz.txt";
    robot.ChooseFile(file);

    EXPECT_EQ(FileSaveAs(window), 1);

    EXPECT_EQ(UnicodeCaption(window), file + L" - Scrivet");
    EXPECT_NE(std::string(DocumentPath).find('~'), std::string::npos) << "a short name: " << DocumentPath;
    EXPECT_EQ(folder.Names().size(), 1u) << "the file alone";
    EXPECT_EQ(ReadBytes(file), "mine");
}

// Files named with Japanese letters, which the code page holds, and with
// an accent it lacks (reached by the short name), open through the real
// dialog and save under their own names, nothing else beside them. (Wine
// names the Linux files in UTF-8 only where the locale is installed.)
TEST_F(CodePageTest, FilesNamedInJapaneseOrWithAnAccentOpenAndSaveUnderTheirNames)
{
    const std::wstring names[] = {L"\x65E5\x672C\x8A9E.txt", L"caf\xE9.txt"};
    for (const std::wstring& name : names) {
        SCOPED_TRACE(&name - names);
        TempFolder place;
        std::wstring root = Widened(place.Path(""));
        const std::wstring file = root + name;
        WriteBytes(file, "text");
        robot.ChooseFile(file);

        FileOpen(window);

        robot.ExpectScriptDone();
        EXPECT_EQ(EditorText(window), "text");
        EXPECT_EQ(UnicodeCaption(window), file + L" - Scrivet");
        TypeIntoEditor(window, " and mine");

        EXPECT_EQ(FileSave(window), 1);

        root.pop_back();
        EXPECT_EQ(TreeContents(root), (std::map<std::wstring, std::string>{{file, " and minetext"}}));
        DocumentModified = 0;
    }
}

TEST_F(CodePageTest, BytesTheCodePageCannotShowOpenWithAWarning)
{
    const std::string path = folder.Path("utf-8.txt");
    WriteBytes(path, Utf8);
    robot.ChooseFile(path);
    robot.Press(IDOK);

    FileOpen(window);

    ASSERT_EQ(robot.Seen().size(), 2u);
    const SeenWindow& warning = robot.Last();
    EXPECT_EQ(warning.text, Warning(FirstUnshown));
    EXPECT_EQ(warning.caption, "Scrivet");
    EXPECT_EQ(warning.buttons, std::vector<int>{IDOK});
    EXPECT_EQ(warning.icon, LoadIconA(nullptr, IDI_WARNING));
    EXPECT_EQ(warning.owner, window);
    EXPECT_EQ(DocumentPath, path);
    EXPECT_EQ(DocumentModified, 0);
    EXPECT_EQ(Caption(window), path + " - Scrivet");
    EXPECT_NE(EditorText(window), Utf8) << "shown as the code page shows it";
    EXPECT_EQ(ReadBytes(path), Utf8) << "the file itself untouched";
}

// The warning names the first byte of the first sequence that is no
// letter: the lead byte of a broken pair, wherever it lies, and a lead
// byte alone at the end.
TEST_F(CodePageTest, TheWarningNamesTheLeadByteOfTheFirstBrokenPair)
{
    struct Case {
        const char* name;
        std::string bytes;
        int first;
    };
    const Case cases[] = {
        {"a broken pair at the start", "\x81\x20" "abcd", 1},
        {"a broken pair in the middle", "ab\x81\x20" "cd", 3},
        {"a broken pair after a letter of two bytes", "\x93\xFA\x81\x20" "cd", 3},
        {"a broken pair at the end", "abcd\x81\x20", 5},
        {"a lead byte alone at the end", "abcd\x81", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Path("broken.txt");
        WriteBytes(path, c.bytes);
        robot.ChooseFile(path);
        robot.Press(IDOK);

        FileOpen(window);

        ASSERT_EQ(robot.Seen().size(), 2u);
        EXPECT_EQ(robot.Last().text, Warning(c.first));
        robot.ForgetSeen();
    }
}

TEST(CodePageEditorTest, TheRealProgramWarnsOnceAndOpensTheFile)
{
    ASSERT_EQ(GetACP(), 932u) << "run under the Japanese code page: SCRIVET_LOCALE=ja_JP.UTF-8";
    TempFolder folder;
    const std::string path = folder.Path("utf-8.txt");
    WriteBytes(path, Utf8);
    EditorProcess editor;

    PickFromFileMenu('O');
    editor.ChooseInFileDialog("", path);  // the dialog's own title is in Japanese
    HWND box = editor.WaitForMessage("Scrivet", Warning(FirstUnshown));
    ASSERT_NE(box, nullptr);
    PressKey(VK_RETURN);

    EXPECT_TRUE(WaitUntil([&] { return editor.Caption() == path + " - Scrivet"; })) << editor.Caption();
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box) && IsWindowEnabled(editor.Window()); }));
    EXPECT_FALSE(editor.Text().empty());
}

// Typed Japanese is saved in the code page's own bytes, and opens again as
// typed.
TEST(CodePageEditorTest, TypedJapaneseIsSavedByteForByte)
{
    ASSERT_EQ(GetACP(), 932u) << "run under the Japanese code page: SCRIVET_LOCALE=ja_JP.UTF-8";
    TempFolder folder;
    const std::string path = folder.Path("typed.txt");
    const std::wstring typed = L"\x65E5\x672C\x8A9E ok";  // 日本語 ok
    EditorProcess editor;

    TypeUnicode(typed);
    ASSERT_TRUE(WaitUntil([&] { return editor.UnicodeText() == typed; }));
    PickFromFileMenu('A');
    editor.ChooseInFileDialog("", path);
    EXPECT_TRUE(WaitUntil([&] { return editor.Caption() == path + " - Scrivet"; })) << editor.Caption();
    EXPECT_EQ(ReadBytes(path), "\x93\xFA\x96\x7B\x8C\xEA ok");

    // Emptied from outside: a change, asked about before the Open.
    SendMessageW(editor.Editor(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    // The menu's keys go to the window that has the focus: the editor's
    // again only once the dialog is gone.
    ASSERT_TRUE(WaitUntil([&] { return editor.Focus() == editor.Editor(); })) << "the dialog closed";
    PickFromFileMenu('O');
    HWND question = editor.WaitForDialog("Scrivet");
    ASSERT_NE(question, nullptr);
    PostMessageA(question, WM_COMMAND, IDNO, 0);
    editor.ChooseInFileDialog("", path);
    EXPECT_TRUE(WaitUntil([&] { return editor.UnicodeText() == typed; }));
}

} // namespace

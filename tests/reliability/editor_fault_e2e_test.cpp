// Faults met by the real scrivet.exe, worked from outside: a disk that fills
// up while saving and a file that another program holds. The user is told,
// and keeps every character.
#include "editor_process.h"
#include "test_files.h"

#include <gtest/gtest.h>

namespace {

class EditorFaultTest : public ::testing::Test {
protected:
    // Waits for a message box, checks its text and dismisses it with Enter.
    void ExpectMessage(const char* caption, const std::string& text)
    {
        HWND box = editor.WaitForMessage(caption, text);
        ASSERT_NE(box, nullptr);
        PressKey(VK_RETURN);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
    }

    // New and Exit still ask about the text; Esc keeps it.
    void ExpectStillAsked(const std::string& name)
    {
        const std::string question = "The text in the file " + name + " has changed\n\nDo you want to save it?";
        for (char command : {'N', 'X'}) {
            PickFromFileMenu(command);
            HWND box = editor.WaitForMessage("Scrivet", question);
            ASSERT_NE(box, nullptr) << command;
            PressKey(VK_ESCAPE);
            ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
        }
        EXPECT_TRUE(editor.Running());
    }

    TempFolder folder;
    EditorProcess editor;
};

TEST_F(EditorFaultTest, ADiskThatFillsUpWhileSavingKeepsTheTextAndStillAsks)
{
    if (SmallDisk().empty())
        GTEST_SKIP() << "no small disk: run the tests as root through the test session";
    std::string path = SmallDisk() + "\\e2e-full.txt";
    std::string text;
    for (int line = 0; line < 2000; ++line)
        text += "line " + std::to_string(line) + " of a document that will not fit\r\n";
    PutOnClipboard(text);
    PressWithCtrl('V');
    ASSERT_TRUE(WaitUntil([&] { return editor.Text().size() == text.size(); }));

    PickFromFileMenu('A');
    editor.ChooseInFileDialog("Save as", path);
    ExpectMessage("Error", "Error writing file");

    EXPECT_EQ(editor.Text(), text);
    ExpectStillAsked(path);
    EXPECT_EQ(editor.Text(), text);
    DeleteFileA(path.c_str());
}

TEST_F(EditorFaultTest, AFileAnotherProgramHoldsCannotBeOpenedOrReplaced)
{
    std::string path = folder.Path("held.txt");
    HeldFile holder(path, "the other program's bytes");
    TypeText("mine");

    PickFromFileMenu('O');
    PressKey('N');  // do not save first
    editor.ChooseInFileDialog("Open", path);
    ExpectMessage("Scrivet", "Unable to open file");
    EXPECT_EQ(editor.Caption(), "Untitled - Scrivet") << "the path of the text it holds";
    EXPECT_EQ(editor.Text(), "mine");

    PickFromFileMenu('A');
    editor.ChooseInFileDialog("Save as", path);
    HWND question = editor.WaitForMessage("Save as", path + "\nAlready exists, do you want to replace it?");
    ASSERT_NE(question, nullptr) << "a file another program holds still exists";
    PressKey('Y');
    ExpectMessage("Scrivet", "Unable to open file");
    EXPECT_EQ(editor.Text(), "mine");
    ExpectStillAsked(path);
}

} // namespace

// The real main window, made in the test's own process from the program's
// class and resources: its editor, its menu, and how it routes commands,
// sizing and closing to the document.
#include "document_fixture.h"
#include "editor_process.h"
#include "resource_ids.h"
#include "shell.h"

#include <functional>

namespace {

// Drives a live window by sending it messages and then reading back what the window, its editor
// child, the disk and the document's state show. SendMessage returns once the message is handled,
// so a command that opens a dialog does not come back until the dialog is gone; the answers are
// therefore scripted on the robot before the message is sent, in the order the dialogs will
// appear. The document's state and the notes of the message hook live outside the fixture, so
// tests that go round in a loop put them back themselves.
class MainWindowTest : public DocumentTest {
protected:
    // Looked up afresh on each call, so it stays right after a test destroys the window and makes
    // another.
    HWND Editor() const { return GetDlgItem(window, EDITOR_ID); }

    // A zero high word and a zero lParam give the message the shape of a menu choice.
    void Command(int id) { SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, 0), 0); }
};

// Compared whole, so the wording, the blank line and the name Untitled all count.
const std::string UntitledQuestion = "The text in the file Untitled has changed\n\nDo you want to save it?";

TEST_F(MainWindowTest, TheEditorIsMadeAsTheProgramNeedsIt)
{
    EXPECT_EQ(Caption(window), "Untitled - Scrivet");
    char className[32] = "";
    GetClassNameA(Editor(), className, sizeof className);
    EXPECT_STREQ(className, "Edit");
    // The whole style word is compared, not just chosen bits, so a style added to the editor fails
    // here too. WS_CLIPSIBLINGS is masked out and may be either way.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(Editor(), GWL_STYLE)) & ~WS_CLIPSIBLINGS, 0x51300104u);
    EXPECT_EQ(GetWindowLongA(Editor(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE, WS_EX_CLIENTEDGE);
    EXPECT_EQ(GetFocus(), Editor());
    // Read as unsigned, a limit with its top bit set counts as very large instead of negative.
    EXPECT_GT(static_cast<DWORD>(SendMessageA(Editor(), EM_GETLIMITTEXT, 0, 0)), 30000u) << "no text limit";
}

// Where the editor cannot be made (the desktop's resources used up), no
// main window is made: one without its editor would take an empty text
// for the document's, and could save it over the user's file.
LRESULT CALLBACK RefusingTheEditor(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND) {
        char className[32] = "";
        GetClassNameA(reinterpret_cast<HWND>(wParam), className, sizeof className);
        if (lstrcmpiA(className, "Edit") == 0)
            return 1;  // refused
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The windows of the program's class this thread has (others run in
// other test processes).
BOOL CALLBACK CountProgramWindows(HWND each, LPARAM count)
{
    wchar_t className[100] = L"";
    GetClassNameW(each, className, 100);
    *reinterpret_cast<int*>(count) += lstrcmpW(className, WindowClassName) == 0;
    return TRUE;
}

TEST_F(MainWindowTest, NoMainWindowIsMadeWithoutItsEditor)
{
    DestroyEditorWindow(window);
    const auto files = folder.Names();
    HHOOK hook = SetWindowsHookExA(WH_CBT, RefusingTheEditor, nullptr, GetCurrentThreadId());
    window = CreateEditorWindow();
    UnhookWindowsHookEx(hook);

    EXPECT_EQ(window, nullptr);
    int windows = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountProgramWindows, reinterpret_cast<LPARAM>(&windows));
    EXPECT_EQ(windows, 0) << "no window of the program's class";
    EXPECT_EQ(folder.Names(), files);
    DestroyEditorWindow(window);  // takes the quit message the window's end posted
    window = CreateEditorWindow();
    ASSERT_NE(window, nullptr);
}

// Since Windows 10 version 1809 the edit control shows LF-only and CR-only
// files as lines when told so, keeping their line ends, and gives pasted
// lines the document's own. Wine ignores the message, so what can be shown
// here is that the editor is told, as it is made.
struct SentStyle {
    HWND to;
    // The bits the message may change; a bit set in styles but not here would have no effect.
    WPARAM mask;
    LPARAM styles;
};
// A global because a hook procedure is given no pointer of the caller's own.
std::vector<SentStyle> StylesSent;

// Runs in the sending thread before the window procedure gets the message, and sees sent messages,
// not posted ones. It must pass the call on for other hooks; the first argument of CallNextHookEx
// is ignored, so null will do.
LRESULT CALLBACK NotingExtendedStyles(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    const UINT setExtendedStyle = 0x1500 + 10;  // EM_SETEXTENDEDSTYLE
    if (code == HC_ACTION && sent->message == setExtendedStyle)
        StylesSent.push_back({sent->hwnd, sent->wParam, sent->lParam});
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(MainWindowTest, TheEditorIsToldToShowEveryKindOfLineEndAsLines)
{
    // The fixture's window was made before there was a hook to watch it, so it is replaced by one
    // made while the hook is in place.
    DestroyEditorWindow(window);
    StylesSent.clear();
    // No module handle is needed: the hook is limited to this thread and its procedure is in this
    // process.
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, NotingExtendedStyles, nullptr, GetCurrentThreadId());
    // Stored in the fixture's own member, so that Editor() finds the new editor below.
    window = CreateEditorWindow();
    UnhookWindowsHookEx(hook);

    const WPARAM allowEveryLineEnd = 0x0001 | 0x0002, convertOnPaste = 0x0004;
    // Fatal, because the lines below read the first entry. The mask and the styles must both be
    // 0x3 | 0x4 = 0x7: a bit missing from either would stay off.
    ASSERT_EQ(StylesSent.size(), 1u);
    EXPECT_EQ(StylesSent[0].to, Editor());
    EXPECT_EQ(StylesSent[0].mask, allowEveryLineEnd | convertOnPaste);
    EXPECT_EQ(StylesSent[0].styles, static_cast<LPARAM>(allowEveryLineEnd | convertOnPaste));
}

TEST_F(MainWindowTest, TheWindowClassAndStyleAreTheProgramsOwn)
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    EXPECT_EQ(GetClassLongPtrA(window, GCL_STYLE), static_cast<ULONG_PTR>(CS_HREDRAW | CS_VREDRAW));
    // LoadIcon hands back the same shared handle when the same resource is loaded again, so equal
    // handles mean the class uses that very icon.
    EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtrA(window, GCLP_HICON)),
              LoadIconA(instance, MAKEINTRESOURCEA(RES_ICON_LARGE)));
    EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtrA(window, GCLP_HICONSM)),
              LoadIconA(instance, MAKEINTRESOURCEA(RES_ICON_SMALL)));
    // Two failed loads would also compare equal, as null with null, so the handles must be shown
    // to exist as well.
    EXPECT_NE(GetClassLongPtrA(window, GCLP_HICON), 0u);
    EXPECT_NE(GetClassLongPtrA(window, GCLP_HICONSM), 0u);
    EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrA(window, GCLP_HCURSOR)), LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(reinterpret_cast<HBRUSH>(GetClassLongPtrA(window, GCLP_HBRBACKGROUND)), GetSysColorBrush(COLOR_BTNFACE));
    EXPECT_EQ(GetClassLongPtrA(window, GCL_CBCLSEXTRA), 0u);
    EXPECT_EQ(GetClassLongPtrA(window, GCL_CBWNDEXTRA), 0u);
    char className[32] = "";
    GetClassNameA(window, className, sizeof className);
    EXPECT_STREQ(className, "SCRIVET");
    // A window is Unicode when its class was registered through the wide function, whatever
    // function its messages are sent with.
    EXPECT_TRUE(IsWindowUnicode(window)) << "a frame that keeps its caption in Unicode";
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
    // WS_OVERLAPPED is zero and cannot be tested for; the absence of these two is what shows a
    // plain top-level window.
    EXPECT_EQ(style & (WS_POPUP | WS_CHILD), 0);
    EXPECT_EQ(GetWindowLongA(window, GWL_EXSTYLE) & ~(WS_EX_WINDOWEDGE), 0);
}

TEST_F(MainWindowTest, TheMenuReadBackFromTheWindowHoldsTheFileAndHelpItems)
{
    HMENU menu = GetMenu(window);
    ASSERT_NE(menu, nullptr);
    // The first text of each row is the popup's own title, so item i is compared with entry i + 1,
    // and a row is one longer than its popup: File has 6 items and 7 texts. The empty text is the
    // separator.
    const std::vector<std::vector<std::string>> expected = {
        {"&File", "&New", "&Open", "&Save", "Save &As", "", "E&xit"},
        {"&Help", "&About ..."},
    };
    ASSERT_EQ(GetMenuItemCount(menu), 2);
    for (int p = 0; p < 2; ++p) {
        char text[64] = "";
        GetMenuStringA(menu, p, text, sizeof text, MF_BYPOSITION);
        EXPECT_EQ(text, expected[p][0]);
        HMENU popup = GetSubMenu(menu, p);
        ASSERT_EQ(GetMenuItemCount(popup) + 1, static_cast<int>(expected[p].size()));
        for (int i = 0; i < GetMenuItemCount(popup); ++i) {
            // Cleared so that an item without text cannot pass or fail on the text of the item
            // before it.
            text[0] = '\0';
            GetMenuStringA(popup, i, text, sizeof text, MF_BYPOSITION);
            EXPECT_EQ(text, expected[p][i + 1]);
        }
    }
}

TEST_F(MainWindowTest, TheEditorTakesTheClientSizeWhateverTheKindOfSizing)
{
    // The window itself is not resized: the message is sent by hand with a made-up size, so an
    // editor of 321 by 123 can have taken it only from the message. The sizing kinds include the
    // minimized one, which gets no exception.
    for (WPARAM kind : {SIZE_RESTORED, SIZE_MINIMIZED, SIZE_MAXIMIZED}) {
        SCOPED_TRACE(kind);
        RECT before;
        GetWindowRect(Editor(), &before);
        // Treats the rectangle as two points and turns screen coordinates into the parent's client
        // coordinates, in which a child's position is kept.
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&before), 2);
        SendMessageA(window, WM_SIZE, kind, MAKELPARAM(321, 123));
        RECT after;
        GetWindowRect(Editor(), &after);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&after), 2);
        EXPECT_EQ(after.right - after.left, 321);
        EXPECT_EQ(after.bottom - after.top, 123);
        EXPECT_EQ(after.left, before.left) << "the position is left as it was";
        EXPECT_EQ(after.top, before.top);
    }
}

TEST_F(MainWindowTest, CommandsReachTheDocumentAndEditsMarkItChanged)
{
    std::string path = folder.Path("routed.txt");
    // The editor inserts the character and notifies its parent before SendMessage returns, so the
    // flag can be read at once.
    SendMessageA(Editor(), WM_CHAR, 'x', 1);
    EXPECT_EQ(DocumentModified, 1) << "the editor's change notification is routed";

    // The document has no name yet, so Save needs one from the dialog.
    robot.ChooseFile(path);
    Command(CMD_FILE_SAVE);
    EXPECT_EQ(ReadBytes(path), "x");
    EXPECT_EQ(Caption(window), path + " - Scrivet");

    // The save left nothing unsaved, so neither Open nor New has a question to script. Both
    // dialogs are cancelled, which leaves New as the command that brings the caption back to
    // Untitled.
    robot.CancelFileDialog();
    Command(CMD_FILE_SAVE_AS);
    robot.CancelFileDialog();
    Command(CMD_FILE_OPEN);
    Command(CMD_FILE_NEW);
    EXPECT_EQ(Caption(window), "Untitled - Scrivet");

    robot.Press(IDOK);
    Command(CMD_HELP_ABOUT);
    EXPECT_EQ(robot.Last().caption, "About");
}

TEST_F(MainWindowTest, ClosingWithUnsavedTextAsksAndOnlyGoesAheadWhenAllowed)
{
    struct Case {
        const char* name;
        UINT message;
        int answer;
        bool closes;
    };
    const Case cases[] = {
        {"Exit, Cancel", WM_COMMAND, IDCANCEL, false},
        {"close box, Cancel", WM_CLOSE, IDCANCEL, false},
        {"close box, No", WM_CLOSE, IDNO, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed when a case follows one that closed the window. A case that kept it leaves its
        // text there too, and the next adds another x to it.
        if (!IsWindow(window))
            SetUp();
        SendMessageA(Editor(), WM_CHAR, 'x', 1);
        robot.Press(c.answer);
        if (c.message == WM_COMMAND)
            Command(CMD_FILE_EXIT);
        else
            SendMessageA(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(robot.Last().text, UntitledQuestion);
        EXPECT_EQ(IsWindow(window) == FALSE, c.closes);
    }
}

TEST_F(MainWindowTest, ClosingWithYesClosesOnlyOnceTheTextIsSaved)
{
    // The first Yes leads to a cancelled dialog, which must leave window and text as they were;
    // that is why the second close asks again and can then save the same single k.
    std::string path = folder.Path("kept.txt");
    SendMessageA(Editor(), WM_CHAR, 'k', 1);
    robot.Press(IDYES);
    robot.CancelFileDialog();
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(window)) << "the save was abandoned";

    robot.Press(IDYES);
    robot.ChooseFile(path);
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(ReadBytes(path), "k");
}

TEST_F(MainWindowTest, TheEndOfTheSessionAsksAboutUnsavedText)
{
    // Nonzero lets the session end, zero holds it back.
    EXPECT_NE(SendMessageA(window, WM_QUERYENDSESSION, 0, 0), 0) << "nothing unsaved: no question";
    EXPECT_TRUE(robot.Seen().empty());

    SendMessageA(Editor(), WM_CHAR, 'x', 1);
    robot.Press(IDCANCEL);
    EXPECT_EQ(SendMessageA(window, WM_QUERYENDSESSION, 0, 0), 0);
    EXPECT_EQ(robot.Last().text, UntitledQuestion);

    // Nothing is typed again: the question comes up because Cancel left the text unsaved.
    robot.Press(IDNO);
    EXPECT_NE(SendMessageA(window, WM_QUERYENDSESSION, 0, 0), 0);
}

// The end of the session, or Restart Manager closing the program for an
// update (ENDSESSION_CLOSEAPP): the question comes once, at
// WM_QUERYENDSESSION; the WM_ENDSESSION after it ends the program as the
// user answered, and the WM_CLOSE that Restart Manager sends a program
// still there asks nothing more. A session that goes on after all
// (WM_ENDSESSION with FALSE) leaves the text and its flag as they were.
TEST_F(MainWindowTest, TheEndOfTheSessionAsksOnceAndEndsAsTheUserAnswered)
{
    struct Case {
        const char* name;
        int answer;
        LPARAM how;
        BOOL ending;
    };
    const Case cases[] = {
        {"No, the session ends", IDNO, 0, TRUE},
        {"No, closed for an update", IDNO, ENDSESSION_CLOSEAPP, TRUE},
        {"Yes and saved, the session ends", IDYES, 0, TRUE},
        {"Yes and saved, closed for an update", IDYES, ENDSESSION_CLOSEAPP, TRUE},
        {"No, the session goes on after all", IDNO, 0, FALSE},
        {"No, the update closes nothing after all", IDNO, ENDSESSION_CLOSEAPP, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!IsWindow(window))
            SetUp();
        const std::string path = folder.Path(std::to_string(&c - cases) + ".txt");
        SendMessageA(Editor(), WM_CHAR, 'x', 1);
        robot.ForgetSeen();
        robot.Press(c.answer);
        if (c.answer == IDYES)
            robot.ChooseFile(path);

        EXPECT_NE(SendMessageA(window, WM_QUERYENDSESSION, 0, c.how), 0);
        SendMessageA(window, WM_ENDSESSION, c.ending, c.how);
        if (c.ending && IsWindow(window))
            SendMessageA(window, WM_CLOSE, 0, 0);

        robot.ExpectScriptDone();
        EXPECT_EQ(robot.Seen().size(), c.answer == IDYES ? 2u : 1u) << "one question";
        EXPECT_EQ(IsWindow(window) == FALSE, c.ending != FALSE);
        if (c.answer == IDYES) {
            EXPECT_EQ(ReadBytes(path), "x");
        }
        if (!c.ending) {
            EXPECT_EQ(EditorText(window), "x");
            EXPECT_EQ(DocumentModified, 1);
            PutEditorText(window, "");
            DocumentModified = 0;
        }
    }
}

// Yes to the question before New, Open, Exit or the end of the session
// saves the text the save took; text that reaches the editor while the
// save's own question is up ("Save anyway?", about letters the code page
// lacks) is in no file, so the command does not go on: the question comes
// again, and Cancel keeps all of it.
TEST_F(MainWindowTest, TextThatArrivesWhileTheSaveAsksIsAskedAboutAgainBeforeAnyCommandGoesOn)
{
    struct Case {
        const char* name;
        std::function<void()> command;
    };
    const Case cases[] = {
        {"New", [&] { Command(CMD_FILE_NEW); }},
        {"Open", [&] { Command(CMD_FILE_OPEN); }},
        {"Exit", [&] { Command(CMD_FILE_EXIT); }},
        {"the close box", [&] { SendMessageA(window, WM_CLOSE, 0, 0); }},
        {"the end of the session", [&] { EXPECT_EQ(SendMessageA(window, WM_QUERYENDSESSION, 0, 0), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Path(std::string(c.name) + ".txt");
        HWND editor = Editor();
        SetWindowTextW(editor, L"my text \x0141");
        DocumentModified = 1;
        robot.Press(IDYES);
        robot.ChooseFile(path);
        robot.Press(IDYES);  // save the letter as the code page has it
        robot.WhileShown([editor] {
            const int end = GetWindowTextLengthW(editor);
            SendMessageW(editor, EM_SETSEL, static_cast<WPARAM>(end), end);
            SendMessageW(editor, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L" and more"));
            // The editor tells of the change once it has drawn it.
            UpdateWindow(editor);
        });
        robot.Press(IDCANCEL);

        c.command();

        robot.ExpectScriptDone();
        EXPECT_TRUE(IsWindow(window));
        EXPECT_EQ(robot.Last().text, "The text in the file " + path + " has changed\n\nDo you want to save it?")
            << "asked again";
        EXPECT_EQ(ReadBytes(path), "my text L") << "the file holds what the save took";
        EXPECT_EQ(EditorUnicodeText(window), L"my text \x0141 and more");
        EXPECT_EQ(DocumentModified, 1);
    }
}

// The session may end while a command waits for the user: it must not start
// a second command (a Save As inside the Open) from inside the first.
TEST_F(MainWindowTest, TheEndOfTheSessionWhileTheOpenDialogIsUpStartsNoOtherCommand)
{
    for (bool unsaved : {false, true}) {
        SCOPED_TRACE(unsaved ? "with unsaved text" : "with nothing unsaved");
        FileNew(window);
        if (unsaved)
            SendMessageA(Editor(), WM_CHAR, 'x', 1);
        // Taken after the typing, so the comparison at the end also shows that the typed character
        // is still there and still unsaved.
        const Snapshot before = Document();
        if (unsaved)
            robot.Press(IDNO);  // Open's own question: do not save first
        robot.CancelFileDialog();
        LRESULT mayEnd = -1;
        robot.WhileShown([&] { mayEnd = SendMessageA(window, WM_QUERYENDSESSION, 0, 0); });

        Command(CMD_FILE_OPEN);

        // The No given to Open's question lets Open go on but does not make the text count as
        // saved, so the session is still refused.
        EXPECT_EQ(mayEnd != 0, !unsaved) << "unsaved text makes the session wait";
        robot.ExpectScriptDone();
        EXPECT_EQ(Document(), before);
    }
}

// Another close request (a second click, the taskbar, another program), the
// end of the session, or any other command (posted by another program, or
// reaching the window through a question's own message loop) may arrive
// while a question or dialog is up. The one on screen stays the only one,
// and its answer decides.
TEST_F(MainWindowTest, WhileAQuestionIsUpNoOtherCommandCloseOrSessionEndStarts)
{
    // What is on screen when the disturbance arrives. A stage fixes the text prepared, the answers
    // scripted and the message that starts it.
    enum class Stage { CloseQuestion, SaveDialog, SaveFailure, StoreQuestion, OpenDialog, OpenDialogUnsaved, About };
    struct Case {
        const char* name;
        Stage stage;
    };
    const Case cases[] = {
        {"the close question", Stage::CloseQuestion},
        {"the Save As dialog opened from its Yes", Stage::SaveDialog},
        {"the failure message of that save", Stage::SaveFailure},
        {"the question about characters the code page cannot store", Stage::StoreQuestion},
        {"the Open dialog, nothing unsaved", Stage::OpenDialog},
        {"the Open dialog, with unsaved text", Stage::OpenDialogUnsaved},
        {"the About box", Stage::About},
    };
    struct Disturbance {
        const char* name;
        UINT message;
        int command;  // posted, where the message is WM_COMMAND
    };
    const Disturbance disturbances[] = {
        {"closed again", WM_CLOSE, 0},
        {"the session ends", WM_QUERYENDSESSION, 0},
        {"New", WM_COMMAND, CMD_FILE_NEW},
        {"Open", WM_COMMAND, CMD_FILE_OPEN},
        {"Save", WM_COMMAND, CMD_FILE_SAVE},
        {"Save As", WM_COMMAND, CMD_FILE_SAVE_AS},
        {"Exit", WM_COMMAND, CMD_FILE_EXIT},
        {"About", WM_COMMAND, CMD_HELP_ABOUT},
    };
    // The second path lies in a folder that is not made, so saving to it fails.
    const std::string newFile = folder.Path("new.txt"), noFolder = folder.Path("missing\\new.txt");
    for (const Case& c : cases) {
        // Seven stages and eight disturbances give 56 passes in one window, so each pass begins
        // from a new document.
        for (const Disturbance& d : disturbances) {
            SCOPED_TRACE(std::string(c.name) + ", " + d.name);
            FileNew(window);
            if (c.stage == Stage::StoreQuestion) {
                // Pasted, because a character sent through the ANSI WM_CHAR cannot carry text from
                // outside the code page.
                PutOnClipboard(L"\x65E5\x672C");
                SendMessageA(Editor(), WM_PASTE, 0, 0);
            }
            if (c.stage != Stage::OpenDialog && c.stage != Stage::About)
                SendMessageA(Editor(), WM_CHAR, 'x', 1);
            Snapshot before = Document();
            if (c.stage == Stage::About) {
                robot.Press(IDOK);
            } else if (c.stage == Stage::OpenDialog || c.stage == Stage::OpenDialogUnsaved) {
                if (c.stage == Stage::OpenDialogUnsaved)
                    robot.Press(IDNO);  // Open's own question: do not save first
                robot.CancelFileDialog();
            } else {
                // Answers follow the order of the screens. For StoreQuestion that is Yes to the
                // close question, new.txt in the dialog, then No to the question about characters.
                robot.Press(c.stage == Stage::CloseQuestion ? IDCANCEL : IDYES);
                if (c.stage == Stage::SaveDialog)
                    robot.CancelFileDialog();
                if (c.stage == Stage::SaveFailure || c.stage == Stage::StoreQuestion)
                    robot.ChooseFile(c.stage == Stage::SaveFailure ? noFolder : newFile);
                if (c.stage == Stage::SaveFailure)
                    robot.Press(IDOK);
                if (c.stage == Stage::StoreQuestion)
                    robot.Press(IDNO);
            }
            // Counts start at -1, which no screen can give, so a block that was never run fails
            // the checks below.
            int shownBefore = -1, shownAfter = -1;
            LRESULT answer = -1;
            // A posted command is taken by the loop of what is on screen
            // before the robot's answer to it: anything it started would be
            // a window the robot did not expect.
            robot.WhileShown([&] {
                shownBefore = DialogsOnScreen();
                if (d.message == WM_COMMAND)
                    PostMessageA(window, WM_COMMAND, MAKEWPARAM(d.command, 0), 0);
                else
                    answer = SendMessageA(window, d.message, 0, 0);
                shownAfter = DialogsOnScreen();
            });

            if (c.stage == Stage::About)
                Command(CMD_HELP_ABOUT);
            else if (c.stage == Stage::OpenDialog || c.stage == Stage::OpenDialogUnsaved)
                Command(CMD_FILE_OPEN);
            else
                SendMessageA(window, WM_CLOSE, 0, 0);

            // Fatal, because the passes that follow use the same window.
            ASSERT_TRUE(IsWindow(window)) << "the first question's answer kept the window";
            robot.ExpectScriptDone();
            // (The About box shows itself once its loop first waits.)
            EXPECT_EQ(shownBefore, c.stage == Stage::About ? 0 : 1);
            EXPECT_EQ(shownAfter, shownBefore) << "no second question or dialog";
            if (d.message == WM_QUERYENDSESSION) {
                EXPECT_EQ(answer != 0, c.stage == Stage::OpenDialog || c.stage == Stage::About)
                    << "unsaved text makes the session wait";
            }
            // A save that failed or was declined keeps the name chosen for it.
            if (c.stage == Stage::SaveFailure || c.stage == Stage::StoreQuestion)
                before.path = c.stage == Stage::SaveFailure ? noFolder : newFile;
            // A document that was given a name shows it in the caption; one still without a name
            // keeps the caption of the snapshot.
            if (!before.path.empty())
                before.caption = before.path + " - Scrivet";
            EXPECT_EQ(Document(), before);
            // In the StoreQuestion stage this name was chosen and then declined, so no file may be
            // left behind.
            EXPECT_FALSE(Exists(newFile));
            // The text typed in this pass would otherwise still count as changed when the next
            // pass calls FileNew.
            DocumentModified = 0;
        }
    }
}

} // namespace

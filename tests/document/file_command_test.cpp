// The file commands New, Open, Save and Save As on a real editor window:
// what they ask, which dialogs they show, and the document they leave.
#include "document_fixture.h"
#include "editor_process.h"
#include "file_calls.h"
#include "file_dialogs.h"
#include "stand_ins.h"

#include <map>

namespace {

const std::string UntitledQuestion = "The text in the file Untitled has changed\n\nDo you want to save it?";
const std::vector<int> YesNoCancel = {IDYES, IDNO, IDCANCEL};
const std::vector<std::string> Filters = {"Text Files", "All Files"};

std::string ChangedQuestion(const std::string& path)
{
    return "The text in the file " + path + " has changed\n\nDo you want to save it?";
}

std::string ReplaceQuestion(const std::string& path)
{
    return path + "\nAlready exists, do you want to replace it?";
}

HICON WarningIcon()
{
    return LoadIconA(nullptr, IDI_WARNING);
}


class FileCommandTest : public DocumentTest {
protected:
    void ExpectSaveQuestion(const SeenWindow& seen, const std::string& question)
    {
        EXPECT_FALSE(seen.fileDialog);
        EXPECT_EQ(seen.text, question);
        EXPECT_EQ(seen.caption, "Scrivet");
        EXPECT_EQ(seen.buttons, YesNoCancel);
        EXPECT_EQ(seen.icon, WarningIcon());
        EXPECT_EQ(seen.owner, window);
    }

    // Types after the text, where a user adding to a file would.
    void TypeAtTheEnd(const std::string& text)
    {
        HWND editor = GetDlgItem(window, EDITOR_ID);
        const LPARAM end = GetWindowTextLengthA(editor);
        SendMessageA(editor, EM_SETSEL, static_cast<WPARAM>(end), end);
        TypeIntoEditor(window, text);
    }

    void ExpectSaveDialog(const SeenWindow& seen)
    {
        EXPECT_TRUE(seen.fileDialog);
        EXPECT_EQ(seen.caption, "Save as");
        EXPECT_EQ(seen.fileName, "") << "the Save dialog always starts empty";
        EXPECT_EQ(seen.filters, Filters);
        EXPECT_EQ(seen.filterIndex, 0) << "Text Files preselected";
        EXPECT_EQ(seen.owner, window);
    }
};

// Caption and change flag

TEST_F(FileCommandTest, TheCaptionNamesTheWholePathOrUntitled)
{
    EXPECT_EQ(Caption(window), "Untitled - Scrivet");

    std::string longest = "C:\\" + std::string(MAX_PATH - 4, 'p');
    for (const std::string& path : {std::string("C:\\notes\\today.txt"), longest}) {
        lstrcpyA(DocumentPath, path.c_str());
        RefreshTitle(window);
        EXPECT_EQ(Caption(window), path + " - Scrivet");
    }
    DocumentPath[0] = '\0';
    RefreshTitle(window);
    EXPECT_EQ(Caption(window), "Untitled - Scrivet");
}

TEST_F(FileCommandTest, OnlyTheUsersEditsMarkTheDocumentChanged)
{
    PutEditorText(window, "text the program puts in");
    EXPECT_EQ(DocumentModified, 0);
    for (int code : {EN_UPDATE, EN_SETFOCUS, EN_KILLFOCUS, EN_MAXTEXT, EN_HSCROLL, EN_VSCROLL}) {
        TrackEditorNotification(code);
        EXPECT_EQ(DocumentModified, 0) << code;
    }
    TypeIntoEditor(window, "x");
    EXPECT_EQ(DocumentModified, 1);
    EXPECT_EQ(Caption(window), "Untitled - Scrivet") << "the flag never shows in the caption";
}

// New

TEST_F(FileCommandTest, NewOnACleanDocumentAsksNothingAndLeavesItUntitled)
{
    std::string path = folder.Path("clean.txt");
    lstrcpyA(DocumentPath, path.c_str());
    PutEditorText(window, "unchanged text");

    FileNew(window);

    EXPECT_EQ(Document(), (Snapshot{"", "", 0, "Untitled - Scrivet"}));
    EXPECT_TRUE(robot.Seen().empty());
}

TEST_F(FileCommandTest, NewOnAChangedDocumentAsksAndNoDropsTheChanges)
{
    TypeIntoEditor(window, "draft");
    robot.Press(IDNO);

    FileNew(window);

    ExpectSaveQuestion(robot.Last(), UntitledQuestion);
    EXPECT_EQ(Document(), (Snapshot{"", "", 0, "Untitled - Scrivet"}));
}

TEST_F(FileCommandTest, NewNamesTheDocumentsPathInItsQuestion)
{
    std::string path = folder.Path("named.txt");
    EditedDocument(path, "edited");
    robot.Press(IDCANCEL);

    FileNew(window);

    ExpectSaveQuestion(robot.Last(), ChangedQuestion(path));
}

TEST_F(FileCommandTest, NewAbandonedKeepsTheDocumentAsItWas)
{
    struct Case {
        const char* name;
        void (*script)(Robot&, const std::string& existing);
    };
    const Case cases[] = {
        {"Cancel", [](Robot& r, const std::string&) { r.Press(IDCANCEL); }},
        {"Yes, then the Save dialog cancelled",
         [](Robot& r, const std::string&) { r.Press(IDYES); r.CancelFileDialog(); }},
        {"Yes, then replacing a file declined",
         [](Robot& r, const std::string& existing) {
             r.Press(IDYES);
             r.ChooseFile(existing);
             r.Press(IDNO);
         }},
    };
    std::string existing = folder.Path("existing.txt");
    WriteBytes(existing, "existing bytes");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditedDocument(folder.Path("mine.txt"), "unsaved");
        Snapshot before = Document();
        c.script(robot, existing);

        FileNew(window);

        EXPECT_EQ(Document(), before);
        EXPECT_EQ(ReadBytes(existing), "existing bytes");
        EXPECT_FALSE(Exists(folder.Path("mine.txt")));
        robot.ExpectScriptDone();
    }
}

TEST_F(FileCommandTest, NewWithYesSavesThroughTheSaveDialogThenClears)
{
    std::string named = folder.Path("named.txt"), chosen = folder.Path("chosen.txt");
    WriteBytes(named, "old");
    EditedDocument(named, "new text");
    robot.Press(IDYES);
    robot.ChooseFile(chosen);

    FileNew(window);

    ExpectSaveDialog(robot.Seen().at(1));
    EXPECT_EQ(ReadBytes(chosen), "new text");
    EXPECT_EQ(ReadBytes(named), "old") << "Yes saves as, never to the existing path";
    EXPECT_EQ(Document(), (Snapshot{"", "", 0, "Untitled - Scrivet"}));
}

TEST_F(FileCommandTest, NewDoesNotDropTextWhoseSaveFailed)
{
    std::string held = folder.Path("held.txt");
    HeldFile holder(held, "old");
    TypeIntoEditor(window, "precious");
    robot.Press(IDYES);
    robot.ChooseFile(held);
    robot.Press(IDYES);  // replace it: the file exists, though it is held
    robot.Press(IDOK);   // "Unable to open file"

    FileNew(window);

    EXPECT_EQ(robot.Last().text, "Unable to open file");
    EXPECT_EQ(EditorText(window), "precious");
    EXPECT_EQ(DocumentModified, 1);
}

TEST_F(FileCommandTest, NewAfterASaveAsksNothing)
{
    std::string path = folder.Path("saved.txt");
    EditedDocument(path, "saved text");
    EXPECT_EQ(FileSave(window), 1);

    FileNew(window);

    EXPECT_TRUE(robot.Seen().empty());
    EXPECT_EQ(ReadBytes(path), "saved text");
    EXPECT_EQ(Document(), (Snapshot{"", "", 0, "Untitled - Scrivet"}));
}

// Open

TEST_F(FileCommandTest, OpenShowsTheFileAndItsPath)
{
    std::string current = folder.Path("current.txt"), other = folder.Path("other.txt");
    WriteBytes(other, "other's\r\ntext");
    lstrcpyA(DocumentPath, current.c_str());
    robot.ChooseFile(other);

    FileOpen(window);

    const SeenWindow& dialog = robot.Last();
    EXPECT_TRUE(dialog.fileDialog);
    EXPECT_EQ(dialog.caption, "Open") << "the platform's own title";
    EXPECT_FALSE(dialog.readOnlyBox) << "the program has no read-only mode to offer";
    EXPECT_EQ(dialog.folder + "\\" + dialog.fileName, current) << "starts with the current path";
    EXPECT_EQ(dialog.filters, Filters);
    EXPECT_EQ(dialog.filterIndex, 0);
    EXPECT_EQ(dialog.owner, window);
    EXPECT_EQ(Document(), (Snapshot{"other's\r\ntext", other, 0, other + " - Scrivet"}));
}

TEST_F(FileCommandTest, OpenCancelledChangesNothing)
{
    EditedDocument(folder.Path("mine.txt"), "mine");
    Snapshot before = Document();
    robot.Press(IDNO);
    robot.CancelFileDialog();

    FileOpen(window);

    EXPECT_EQ(Document(), before);
}

TEST_F(FileCommandTest, OpenOnAChangedDocumentAsksFirst)
{
    std::string mine = folder.Path("mine.txt"), other = folder.Path("other.txt");
    WriteBytes(other, "other");

    EditedDocument(mine, "mine");
    Snapshot before = Document();
    robot.Press(IDCANCEL);
    FileOpen(window);
    ExpectSaveQuestion(robot.Last(), ChangedQuestion(mine));
    EXPECT_EQ(Document(), before) << "Cancel ends the command";

    robot.Press(IDNO);
    robot.ChooseFile(other);
    FileOpen(window);
    EXPECT_EQ(Document(), (Snapshot{"other", other, 0, other + " - Scrivet"})) << "No goes on";
    EXPECT_FALSE(Exists(mine));
}

TEST_F(FileCommandTest, OpenWithYesSavesTheChangesFirst)
{
    std::string saved = folder.Path("saved.txt"), other = folder.Path("other.txt");
    WriteBytes(other, "other");
    TypeIntoEditor(window, "worth keeping");
    robot.Press(IDYES);
    robot.ChooseFile(saved);
    robot.ChooseFile(other);

    FileOpen(window);

    EXPECT_EQ(ReadBytes(saved), "worth keeping");
    EXPECT_EQ(robot.Last().folder + "\\" + robot.Last().fileName, saved)
        << "the Open dialog starts at the saved file";
    EXPECT_EQ(Document(), (Snapshot{"other", other, 0, other + " - Scrivet"}));
}

TEST_F(FileCommandTest, OpenWhoseLoadFailsKeepsThePathOfTheTextItHolds)
{
    std::string mine = folder.Path("mine.txt");
    EditedDocument(mine, "my text");
    Snapshot before = Document();
    robot.Press(IDNO);
    robot.ChooseFile(folder.Path("missing.txt"));
    robot.Press(IDOK);

    FileOpen(window);

    EXPECT_EQ(robot.Last().text, "Unable to open file");
    EXPECT_EQ(Document(), before);
}

// Save and Save As

TEST_F(FileCommandTest, SaveOnANamedDocumentWritesAtOnce)
{
    std::string path = folder.Path("named.txt");
    WriteBytes(path, "old contents");
    EditedDocument(path, "new");

    EXPECT_EQ(FileSave(window), 1);

    EXPECT_TRUE(robot.Seen().empty()) << "no question, no dialog, though the file exists";
    EXPECT_EQ(ReadBytes(path), "new");
    EXPECT_EQ(Document(), (Snapshot{"new", path, 0, path + " - Scrivet"}));
}

TEST_F(FileCommandTest, SaveOnAnUntitledDocumentAsksForANameAsTyped)
{
    std::string path = folder.Path("notes");
    TypeIntoEditor(window, "untitled text");
    robot.ChooseFile(path);

    EXPECT_EQ(FileSave(window), 1);

    ExpectSaveDialog(robot.Last());
    EXPECT_EQ(ReadBytes(path), "untitled text");
    EXPECT_FALSE(Exists(path + ".txt")) << "no extension is added";
    EXPECT_EQ(Document(), (Snapshot{"untitled text", path, 0, path + " - Scrivet"}));
}

TEST_F(FileCommandTest, SaveAsAlwaysAsksAndConfirmsReplacingAnyExistingFile)
{
    std::string mine = folder.Path("mine.txt");
    WriteBytes(mine, "on disk");
    EditedDocument(mine, "edited");
    Snapshot before = Document();

    robot.ChooseFile(mine);
    robot.Press(IDNO);
    EXPECT_EQ(FileSaveAs(window), 0);
    ExpectSaveDialog(robot.Seen().at(0));
    const SeenWindow& question = robot.Last();
    EXPECT_EQ(question.text, ReplaceQuestion(mine));
    EXPECT_EQ(question.caption, "Save as");
    EXPECT_EQ(question.buttons, (std::vector<int>{IDYES, IDNO}));
    EXPECT_EQ(question.icon, WarningIcon());
    EXPECT_EQ(question.owner, window);
    EXPECT_EQ(Document(), before) << "No leaves path, caption and flag";
    EXPECT_EQ(ReadBytes(mine), "on disk");

    robot.ChooseFile(mine);
    robot.Press(IDYES);
    EXPECT_EQ(FileSaveAs(window), 1);
    EXPECT_EQ(ReadBytes(mine), "edited");
    EXPECT_EQ(Document(), (Snapshot{"edited", mine, 0, mine + " - Scrivet"}));
}

TEST_F(FileCommandTest, SaveAsToANewNameAsksNothingMore)
{
    std::string mine = folder.Path("mine.txt"), copy = folder.Path("copy.txt");
    EditedDocument(mine, "text");
    robot.ChooseFile(copy);

    EXPECT_EQ(FileSaveAs(window), 1);

    EXPECT_EQ(robot.Seen().size(), 1u);
    EXPECT_EQ(ReadBytes(copy), "text");
    EXPECT_FALSE(Exists(mine));
    EXPECT_EQ(Document(), (Snapshot{"text", copy, 0, copy + " - Scrivet"}));
}

TEST_F(FileCommandTest, SaveAbandonedInTheDialogChangesNothing)
{
    TypeIntoEditor(window, "text");
    Snapshot before = Document();
    robot.CancelFileDialog();
    EXPECT_EQ(FileSave(window), 0);
    robot.CancelFileDialog();
    EXPECT_EQ(FileSaveAs(window), 0);
    EXPECT_EQ(Document(), before);
}

TEST_F(FileCommandTest, AFailedSaveIsNoSuccessAndTheChangesStayUnsaved)
{
    std::string held = folder.Path("held.txt");
    {
        HeldFile holder(held, "old");
        EditedDocument(held, "new");
        robot.Press(IDOK);
        EXPECT_EQ(FileSave(window), 0);
        EXPECT_EQ(robot.Last().text, "Unable to open file");
        EXPECT_EQ(Document(), (Snapshot{"new", held, 1, held + " - Scrivet"}));

        robot.ChooseFile(held);
        robot.Press(IDYES);
        robot.Press(IDOK);
        EXPECT_EQ(FileSaveAs(window), 0);
        EXPECT_EQ(DocumentModified, 1);
    }
    EXPECT_EQ(ReadBytes(held), "old");
}

// Windows keeps the process's current folder open: the dialogs must not
// leave it in a folder the user may want to remove or eject, also where
// the code page lacks the letters of the folder they started from.
TEST_F(FileCommandTest, TheFileDialogsLeaveTheCurrentFolderWhereItWas)
{
    TempFolder elsewhere;
    const std::string there = elsewhere.Path("there.txt"), saved = elsewhere.Path("saved.txt");
    WriteBytes(there, "there");
    const std::wstring plain = Widened(folder.Path("plain")), lodz = Widened(folder.Path("")) + L"\x0141\xF3" L"d\x017A";
    for (const std::wstring& start : {plain, lodz}) {
        SCOPED_TRACE(&start == &plain ? "a folder of plain letters" : "a folder the code page lacks letters of");
        ASSERT_TRUE(CreateDirectoryW(start.c_str(), nullptr));
        ASSERT_TRUE(SetCurrentDirectoryW(start.c_str()));
        auto current = [] {
            wchar_t now[MAX_PATH] = L"";
            GetCurrentDirectoryW(MAX_PATH, now);
            return std::wstring(now);
        };

        robot.ChooseFile(there);
        FileOpen(window);
        EXPECT_TRUE(current() == start) << "after Open";
        robot.ChooseFile(saved);
        EXPECT_EQ(FileSaveAs(window), 1);
        EXPECT_TRUE(current() == start) << "after Save As";
        robot.CancelFileDialog();
        FileOpen(window);
        EXPECT_TRUE(current() == start) << "after a cancelled Open";
        EXPECT_EQ(ReadBytes(saved), "there");
        DeleteFileA(saved.c_str());
        SetCurrentDirectoryA("C:\\");
        robot.ExpectScriptDone();
    }
}

// A dialog that fails, rather than being cancelled, says why, and the
// command then ends as if cancelled.
TEST_F(FileCommandTest, ANameTooLongForTheDialogIsReportedAndChangesNothing)
{
    // A few characters past the path limit. (Wine's own dialog overruns a
    // buffer of its own on a name far longer than that.)
    const std::string tooLong = folder.Path(std::string(MAX_PATH + 5 - folder.Path("").size() - 4, 'n') + ".txt");
    EditedDocument(folder.Path("mine.txt"), "mine");
    const Snapshot before = Document();
    struct Case {
        const char* name;
        int (*command)(HWND);
    };
    const Case cases[] = {
        {"Save As", FileSaveAs},
        {"Open", [](HWND window) { FileOpen(window); return 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.command != FileSaveAs)
            robot.Press(IDNO);  // Open asks about the unsaved text first
        robot.ChooseFile(tooLong);
        robot.Press(IDOK);

        EXPECT_EQ(c.command(window), 0);

        const SeenWindow& message = robot.Last();
        EXPECT_EQ(message.text, "The file name is too long.");
        EXPECT_EQ(message.caption, "Scrivet");
        EXPECT_EQ(message.buttons, std::vector<int>{IDOK});
        EXPECT_EQ(message.icon, WarningIcon());
        EXPECT_EQ(message.owner, window);
        EXPECT_EQ(Document(), before);
        robot.ExpectScriptDone();
    }
}

TEST_F(FileCommandTest, BothFileDialogsAreSetUpAlike)
{
    wchar_t path[MAX_PATH] = L"C:\\start.txt";
    OPENFILENAMEW record;
    FillMemory(&record, sizeof record, 0xCC);

    PrepareFileDialog(record, window, path, MAX_PATH);

    EXPECT_EQ(record.lStructSize, 76u);
    EXPECT_EQ(record.hwndOwner, window);
    EXPECT_EQ(std::wstring(record.lpstrFilter, 32), std::wstring(L"Text Files\0*.txt\0All Files\0*.*\0\0", 32));
    EXPECT_EQ(record.nFilterIndex, 1u);
    EXPECT_EQ(record.lpstrFile, path);
    EXPECT_EQ(record.nMaxFile, static_cast<DWORD>(MAX_PATH));
    EXPECT_EQ(record.Flags, 0u) << "no replace prompt, no extension, no must-exist";
    EXPECT_EQ(record.lpstrDefExt, nullptr);
    EXPECT_EQ(record.lpstrTitle, nullptr);
    EXPECT_EQ(record.lpstrInitialDir, nullptr);
}

// Names and characters the code page cannot hold

// Files whose names the code page lacks: Łódź.txt on this Western system,
// a name with Japanese letters, one with an emoji. Each is opened through
// the real Open dialog by its Unicode name and reached by its short name;
// the caption shows its own name; a save keeps it under that name; the
// file of the name "best fit" would make (Lodz.txt) is never touched, and
// nothing else appears in the folder.
TEST_F(FileCommandTest, AFileWhoseNameTheCodePageLacksOpensAndSavesUnderItsOwnName)
{
    struct Case {
        const char* name;
        std::wstring file, lookAlike;
    };
    const Case cases[] = {
        {"letters best fit changes", L"\x0141\xF3" L"d\x017A.txt", L"Lodz.txt"},
        {"Japanese letters", L"\x65E5\x672C.txt", L"??.txt"},
        {"an emoji", L"notes \xD83D\xDCDD.txt", L"notes ?.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder place;
        std::wstring root = Widened(place.Path(""));
        const std::wstring file = root + c.file;
        WriteBytes(file, "the file's own text");
        if (c.lookAlike.find(L'?') == std::wstring::npos)
            WriteBytes(root + c.lookAlike, "the look-alike's own text");
        robot.ChooseFile(file);

        FileOpen(window);

        EXPECT_EQ(EditorText(window), "the file's own text");
        EXPECT_EQ(UnicodeCaption(window), file + L" - Scrivet");
        EXPECT_NE(std::string(DocumentPath).find('~'), std::string::npos) << "a short name: " << DocumentPath;
        TypeAtTheEnd(" and mine");

        EXPECT_EQ(FileSave(window), 1);

        robot.ExpectScriptDone();
        root.pop_back();
        std::map<std::wstring, std::string> expected = {{file, "the file's own text and mine"}};
        if (c.lookAlike.find(L'?') == std::wstring::npos)
            expected[root + L"\\" + c.lookAlike] = "the look-alike's own text";
        EXPECT_TRUE(TreeContents(root) == expected) << "the file under its own name, nothing beside it";
        EXPECT_EQ(UnicodeCaption(window), file + L" - Scrivet");
        DocumentModified = 0;
    }
}

// The save's rename goes to the file's long name (under Wine a rename to the
// short name keeps the long one too, so only a stand-in shows which it is).
std::wstring RenamedTo;

BOOL WINAPI NotingTheRename(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information, DWORD size)
{
    if (IsRename(kind))
        RenamedTo = RenameTarget(information);
    return SetFileInformationByHandle(file, kind, information, size);
}

TEST_F(FileCommandTest, ASaveThroughAShortNameRenamesToTheLongOne)
{
    const std::wstring file = Widened(folder.Path("")) + L"\x0141\xF3" L"d\x017A.txt";
    WriteBytes(file, "the file's own text");
    robot.ChooseFile(file);
    FileOpen(window);
    TypeAtTheEnd(" and mine");
    const FileCalls real = FileSystem;
    FileSystem.SetFileInformationByHandle = NotingTheRename;

    EXPECT_EQ(FileSave(window), 1);

    FileSystem = real;
    EXPECT_EQ(RenamedTo, file);
    EXPECT_EQ(ReadBytes(DocumentPath), "the file's own text and mine");
}

// The question before unsaved text is dropped names the document by its
// own name, not by the short one the program reaches it by.
TEST_F(FileCommandTest, TheQuestionAboutUnsavedTextNamesAFileByItsOwnName)
{
    const std::wstring file = Widened(folder.Path("")) + L"\x0141\xF3" L"d\x017A.txt";
    WriteBytes(file, "the file's own text");
    robot.ChooseFile(file);
    FileOpen(window);
    TypeAtTheEnd(" and mine");
    robot.Press(IDCANCEL);

    FileNew(window);

    EXPECT_EQ(robot.Last().wideText, L"The text in the file " + file + L" has changed\n\nDo you want to save it?");
    EXPECT_EQ(EditorText(window), "the file's own text and mine");
}

// Another file can come to have the short name: the first was renamed away
// and another got its name (under Wine, which makes a short name from the
// long one, a new file of the same long name). The save asks as for
// another program's change, naming the long name; No leaves both whole.
TEST_F(FileCommandTest, AShortNameThatCameToLeadToAnotherFileIsAskedAbout)
{
    const std::wstring root = Widened(folder.Path("")), file = root + L"\x0141\xF3" L"d\x017A.txt";
    WriteBytes(file, "the first file's text");
    robot.ChooseFile(file);
    FileOpen(window);
    const std::string shortPath = DocumentPath;
    TypeAtTheEnd(" and mine");
    ASSERT_TRUE(MoveFileW(file.c_str(), (root + L"moved away.txt").c_str()));
    WriteBytes(file, "another file's text");
    ASSERT_EQ(ReadBytes(shortPath), "another file's text") << "the short name leads to the other file";
    robot.Press(IDNO);

    EXPECT_EQ(FileSave(window), 0);

    EXPECT_EQ(robot.Last().wideText, L"The file " + file
                                         + L" has been changed by another program since it was opened or saved.\n\n"
                                           L"Do you want to replace it with this text?");
    EXPECT_EQ(ReadBytes(root + L"moved away.txt"), "the first file's text");
    EXPECT_EQ(ReadBytes(shortPath), "another file's text");
    EXPECT_EQ(DocumentModified, 1);
}

// Save As onto an existing file whose name the code page lacks: the
// replace question names it by its own name, and Yes saves it under that
// name.
TEST_F(FileCommandTest, SaveAsOntoAFileWhoseNameTheCodePageLacksAsksByItsOwnName)
{
    const std::wstring root = Widened(folder.Path("")), file = root + L"\x65E5\x672C.txt";
    WriteBytes(file, "the old text");
    EditedDocument(folder.Path("mine.txt"), "my text");
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
        robot.ChooseFile(file);
        robot.Press(answer);

        EXPECT_EQ(FileSaveAs(window), answer == IDYES ? 1 : 0);

        EXPECT_EQ(robot.Last().wideText, file + L"\nAlready exists, do you want to replace it?");
        EXPECT_EQ(robot.Last().caption, "Save as");
        EXPECT_EQ(ReadBytes(file), answer == IDYES ? "my text" : "the old text");
        EXPECT_EQ(UnicodeCaption(window), (answer == IDYES ? file : Widened(folder.Path("mine.txt"))) + L" - Scrivet");
    }
    EXPECT_EQ(folder.Names().size(), 1u) << "nothing beside it";
}

// Why a chosen name is refused: which of its letters, what decides them,
// and what the user can do.
// A volume's short names: as the system makes them, none, or made of
// letters the code page lacks (the OEM code page's, which the ANSI one
// need not have).
enum class ShortNames { Made, None, OutsideTheCodePage };

std::wstring RefusedName(bool open, const std::wstring& name, const std::wstring& letters, ShortNames shortNames)
{
    if (shortNames != ShortNames::Made)
        return L"Scrivet cannot " + std::wstring(open ? L"open" : L"save to") + L" \"" + name + L"\": its name has letters ("
            + letters + L") that the Windows setting \"Language for non-Unicode programs\" does not include, "
            + (shortNames == ShortNames::None ? L"and this disk keeps no short name for the file"
                                              : L"and the short name this disk keeps for the file has letters that "
                                                L"setting lacks too")
            + L".\n\nRename the file, or choose a language with those letters in that setting.";
    return L"Scrivet cannot " + std::wstring(open ? L"open" : L"save as") + L" \"" + name + L"\": the name has letters ("
        + letters + L") that the Windows setting \"Language for non-Unicode programs\" does not include.\n\nChoose a "
          L"name without them.";
}

// A volume that keeps no short names answers a file's long name for its
// short one.
DWORD WINAPI NoShortNames(LPCWSTR name, LPWSTR shortName, DWORD room)
{
    if (GetFileAttributesW(name) == INVALID_FILE_ATTRIBUTES) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    lstrcpynW(shortName, name, static_cast<int>(room));
    return static_cast<DWORD>(lstrlenW(shortName));
}

DWORD WINAPI ShortNamesOutsideTheCodePage(LPCWSTR name, LPWSTR shortName, DWORD room)
{
    DWORD length = GetShortPathNameW(name, shortName, room);
    if (length == 0 || length >= room || lstrcmpiW(shortName, name) == 0)
        return length;
    // The file's own short name begins with a letter of the long one.
    wchar_t* own = wcsrchr(shortName, L'\\');
    if (own && own[1])
        own[1] = L'\x0141';
    return length;
}

// The ANSI dialogs would turn each of these names into another by "best
// fit": a plain letter for a look-alike, a real separator or colon for a
// look-alike one, a question mark for a character the code page lacks.
// A name that is no file's has no short name to open it by, nor has a
// file on a volume that keeps none: each is refused with a word on which
// letters, and no file is touched. (A new file of such a name is made:
// the next test.)
TEST_F(FileCommandTest, ANameTheCodePageCannotHoldIsRefusedAndTouchesNoFile)
{
    const std::wstring root = Widened(folder.Path("")), two = root + L"one\\two\\";
    CreateDirectoryW((root + L"one").c_str(), nullptr);
    CreateDirectoryW((root + L"one\\two").c_str(), nullptr);
    WriteBytes(two + L"Lodz.txt", "the plain-letter file");
    WriteBytes(two + L"\x0141odz.txt", "the file with the look-alike letter");
    WriteBytes(root + L"victim.txt", "outside the folder");
    WriteBytes(two + L"x", "a file whose stream a colon would name");
    struct Case {
        std::wstring name;  // in the folder two
        std::wstring letters;
        ShortNames shortNames = ShortNames::Made;
    };
    const Case cases[] = {
        {L"a\xFF3C..\xFF3C..\xFF3Cvictim.txt", L"\xFF3C"},  // fullwidth reverse solidus
        {L"a\x2215..\x2215..\x2215victim.txt", L"\x2215"},  // division slash
        {L"a\x2044..\x2044..\x2044victim.txt", L"\x2044"},  // fraction slash
        {L"x\xFF1Astream.txt", L"\xFF1A"},                  // fullwidth colon
        {L"\x65E5\x672C.txt", L"\x65E5, \x672C"},           // characters outside the code page
        {L"\x0141odz.txt", L"\x0141", ShortNames::None},    // beside Lodz.txt, on a volume without short names
        {L"\x0141odz.txt", L"\x0141", ShortNames::OutsideTheCodePage},
    };
    EditedDocument(folder.Path("mine.txt"), "mine");
    const Snapshot before = Document();
    const std::wstring top = root.substr(0, root.size() - 1);
    const auto files = TreeContents(top);
    const FileCalls real = FileSystem;
    for (const Case& c : cases) {
        for (bool open : {true, false}) {
            if (!open && c.shortNames == ShortNames::Made)
                continue;
            SCOPED_TRACE(std::string(open ? "Open " : "Save As ") + std::to_string(&c - cases));
            if (c.shortNames == ShortNames::None)
                FileSystem.GetShortPathNameW = NoShortNames;
            if (c.shortNames == ShortNames::OutsideTheCodePage)
                FileSystem.GetShortPathNameW = ShortNamesOutsideTheCodePage;
            if (open)
                robot.Press(IDNO);  // Open asks about the unsaved text first
            robot.ChooseFile(two + c.name);
            robot.Press(IDOK);
            // The Save dialog comes back holding the name; Cancel ends it.
            if (!open)
                robot.CancelFileDialog();

            if (open)
                FileOpen(window);
            else
                EXPECT_EQ(FileSaveAs(window), 0);

            FileSystem = real;
            const std::vector<SeenWindow>& seen = robot.Seen();
            ASSERT_GE(seen.size(), 2u);
            if (!open) {
                ASSERT_GE(seen.size(), 3u);
                EXPECT_TRUE(seen.back().fileDialog) << "the Save dialog again";
                EXPECT_TRUE(seen.back().wideFileName == c.name) << "holding the name refused";
                EXPECT_EQ(seen.back().folder, folder.Path("one\\two"));
            }
            const SeenWindow& message = seen[seen.size() - (open ? 1 : 2)];
            EXPECT_EQ(message.wideText, RefusedName(open, c.name, c.letters, c.shortNames));
            EXPECT_EQ(message.caption, "Scrivet");
            EXPECT_EQ(message.buttons, std::vector<int>{IDOK});
            EXPECT_EQ(message.icon, WarningIcon());
            robot.ExpectScriptDone();
            EXPECT_EQ(Document(), before);
            EXPECT_TRUE(TreeContents(top) == files) << "no file made or changed";
        }
    }
}

// A new name the code page cannot hold is made by its own letters where the
// disk gives new files short names the code page holds: the file takes
// the name whole, and the document is reached by its short name from then
// on. What "best fit" would turn into a path elsewhere (a look-alike
// separator) or a stream (a look-alike colon) is a file of exactly that
// name, and nothing else in the tree changes. On a disk that gives no
// such short name the name is refused, and nothing is left.
TEST_F(FileCommandTest, ANewNameTheCodePageCannotHoldIsMadeWhereTheDiskGivesItAShortName)
{
    const std::wstring root = Widened(folder.Path("")), two = root + L"one\\two\\";
    CreateDirectoryW((root + L"one").c_str(), nullptr);
    CreateDirectoryW((root + L"one\\two").c_str(), nullptr);
    WriteBytes(two + L"Lodz.txt", "the plain-letter file");
    WriteBytes(root + L"victim.txt", "outside the folder");
    WriteBytes(two + L"x", "a file whose stream a colon would name");
    struct Case {
        std::wstring name;  // in the folder two
        ShortNames shortNames = ShortNames::Made;
    };
    const Case cases[] = {
        {L"\x0141\xF3" L"d\x017A.txt"},
        {L"\x65E5\x672C.txt"},
        {L"a\xFF3C..\xFF3C..\xFF3Cvictim.txt"},
        {L"x\xFF1Astream.txt"},
        {L"\x0141\xF3" L"d\x017A.txt", ShortNames::None},
        {L"\x0141\xF3" L"d\x017A.txt", ShortNames::OutsideTheCodePage},
    };
    const std::wstring top = root.substr(0, root.size() - 1);
    const auto files = TreeContents(top);
    const FileCalls real = FileSystem;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(&c - cases));
        const std::wstring file = two + c.name;
        PutEditorText(window, "");
        EditedDocument(folder.Path("mine.txt"), "my text");
        const Snapshot before = Document();
        if (c.shortNames == ShortNames::None)
            FileSystem.GetShortPathNameW = NoShortNames;
        if (c.shortNames == ShortNames::OutsideTheCodePage)
            FileSystem.GetShortPathNameW = ShortNamesOutsideTheCodePage;
        robot.ChooseFile(file);
        if (c.shortNames != ShortNames::Made) {
            robot.Press(IDOK);
            robot.CancelFileDialog();  // the Save dialog again
        }

        const int saved = FileSaveAs(window);

        FileSystem = real;
        robot.ExpectScriptDone();
        if (c.shortNames != ShortNames::Made) {
            EXPECT_EQ(saved, 0);
            ASSERT_GE(robot.Seen().size(), 2u);
            EXPECT_EQ(robot.Seen()[robot.Seen().size() - 2].wideText,
                      L"Scrivet cannot save as \"" + c.name + L"\": the name has letters (\x0141, \x017A) that the "
                      L"Windows setting \"Language for non-Unicode programs\" does not include, and this disk keeps "
                      L"no short name for a new file.\n\nChoose a name without them.");
            EXPECT_EQ(Document(), before);
            EXPECT_TRUE(TreeContents(top) == files) << "nothing left";
            DocumentModified = 0;
            continue;
        }
        EXPECT_EQ(saved, 1);
        EXPECT_EQ(UnicodeCaption(window), file + L" - Scrivet");
        EXPECT_NE(std::string(DocumentPath).find('~'), std::string::npos) << "a short name: " << DocumentPath;
        TypeAtTheEnd(" and more");
        EXPECT_EQ(FileSave(window), 1) << "saved again, by its short name, asking nothing";
        robot.ExpectScriptDone();

        auto expected = files;
        expected[file] = "my text and more";
        EXPECT_TRUE(TreeContents(top) == expected) << "the file under its own name, nothing else changed";
        EXPECT_EQ(UnicodeCaption(window), file + L" - Scrivet");
        EXPECT_EQ(DocumentModified, 0);
        DeleteFileW(file.c_str());
    }
}

// Accents the code page holds are no reason to refuse a name.
TEST_F(FileCommandTest, ANameTheCodePageHoldsOpensAndSavesAsAnyOther)
{
    const std::string cafe = folder.Path("caf\xE9.txt"), copy = folder.Path("caf\xE9 copy.txt");
    WriteBytes(Widened(cafe), "du caf\xE9");
    robot.ChooseFile(Widened(cafe));
    FileOpen(window);
    EXPECT_EQ(Document(), (Snapshot{"du caf\xE9", cafe, 0, cafe + " - Scrivet"}));

    robot.ChooseFile(Widened(copy));
    EXPECT_EQ(FileSaveAs(window), 1);
    EXPECT_EQ(ReadBytes(copy), "du caf\xE9");
    EXPECT_EQ(DocumentPath, copy);
}

// The question names the first few letters the code page lacks, each once.
std::wstring UnstorableQuestion(const std::wstring& letters)
{
    return L"This text has letters (" + letters
        + L") that the Windows setting \"Language for non-Unicode programs\" does not include. Saved, each "
          L"becomes a question mark or a similar letter, in the file and on the screen.\n\nSave anyway?";
}

// The editor shows pasted text as pasted, but the code page would store
// other characters for those it lacks: the user is asked first.
TEST_F(FileCommandTest, TextTheCodePageCannotStoreIsAskedAboutBeforeItIsSaved)
{
    const std::string path = folder.Path("pasted.txt");
    WriteBytes(path, "the old bytes");
    EditedDocument(path, "");
    DocumentModified = 1;
    PutOnClipboard(std::wstring(L"\x0141\xF3\x64\x017A \x65E5\x672C ok"));
    SendMessageA(GetDlgItem(window, EDITOR_ID), WM_PASTE, 0, 0);

    robot.Press(IDNO);
    EXPECT_EQ(FileSave(window), 0);
    const SeenWindow& question = robot.Last();
    EXPECT_EQ(question.wideText, UnstorableQuestion(L"\x0141, \x017A, \x65E5, \x672C"));
    EXPECT_EQ(question.caption, "Scrivet");
    EXPECT_EQ(question.buttons, (std::vector<int>{IDYES, IDNO}));
    EXPECT_EQ(question.defaultButton, IDNO) << "Enter changes no letter";
    EXPECT_EQ(question.icon, WarningIcon());
    EXPECT_EQ(ReadBytes(path), "the old bytes");
    EXPECT_EQ(DocumentModified, 1) << "the text is still unsaved";
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"pasted.txt"});

    robot.Press(IDYES);
    EXPECT_EQ(FileSave(window), 1);
    EXPECT_EQ(ReadBytes(path), EditorText(window)) << "the code page's characters";
    EXPECT_EQ(ReadBytes(path), "L\xF3" "dz ?? ok");

    // Typed and pasted characters the code page holds: no question.
    PutEditorText(window, "");
    PutOnClipboard(std::wstring(L"caf\xE9 \x20AC"));
    SendMessageA(GetDlgItem(window, EDITOR_ID), WM_PASTE, 0, 0);
    TypeIntoEditor(window, " ok");
    robot.ForgetSeen();
    EXPECT_EQ(FileSave(window), 1);
    EXPECT_TRUE(robot.Seen().empty());
    EXPECT_EQ(ReadBytes(path), "caf\xE9 \x80 ok");
}

// Saved anyway, the text is shown as it was stored, so the screen and the
// file agree: letters that "best fit" turns into others (the code page has
// no Ł or ź) and characters it has no letter for at all.
TEST_F(FileCommandTest, TextSavedAnywayIsShownAsItWasStored)
{
    struct Case {
        const char* name;
        std::wstring pasted;
        std::string stored;
        std::wstring letters;  // named in the question
    };
    const Case cases[] = {
        {"letters best fit changes", L"\x0141\xF3\x64\x017A ok", "L\xF3" "dz ok", L"\x0141, \x017A"},
        {"characters the code page has no letter for", L"\x65E5\x672C ok", "?? ok", L"\x65E5, \x672C"},
        // Each once, the first five, and a letter of two units as one
        // (which Wine stores as two question marks).
        {"many, and one beyond the first 65,536", L"\xD83D\xDE00\x65E5\x65E5\x672C\x0141\x017A\x0107 ok",
         "?" "?" "?" "??Lzc ok", L"\xD83D\xDE00, \x65E5, \x672C, \x0141, \x017A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Path(std::string(c.name) + ".txt");
        WriteBytes(path, "the old bytes");
        PutEditorText(window, "");
        EditedDocument(path, "");
        DocumentModified = 1;
        PutOnClipboard(c.pasted);
        SendMessageA(GetDlgItem(window, EDITOR_ID), WM_PASTE, 0, 0);
        ASSERT_EQ(EditorUnicodeText(window), c.pasted);
        robot.Press(IDYES);

        EXPECT_EQ(FileSave(window), 1);

        EXPECT_EQ(robot.Last().wideText, UnstorableQuestion(c.letters));
        EXPECT_EQ(ReadBytes(path), c.stored);
        EXPECT_EQ(EditorUnicodeText(window), Widened(c.stored)) << "what the file holds";
        EXPECT_EQ(DocumentModified, 0);
        robot.ForgetSeen();
    }
}

// Another program's change to the document's file since it was opened or
// saved (a second editor, a build tool, a sync client) is not overwritten
// unasked: made on the Linux side, by another process.
TEST_F(FileCommandTest, AFileChangedByAnotherProgramIsReplacedOnlyWhenTheUserSaysSo)
{
    enum class Change { Longer, SameLengthNewTime, ReplacedByRename };
    struct Case {
        const char* name;
        Change change;
        int answer;
    };
    const Case cases[] = {
        {"made longer, Yes", Change::Longer, IDYES},
        {"made longer, No", Change::Longer, IDNO},
        {"the same length with a new time, Yes", Change::SameLengthNewTime, IDYES},
        {"the same length with a new time, No", Change::SameLengthNewTime, IDNO},
        {"replaced by a rename, Yes", Change::ReplacedByRename, IDYES},
        {"replaced by a rename, No", Change::ReplacedByRename, IDNO},
    };
    const std::string path = folder.Path("doc.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path, "the first text");
        robot.ChooseFile(path);
        FileOpen(window);
        TypeAtTheEnd(" and mine");
        std::string theirs;
        switch (c.change) {
        case Change::Longer:
            theirs = "the first text and theirs";
            RunLinuxShell(folder.Path(""), "printf %s 'the first text and theirs' >doc.txt && touch changed", "changed");
            break;
        case Change::SameLengthNewTime:
            theirs = "THE FIRST TEXT";
            RunLinuxShell(folder.Path(""),
                          "printf %s 'THE FIRST TEXT' >doc.txt && touch -d 2020-01-01 doc.txt && touch changed",
                          "changed");
            break;
        case Change::ReplacedByRename:
            theirs = "the first text";
            RunLinuxShell(folder.Path(""),
                          "printf %s 'the first text' >doc.new && touch -r doc.txt doc.new && mv doc.new doc.txt && "
                          "touch changed",
                          "changed");
            break;
        }
        DeleteFileA(folder.Path("changed").c_str());
        ASSERT_EQ(ReadBytes(path), theirs);
        robot.Press(c.answer);

        EXPECT_EQ(FileSave(window), c.answer == IDYES ? 1 : 0);

        const SeenWindow& question = robot.Last();
        EXPECT_EQ(question.text, "The file " + path
                                     + " has been changed by another program since it was opened or saved.\n\n"
                                       "Do you want to replace it with this text?");
        EXPECT_EQ(question.caption, "Scrivet");
        EXPECT_EQ(question.buttons, (std::vector<int>{IDYES, IDNO}));
        EXPECT_EQ(question.defaultButton, IDNO) << "Enter keeps the other program's change";
        EXPECT_EQ(question.icon, WarningIcon());
        robot.ExpectScriptDone();
        if (c.answer == IDYES) {
            EXPECT_EQ(ReadBytes(path), "the first text and mine");
            EXPECT_EQ(DocumentModified, 0);
        } else {
            EXPECT_EQ(ReadBytes(path), theirs) << "the other program's text kept";
            EXPECT_EQ(DocumentModified, 1) << "the text still unsaved";
        }
        robot.ForgetSeen();
        DocumentModified = 0;
    }
}

// A disk whose clock keeps two-second steps, as FAT's does: another
// program's text of the same length written within the step after an
// open or a save leaves the file's stamp as it was, and is asked about all
// the same, No keeping it; the same bytes written again are no change; a
// text written after the step is asked about as on any disk.
BOOL WINAPI TwoSecondClock(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information, DWORD size)
{
    if (!GetFileInformationByHandleEx(file, kind, information, size))
        return FALSE;
    if (kind == FileBasicInfo) {
        LARGE_INTEGER& written = static_cast<FILE_BASIC_INFO*>(information)->LastWriteTime;
        written.QuadPart -= written.QuadPart % 20000000;
    }
    return TRUE;
}

TEST_F(FileCommandTest, AChangeWithinTheStepOfTheDisksClockIsAskedAbout)
{
    struct Case {
        const char* name;
        bool savedFirst;     // their write comes after a save of ours, not after the open
        const char* theirs;  // as long as what the file held
        const char* time;    // the file's time after their write
        bool asked;
    };
    const Case cases[] = {
        {"another text after the open, within the step", false, "THE FIRST TEXT", "@$t", true},
        {"another text after a save, within the step", true, "THE FIRST TEXT AND MINE", "@$t", true},
        {"the same bytes again after the open, within the step", false, "the first text", "@$t", false},
        {"the same bytes again after a save, within the step", true, "the first text and mine", "@$t", false},
        {"another text, after the step", false, "THE FIRST TEXT", "@$((t + 4))", true},
    };
    const std::string path = folder.Path("doc.txt");
    const FileCalls real = FileSystem;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path, "the first text");
        FileSystem.GetFileInformationByHandleEx = TwoSecondClock;
        robot.ChooseFile(path);
        FileOpen(window);
        TypeAtTheEnd(" and mine");
        if (c.savedFirst) {
            ASSERT_EQ(FileSave(window), 1);
            TypeAtTheEnd(" again");
        }
        // Written into the same file, its time then set as said.
        RunLinuxShell(folder.Path(""),
                      std::string("t=$(stat -c %Y doc.txt) && printf %s '") + c.theirs + "' >doc.txt && touch -d "
                          + c.time + " doc.txt && touch changed",
                      "changed");
        DeleteFileA(folder.Path("changed").c_str());
        if (c.asked)
            robot.Press(IDNO);

        EXPECT_EQ(FileSave(window), c.asked ? 0 : 1);

        FileSystem = real;
        robot.ExpectScriptDone();
        EXPECT_EQ(robot.Seen().size(), c.asked ? 2u : 1u) << "the Open dialog, and the question where asked";
        const char* ours = c.savedFirst ? "the first text and mine again" : "the first text and mine";
        EXPECT_EQ(ReadBytes(path), c.asked ? c.theirs : ours);
        EXPECT_EQ(DocumentModified, c.asked ? 1 : 0);
        robot.ForgetSeen();
        DocumentModified = 0;
    }
}

// Another program's change that lands while the save asks about characters
// the code page cannot store is asked about too, once that question is
// answered, and the file stays held while it is: No keeps the other
// program's text whole, Yes replaces it.
TEST_F(FileCommandTest, AChangeMadeWhileTheSaveAsksIsAskedAboutToo)
{
    const std::string path = folder.Path("doc.txt");
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
        WriteBytes(path, "the first text");
        robot.ChooseFile(path);
        FileOpen(window);
        TypeAtTheEnd(" and mine");
        PutOnClipboard(std::wstring(L" \x65E5"));
        SendMessageA(GetDlgItem(window, EDITOR_ID), WM_PASTE, 0, 0);
        robot.Press(IDYES);
        robot.WhileShown([&] {
            RunLinuxShell(folder.Path(""), "printf %s 'their text' >doc.txt && touch changed", "changed");
            DeleteFileA(folder.Path("changed").c_str());
        });
        robot.Press(answer);

        EXPECT_EQ(FileSave(window), answer == IDYES ? 1 : 0);

        robot.ExpectScriptDone();
        ASSERT_GE(robot.Seen().size(), 2u);
        EXPECT_EQ(robot.Seen()[robot.Seen().size() - 2].wideText, UnstorableQuestion(L"\x65E5"));
        EXPECT_EQ(robot.Last().text, "The file " + path
                                         + " has been changed by another program since it was opened or saved.\n\n"
                                           "Do you want to replace it with this text?");
        EXPECT_EQ(ReadBytes(path), answer == IDYES ? "the first text and mine ?" : "their text");
        EXPECT_EQ(DocumentModified, answer == IDYES ? 0 : 1);
        robot.ForgetSeen();
        DocumentModified = 0;
    }
}

// Nothing is asked where nobody else changed the file: after the program's
// own saves, after Save As, for a file as it was opened; a file that is
// gone is written again.
TEST_F(FileCommandTest, NoQuestionWhereOnlyTheProgramChangedTheFile)
{
    const std::string path = folder.Path("doc.txt"), other = folder.Path("other.txt");
    WriteBytes(path, "the first text");
    robot.ChooseFile(path);
    FileOpen(window);

    TypeAtTheEnd(" 1");
    EXPECT_EQ(FileSave(window), 1) << "as opened";
    TypeAtTheEnd(" 2");
    EXPECT_EQ(FileSave(window), 1) << "after its own save";
    EXPECT_EQ(ReadBytes(path), "the first text 1 2");

    WriteBytes(other, "another file");
    robot.ChooseFile(other);
    robot.Press(IDYES);  // the Save dialog's own replace question
    EXPECT_EQ(FileSaveAs(window), 1);
    TypeAtTheEnd(" 3");
    EXPECT_EQ(FileSave(window), 1) << "after Save As";
    EXPECT_EQ(ReadBytes(other), "the first text 1 2 3");

    ASSERT_TRUE(DeleteFileA(other.c_str()));
    TypeAtTheEnd(" 4");
    EXPECT_EQ(FileSave(window), 1) << "a file that is gone";
    EXPECT_EQ(ReadBytes(other), "the first text 1 2 3 4");

    // Save As onto its own name, changed meanwhile: the replace question
    // of Save As, and no other.
    RunLinuxShell(folder.Path(""), "printf %s theirs >other.txt && touch changed", "changed");
    DeleteFileA(folder.Path("changed").c_str());
    robot.ChooseFile(other);
    robot.Press(IDYES);
    EXPECT_EQ(FileSaveAs(window), 1);
    EXPECT_EQ(robot.Last().text, ReplaceQuestion(other));
    EXPECT_EQ(ReadBytes(other), "the first text 1 2 3 4");
    EXPECT_EQ(robot.Seen().size(), 5u) << "the dialogs and the replace questions only";
}

// A file holding a NUL byte shows the text before it, and the user is told
// that a save would drop the rest; the load counts as done.
TEST_F(FileCommandTest, AFileHoldingANulByteIsShownUpToItAndTheUserIsTold)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string shown;
    };
    const Case cases[] = {
        {"a NUL in the middle", std::string("before\0after", 12), "before"},
        {"a UTF-16 file holding Hi", std::string("\xFF\xFEH\0i\0", 6), "\xFF\xFEH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Path("holds a NUL.txt");
        WriteBytes(path, c.bytes);
        robot.ChooseFile(path);
        robot.Press(IDOK);

        FileOpen(window);

        const SeenWindow& warning = robot.Last();
        EXPECT_EQ(warning.text, "This file holds a NUL byte, so only the text before it is shown.\n\n"
                                "If you save it, the rest of the file will be lost.");
        EXPECT_EQ(warning.caption, "Scrivet");
        EXPECT_EQ(warning.buttons, std::vector<int>{IDOK});
        EXPECT_EQ(warning.icon, WarningIcon());
        robot.ExpectScriptDone();
        EXPECT_EQ(Document(), (Snapshot{c.shown, path, 0, path + " - Scrivet"}));
        EXPECT_EQ(ReadBytes(path), c.bytes);
        robot.ForgetSeen();
    }
}

} // namespace

// A save never costs the old file, and a load that did not bring the whole
// file into the editor never counts: through the file commands on the real
// main window, against real files of every kind a save may meet.
#include "document_fixture.h"
#include "file_calls.h"

#include <memory>

namespace {

const std::string OldBytes = "the old file's bytes\r\n";
const std::string NewText = "the new text";

// What a save meets at the document's path, and what it must do there.
enum class Target { Plain, Hidden, System, ReadOnlyAttribute, HardLinked, SymbolicLink, ShortName, Held };

struct SaveCase {
    const char* name;
    Target target;
    unsigned long holderSharing;  // for Target::Held
    bool saved;
    bool replaced;  // a new file took the name, rather than the old one written over
};

const SaveCase SaveCases[] = {
    {"a plain file", Target::Plain, 0, true, true},
    {"a hidden file", Target::Hidden, 0, true, true},
    {"a hidden system file", Target::System, 0, true, true},
    {"a file with the read-only attribute", Target::ReadOnlyAttribute, 0, false, false},
    {"a file with a second name (hard link)", Target::HardLinked, 0, true, false},
    {"a symbolic link made on the Linux side", Target::SymbolicLink, 0, true, true},
    {"a long-named file through its short name", Target::ShortName, 0, true, true},
    {"a file another program holds without sharing", Target::Held, 0, false, false},
    {"a file another program holds sharing reading and writing", Target::Held, FILE_SHARE_READ | FILE_SHARE_WRITE,
     false, false},
    {"a file another program holds sharing everything, deleting too", Target::Held,
     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false, false},
};

// Where this run's disk keeps none of what the case's target is made of.
bool SkippedOnThisDisk(const SaveCase& c)
{
    switch (c.target) {
    case Target::Hidden:
    case Target::System:
        return CaseSkippedOnThisDisk(DiskFeature::Attributes, c.name);
    case Target::ReadOnlyAttribute:
        return CaseSkippedOnThisDisk(DiskFeature::ReadOnlyAttribute, c.name);
    case Target::HardLinked:
        return CaseSkippedOnThisDisk(DiskFeature::HardLinks, c.name);
    case Target::SymbolicLink:
        return CaseSkippedOnThisDisk(DiskFeature::SymbolicLinks, c.name);
    default:
        return false;
    }
}

TEST_F(DocumentTest, SavingOverEachKindOfFileKeepsItsKindAndNeverCostsItsBytes)
{
    for (const SaveCase& c : SaveCases) {
        if (SkippedOnThisDisk(c))
            continue;
        SCOPED_TRACE(c.name);
        TempFolder place;
        std::string path = place.Path("target.txt"), other = place.Path("other.txt");
        std::vector<std::string> names = {"target.txt"};
        std::unique_ptr<HeldFile> holder;
        WriteBytes(path, OldBytes);
        switch (c.target) {
        case Target::Plain:
            break;
        case Target::Hidden:
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN);
            break;
        case Target::System:
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
            break;
        case Target::ReadOnlyAttribute:
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
            break;
        case Target::HardLinked:
            ASSERT_TRUE(CreateHardLinkA(other.c_str(), path.c_str(), nullptr));
            names = {"other.txt", "target.txt"};
            break;
        case Target::SymbolicLink:
            DeleteFileA(path.c_str());
            WriteBytes(other, OldBytes);
            MakeLinuxSymlink(place.Path(""), "other.txt", "target.txt");
            names = {"other.txt", "target.txt"};
            break;
        case Target::ShortName: {
            DeleteFileA(path.c_str());
            const std::string longName = place.Path("a long file name.txt");
            WriteBytes(longName, OldBytes);
            char shortName[MAX_PATH] = "";
            ASSERT_NE(GetShortPathNameA(longName.c_str(), shortName, MAX_PATH), 0u);
            ASSERT_NE(longName, shortName);
            path = shortName;
            names = {"a long file name.txt"};
            break;
        }
        case Target::Held:
            holder = std::make_unique<HeldFile>(path, OldBytes, c.holderSharing);
            break;
        }
        const DWORD attributes = GetFileAttributesA(path.c_str());
        const std::string reached = c.target == Target::SymbolicLink ? other : path;
        const unsigned long long identity = FileIdentity(reached);
        PutEditorText(window, "");
        EditedDocument(path, NewText);
        if (!c.saved)
            robot.Press(IDOK);

        EXPECT_EQ(FileSave(window), c.saved ? 1 : 0);

        if (!c.saved) {
            EXPECT_EQ(robot.Last().text, "Unable to open file");
            EXPECT_EQ(robot.Last().caption, "Scrivet");
        }
        robot.ExpectScriptDone();
        // The caption names the file by its long name, however it is reached;
        // a long name the code page holds is what a save reaches it by next.
        const std::string shown = c.target == Target::ShortName ? place.Path("a long file name.txt") : path;
        EXPECT_EQ(Document(), (Snapshot{NewText, shown, c.saved ? 0 : 1, shown + " - Scrivet"}));
        holder.reset();
        EXPECT_EQ(ReadBytes(path), c.saved ? NewText : OldBytes);
        // A save marks the file for backup programs; nothing else changes.
        EXPECT_EQ(GetFileAttributesA(path.c_str()), attributes | (c.saved ? FILE_ATTRIBUTE_ARCHIVE : 0))
            << "attributes kept";
        EXPECT_EQ(place.Names(), names) << "no other file left behind";
        EXPECT_EQ(FileIdentity(reached) != identity, c.replaced) << "replaced rather than written over";
        if (c.target == Target::HardLinked) {
            EXPECT_EQ(LinkCount(path), 2u) << "the names stay one file";
            EXPECT_EQ(ReadBytes(other), NewText);
        }
        if (c.target == Target::SymbolicLink) {
            EXPECT_EQ(ReadBytes(other), NewText) << "the file the link names takes the text";
            EXPECT_EQ(FileIdentity(path), FileIdentity(other)) << "and the link stays a link to it";
        }
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// A file with a second name is written where it is; on a disk without room
// for the longer text the save fails before a byte of the old one goes.
TEST_F(DocumentTest, AHardLinkedFileOnAFullDiskKeepsItsOldBytes)
{
    if (SmallDisk().empty())
        GTEST_SKIP() << "no small disk: run the tests as root through the test session";
    const std::string path = SmallDisk() + "\\linked.txt", second = SmallDisk() + "\\second.txt";
    const std::string old(10 * 1024, 'o');
    WriteBytes(path, old);
    ASSERT_TRUE(CreateHardLinkA(second.c_str(), path.c_str(), nullptr));
    PutEditorText(window, std::string(100 * 1024, 'n'));
    EditedDocument(path, "n");
    robot.Press(IDOK);

    EXPECT_EQ(FileSave(window), 0);

    EXPECT_EQ(robot.Last().text, "Error writing file");
    EXPECT_TRUE(ReadBytes(path) == old) << "the old bytes whole";
    EXPECT_EQ(LinkCount(path), 2u);
    EXPECT_EQ(NamesIn(SmallDisk()), (std::vector<std::string>{"linked.txt", "second.txt"}));
    DeleteFileA(second.c_str());
    DeleteFileA(path.c_str());
}

// Room for the new text but not for both copies at once: the save fails
// and the old file stays whole, rather than ending cut.
TEST_F(DocumentTest, ASaveThatDoesNotFitBesideTheOldFileKeepsTheOldFile)
{
    if (SecondSmallDisk().empty())
        GTEST_SKIP() << "no small disk: run the tests as root through the test session";
    const std::string path = SecondSmallDisk() + "\\old.txt";
    const std::string old(40 * 1024, 'o');
    WriteBytes(path, old);
    PutEditorText(window, std::string(71 * 1024, 'n'));
    EditedDocument(path, "n");
    const Snapshot before = Document();
    robot.Press(IDOK);

    EXPECT_EQ(FileSave(window), 0);

    EXPECT_EQ(robot.Last().text, "Error writing file");
    EXPECT_EQ(Document(), before) << "the text stays, unsaved";
    EXPECT_TRUE(ReadBytes(path) == old) << "the old file byte for byte";
    EXPECT_EQ(NamesIn(SecondSmallDisk()), std::vector<std::string>{"old.txt"}) << "no temporary file left";
    DeleteFileA(path.c_str());
}

// A folder that takes no new file: the file can only be saved where it is.
TEST_F(DocumentTest, AFileInAFolderThatTakesNoNewFileIsSavedWhereItIs)
{
    const std::string path = FileInClosedFolder();
    if (path.empty())
        GTEST_SKIP() << "no read-only folder: run the tests as root through the test session";
    WriteBytes(path, OldBytes);
    const std::string folderPath = path.substr(0, path.find_last_of('\\'));
    const std::vector<std::string> names = NamesIn(folderPath);
    EditedDocument(path, NewText);

    EXPECT_EQ(FileSave(window), 1);

    EXPECT_TRUE(robot.Seen().empty());
    EXPECT_EQ(ReadBytes(path), NewText);
    EXPECT_EQ(NamesIn(folderPath), names);
}

// Stands in for an editor that refuses a text: it keeps none, or takes half
// and says it ran out of memory, as the control does when it cannot grow,
// or takes half and says nothing; or takes it all while another program
// changes the file.
enum class Refusal { Nothing, Half, HalfQuietly, WhileTheFileChanges, OneByteChanged };
std::string ChangingFile;
WNDPROC RealEditorProc;
Refusal EditorRefusal;

LRESULT CALLBACK RefusingEditorProc(HWND editor, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_SETTEXT)
        return CallWindowProcA(RealEditorProc, editor, message, wParam, lParam);
    if (EditorRefusal == Refusal::Nothing)
        return FALSE;
    if (EditorRefusal == Refusal::WhileTheFileChanges) {
        // As long as the file was: only its time tells that it changed.
        WriteBytes(ChangingFile, std::string(ReadBytes(ChangingFile).size(), 'w'));
        return CallWindowProcA(RealEditorProc, editor, message, wParam, lParam);
    }
    std::string text = reinterpret_cast<const char*>(lParam);
    if (EditorRefusal == Refusal::OneByteChanged) {
        // As long as the file, and one letter else.
        text[0] = text[0] == 'x' ? 'y' : 'x';
        return CallWindowProcA(RealEditorProc, editor, message, wParam, reinterpret_cast<LPARAM>(text.c_str()));
    }
    std::string half = text.substr(0, text.size() / 2);
    CallWindowProcA(RealEditorProc, editor, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(half.c_str()));
    if (EditorRefusal == Refusal::Half)
        SendMessageA(GetParent(editor), WM_COMMAND, MAKEWPARAM(EDITOR_ID, EN_ERRSPACE),
                     reinterpret_cast<LPARAM>(editor));
    return TRUE;
}

// A load that did not bring the whole file counts as failed. Where the
// editor still holds its text, the document stays as it was; where it was
// left holding part of the file, that part belongs to no file: the document
// becomes untitled and changed, so no Save writes it over the file we had.
TEST_F(DocumentTest, ALoadThatBringsLessThanTheWholeFileIsAFailure)
{
    // The kernel reports its files' sizes as a page and reads fewer bytes.
    // The load opens it sharing nothing, and so does another test with a
    // file of its own: one test's file is never another's.
    const std::string shortRead = "Z:\\sys\\devices\\system\\cpu\\kernel_max";
    const std::string mine = folder.Path("mine.txt"), refused = folder.Path("refused.txt");
    WriteBytes(mine, "my text");
    WriteBytes(refused, "the text the editor will not take whole");
    const Snapshot kept = {"my text", mine, 0, mine + " - Scrivet"};
    const Snapshot untitled = {"the text the editor", "", 1, "Untitled - Scrivet"};
    struct Case {
        const char* name;
        std::string path;
        bool refuse;
        Refusal refusal;
        const char* message;
        const char* caption;
        Snapshot after;
    };
    const Case cases[] = {
        {"a read of fewer bytes than the file's size", shortRead, false, Refusal::Nothing, "Error reading file",
         "Error", kept},
        {"an editor that takes none of the text", refused, true, Refusal::Nothing, "Insufficient memory", "Error",
         kept},
        {"an editor that takes half and runs out of memory", refused, true, Refusal::Half, "Insufficient memory",
         "Error", untitled},
        // Under a single-byte code page any other bytes back are a cut text,
        // never the double-byte code page's warning.
        {"an editor that takes half and says nothing", refused, true, Refusal::HalfQuietly, "Insufficient memory",
         "Error", untitled},
        // The editor holds a text that is no longer the file's.
        {"a file another program changes while it loads", refused, true, Refusal::WhileTheFileChanges,
         "Error reading file", "Error", {"the text the editor will not take whole", "", 1, "Untitled - Scrivet"}},
        // Only the text read back and compared tells.
        {"an editor that takes the text with one byte changed", refused, true, Refusal::OneByteChanged,
         "Insufficient memory", "Error", {"xhe text the editor will not take whole", "", 1, "Untitled - Scrivet"}},
    };
    ChangingFile = refused;
    HWND editor = GetDlgItem(window, EDITOR_ID);
    RealEditorProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(editor, GWLP_WNDPROC));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!Exists(c.path)) {
            ADD_FAILURE() << "no " << c.path;
            continue;
        }
        WriteBytes(refused, "the text the editor will not take whole");
        robot.ChooseFile(mine);
        FileOpen(window);
        ASSERT_EQ(Document(), kept);
        EditorRefusal = c.refusal;
        if (c.refuse)
            SetWindowLongPtrA(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RefusingEditorProc));
        robot.ChooseFile(c.path);
        robot.Press(IDOK);

        FileOpen(window);

        SetWindowLongPtrA(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RealEditorProc));
        EXPECT_EQ(robot.Last().text, c.message);
        EXPECT_EQ(robot.Last().caption, c.caption);
        EXPECT_EQ(Document(), c.after);
        robot.ExpectScriptDone();
        if (c.after.modified) {
            // A plain Save asks for a name rather than writing over mine.
            robot.CancelFileDialog();
            EXPECT_EQ(FileSave(window), 0);
            EXPECT_EQ(ReadBytes(mine), "my text");
            robot.Press(IDCANCEL);
            FileNew(window);
            EXPECT_EQ(robot.Last().text, "The text in the file Untitled has changed\n\nDo you want to save it?");
            robot.Press(IDNO);
            FileNew(window);
        }
    }
}

// Another program that reads the file (an indexer, a virus scanner, a
// preview pane) and holds it from the moment of the load's first or second
// open, sharing nothing or reading. A hold of a moment costs no load, nor
// does a reader that shares reading at the check (which only reads too); a
// longer hold that shares nothing is told, and the document is as a
// refused load leaves it.
std::string HeldPath;
int HoldAtOpen;
DWORD HoldFor;
DWORD HoldSharing;
int OpensSeen;

DWORD WINAPI LetGoLater(void* file)
{
    Sleep(HoldFor);
    CloseHandle(file);
    return 0;
}

HANDLE WINAPI OpenWhileAReaderHoldsIt(LPCSTR name, DWORD access, DWORD sharing, LPSECURITY_ATTRIBUTES security,
                                      DWORD disposition, DWORD flags, HANDLE model)
{
    if (name == HeldPath && (access & GENERIC_READ) && ++OpensSeen == HoldAtOpen) {
        HANDLE reader = CreateFileA(name, GENERIC_READ, HoldSharing, nullptr, OPEN_EXISTING, 0, nullptr);
        if (reader != INVALID_HANDLE_VALUE)
            CloseHandle(CreateThread(nullptr, 0, LetGoLater, reader, 0, nullptr));
    }
    return CreateFileA(name, access, sharing, security, disposition, flags, model);
}

TEST_F(DocumentTest, AReaderThatHoldsTheFileAMomentCostsNoLoad)
{
    const std::string mine = folder.Path("mine.txt"), read = folder.Path("read.txt");
    WriteBytes(mine, "my text");
    WriteBytes(read, "the text being read");
    struct Case {
        const char* name;
        int atOpen;
        DWORD hold;
        DWORD sharing;
        const char* message;  // null: loaded
        Snapshot after;
    };
    const Snapshot loaded = {"the text being read", read, 0, read + " - Scrivet"};
    const Case cases[] = {
        {"half a second at the first open", 1, 500, 0, nullptr, loaded},
        {"half a second at the check's open", 2, 500, 0, nullptr, loaded},
        {"eight seconds at the first open", 1, 8000, 0, "Unable to open file",
         {"my text", mine, 0, mine + " - Scrivet"}},
        // The editor holds the text by then: it belongs to no file.
        {"eight seconds at the check's open", 2, 8000, 0, "Error reading file",
         {"the text being read", "", 1, "Untitled - Scrivet"}},
        {"eight seconds at the check's open, sharing reading", 2, 8000, FILE_SHARE_READ, nullptr, loaded},
    };
    const FileCalls real = FileSystem;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        robot.ChooseFile(mine);
        FileOpen(window);
        ASSERT_EQ(Document().path, mine);
        HeldPath = read;
        HoldAtOpen = c.atOpen;
        HoldFor = c.hold;
        HoldSharing = c.sharing;
        OpensSeen = 0;
        FileSystem.CreateFileA = OpenWhileAReaderHoldsIt;
        robot.ChooseFile(read);
        if (c.message)
            robot.Press(IDOK);

        FileOpen(window);

        FileSystem = real;
        if (c.message) {
            EXPECT_EQ(robot.Last().text, c.message);
        }
        robot.ExpectScriptDone();
        EXPECT_EQ(Document(), c.after);
        // The reader lets go before the next round.
        for (int i = 0; i < 400; ++i) {
            HANDLE free = CreateFileA(read.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            if (free != INVALID_HANDLE_VALUE) {
                CloseHandle(free);
                break;
            }
            Sleep(50);
        }
        DocumentModified = 0;
    }
}

} // namespace

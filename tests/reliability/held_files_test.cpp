// A save acts on the files it holds, not on their names: another program
// that swaps the save's new file, a short name that comes to lead nowhere
// or to another file, a query that fails, a name the program has not yet
// written, text that arrives while a question is up. Where the platform
// here cannot make a fault happen, a stand-in takes the place of one file
// call.
#include "document_fixture.h"
#include "file_calls.h"
#include "file_stamp.h"
#include "stand_ins.h"

#include <cstring>
#include <map>
#include <string>

namespace {

const std::string OldBytes = "the old file's bytes\r\n";
const std::wstring Lodz = L"\x0141\xF3" L"d\x017A.txt";

class HeldFilesTest : public FileCallsTest {
protected:
    // The document as after the user opened the file and typed.
    void OpenAndType(const std::wstring& file, const std::string& typed)
    {
        robot.ChooseFile(file);
        FileOpen(window);
        HWND editor = GetDlgItem(window, EDITOR_ID);
        const LPARAM end = GetWindowTextLengthA(editor);
        SendMessageA(editor, EM_SETSEL, static_cast<WPARAM>(end), end);
        TypeIntoEditor(window, typed);
    }
};

std::map<std::wstring, std::string> Contents(const TempFolder& place)
{
    std::wstring root = Widened(place.Path(""));
    root.pop_back();
    return TreeContents(root);
}

// The save's new file, as it is made.
HANDLE SideFile = INVALID_HANDLE_VALUE;
std::string SideName, MovedAside;

HANDLE WINAPI NotingNewFiles(LPCSTR name, DWORD access, DWORD sharing, LPSECURITY_ATTRIBUTES security,
                             DWORD disposition, DWORD flags, HANDLE model)
{
    HANDLE file = CreateFileA(name, access, sharing, security, disposition, flags, model);
    if (disposition == CREATE_NEW && file != INVALID_HANDLE_VALUE) {
        SideFile = file;
        SideName = name;
    }
    return file;
}

// Another program renames the save's file away the moment the save begins
// to write it and puts a file of its own under that name: a Linux program,
// since the file shares nothing with any program of Wine's.
BOOL WINAPI WriteAfterASwap(HANDLE file, LPCVOID bytes, DWORD length, LPDWORD written, LPOVERLAPPED overlapped)
{
    if (file == SideFile) {
        SideFile = INVALID_HANDLE_VALUE;
        SwapOnTheLinuxSide(SideName, MovedAside);
    }
    return WriteFile(file, bytes, length, written, overlapped);
}

// On Windows the file written then takes the document's name whatever its
// own became; under Wine, whose rename through a handle still goes by the
// name the file was made under, the save finds the name leading elsewhere,
// and fails with the old file whole.
TEST_F(HeldFilesTest, ASideFileSwappedBeforeTheRenameNeverBecomesTheDocument)
{
    TempFolder place;
    const std::string path = place.Path("notes.txt");
    MovedAside = place.Path("moved aside.tmp");
    WriteBytes(path, OldBytes);
    SideFile = INVALID_HANDLE_VALUE;
    FileSystem.CreateFileA = NotingNewFiles;
    FileSystem.WriteFile = WriteAfterASwap;
    PutEditorText(window, "the new text");
    lstrcpyA(DocumentPath, path.c_str());
    robot.PressForAnyOther(IDOK);

    const int saved = StoreDocument(window, EDITOR_ID);

    FileSystem = real;
    const std::wstring root = Widened(place.Path(""));
    std::map<std::wstring, std::string> expected = {{root + L"notes.txt.~scrivet-save-1.tmp", "another program's own"}};
    if (saved) {
        EXPECT_TRUE(robot.Seen().empty());
        expected[root + L"notes.txt"] = "the new text";
    } else {
        EXPECT_EQ(robot.Last().text, "Error writing file");
        expected[root + L"notes.txt"] = OldBytes;
        expected[root + L"moved aside.tmp"] = "the new text";
    }
    EXPECT_EQ(Contents(place), expected) << "the other program's file stays its own, under its name";
}

// A query of one kind refused a number of times, as a network that drops
// refuses it.
FILE_INFO_BY_HANDLE_CLASS RefusedKind;
DWORD QueriesRefused;

BOOL WINAPI QueryRefused(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information, DWORD size)
{
    if (kind == RefusedKind && QueriesRefused > 0) {
        --QueriesRefused;
        SetLastError(ERROR_NETNAME_DELETED);
        return FALSE;
    }
    return GetFileInformationByHandleEx(file, kind, information, size);
}

// The save's file whose write failed is discarded also where the query of
// its name fails for a moment; one the rename gave the document's name
// after all (a rename that happened and answered failure, on a volume whose
// ids mean nothing: the handle's name shows it) is the document now: the
// save is done, and the next one asks nothing.
BOOL WINAPI SideWriteFails(HANDLE file, LPCVOID bytes, DWORD length, LPDWORD written, LPOVERLAPPED overlapped)
{
    if (file != SideFile)
        return WriteFile(file, bytes, length, written, overlapped);
    *written = 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

BOOL WINAPI RenameThatSaysItFailed(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information, DWORD size)
{
    if (!SetFileInformationByHandle(file, kind, information, size))
        return FALSE;
    if (!IsRename(kind))
        return TRUE;
    SetLastError(ERROR_UNEXP_NET_ERR);
    return FALSE;
}

LONG WINAPI IndexesOfZero(HANDLE, void*, void* information, ULONG, int)
{
    static_cast<LARGE_INTEGER*>(information)->QuadPart = 0;
    return 0;
}

BOOL WINAPI IdsOfZero(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information, DWORD size)
{
    BOOL answered = GetFileInformationByHandleEx(file, kind, information, size);
    if (answered && kind == FileIdInfo)
        ZeroMemory(&static_cast<FILE_ID_INFO*>(information)->FileId, sizeof(FILE_ID_128));
    return answered;
}

TEST_F(HeldFilesTest, TheDiscardDeletesOnlyTheSavesOwnFileUnderTheNameItGaveIt)
{
    struct Case {
        const char* name;
        bool renamedAfterAll;
        std::string left;  // what the document's name holds
    };
    const Case cases[] = {
        {"the query of its name refused for a moment", false, OldBytes},
        {"the rename happened and answered failure", true, "the new text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder place;
        const std::string path = place.Path("notes.txt");
        WriteBytes(path, OldBytes);
        SideFile = INVALID_HANDLE_VALUE;
        FileSystem.CreateFileA = NotingNewFiles;
        if (c.renamedAfterAll) {
            FileSystem.SetFileInformationByHandle = RenameThatSaysItFailed;
            FileSystem.QueryFile = IndexesOfZero;
            FileSystem.GetFileInformationByHandleEx = IdsOfZero;
        } else {
            FileSystem.WriteFile = SideWriteFails;
            FileSystem.GetFileInformationByHandleEx = QueryRefused;
            RefusedKind = FileNameInfo;
            QueriesRefused = 1;
        }
        PutEditorText(window, "the new text");
        lstrcpyA(DocumentPath, path.c_str());
        RememberDocumentFileAt(Widened(path).c_str(), OldBytes.data(), static_cast<DWORD>(OldBytes.size()));
        DocumentModified = 1;
        robot.ForgetSeen();
        if (!c.renamedAfterAll)
            robot.Press(IDOK);

        EXPECT_EQ(FileSave(window), c.renamedAfterAll ? 1 : 0);

        FileSystem = real;
        robot.ExpectScriptDone();
        EXPECT_EQ(robot.Seen().size(), c.renamedAfterAll ? 0u : 1u);
        if (!c.renamedAfterAll) {
            EXPECT_EQ(robot.Last().text, "Error writing file");
        }
        EXPECT_EQ(DocumentModified, c.renamedAfterAll ? 0 : 1);
        EXPECT_EQ(Contents(place), (std::map<std::wstring, std::string>{{Widened(path), c.left}}))
            << "the document's file whole, nothing beside it";
        if (c.renamedAfterAll) {
            // The file under the name is the program's own now.
            PutEditorText(window, "the next text");
            EXPECT_EQ(FileSave(window), 1);
            EXPECT_EQ(robot.Seen().size(), 0u) << "no question about another program's change";
            EXPECT_EQ(ReadBytes(path), "the next text");
        }
    }
}

// Two volumes may give two files the same 128-bit id: only the id with its
// volume's serial tells which file a name leads to. A refused rename, the
// new file on another volume by its serial: a failure, the old bytes.
BOOL WINAPI RenameRefused(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information, DWORD size)
{
    if (!IsRename(kind))
        return SetFileInformationByHandle(file, kind, information, size);
    SetLastError(ERROR_UNEXP_NET_ERR);
    return FALSE;
}

BOOL WINAPI OneIdOnEveryVolume(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information, DWORD size)
{
    BOOL answered = GetFileInformationByHandleEx(file, kind, information, size);
    if (!answered || kind != FileIdInfo)
        return answered;
    auto* id = static_cast<FILE_ID_INFO*>(information);
    BY_HANDLE_FILE_INFORMATION facts;
    GetFileInformationByHandle(file, &facts);
    std::memset(id->FileId.Identifier, 42, sizeof id->FileId.Identifier);
    id->VolumeSerialNumber = 2 * static_cast<unsigned long long>(facts.nFileIndexLow) + 1;  // never 0, one a file
    return TRUE;
}

TEST_F(HeldFilesTest, AnIdThatTwoVolumesShareTellsNoFileApart)
{
    TempFolder place;
    const std::string path = place.Path("notes.txt");
    WriteBytes(path, OldBytes);
    FileSystem.SetFileInformationByHandle = RenameRefused;
    FileSystem.GetFileInformationByHandleEx = OneIdOnEveryVolume;
    PutEditorText(window, "the new text");
    lstrcpyA(DocumentPath, path.c_str());
    DocumentModified = 1;
    robot.Press(IDOK);

    EXPECT_EQ(FileSave(window), 0);

    FileSystem = real;
    EXPECT_EQ(robot.Last().text, "Error writing file");
    EXPECT_EQ(DocumentModified, 1);
    EXPECT_EQ(Contents(place), (std::map<std::wstring, std::string>{{Widened(path), OldBytes}}));
}

// The version of another program's change the user agreed to replace is
// asked about no more, also where the save then failed.
DWORD RenamesHeld;

BOOL WINAPI RenameHeld(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information, DWORD size)
{
    if (IsRename(kind) && RenamesHeld > 0) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    return SetFileInformationByHandle(file, kind, information, size);
}

TEST_F(HeldFilesTest, AChangeTheUserAgreedToReplaceIsNotAskedAboutAgainAfterAFailedSave)
{
    const std::string path = folder.Path("notes.txt");
    WriteBytes(path, OldBytes);
    OpenAndType(Widened(path), " and mine");
    WriteBytes(path, "another program's change");
    FileSystem.SetFileInformationByHandle = RenameHeld;
    RenamesHeld = 1;
    robot.Press(IDYES);
    robot.Press(IDOK);

    EXPECT_EQ(FileSave(window), 0);

    EXPECT_EQ(robot.Last().text, "Unable to open file");
    EXPECT_EQ(ReadBytes(path), "another program's change");
    RenamesHeld = 0;
    const size_t seen = robot.Seen().size();

    EXPECT_EQ(FileSave(window), 1);

    EXPECT_EQ(robot.Seen().size(), seen) << "no second question";
    EXPECT_EQ(ReadBytes(path), OldBytes + " and mine");
}

// The stamp of the file the save holds, read to find another program's
// change: a query refused for a moment is asked again; one refused for good
// counts as a change, and the user is asked.
DWORD StampQueriesRefused;
QueryFileCall QueryThroughTable;

LONG WINAPI IndexRefused(HANDLE file, void* status, void* information, ULONG length, int kind)
{
    if (StampQueriesRefused > 0) {
        --StampQueriesRefused;
        return static_cast<LONG>(0xC00000C9);  // the network name deleted
    }
    return QueryThroughTable(file, status, information, length, kind);
}

BOOL WINAPI InformationRefused(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information)
{
    if (StampQueriesRefused > 0) {
        SetLastError(ERROR_NETNAME_DELETED);
        return FALSE;
    }
    return GetFileInformationByHandle(file, information);
}

TEST_F(HeldFilesTest, AStampThatCannotBeReadIsAskedAgainThenCountsAsAChange)
{
    struct Case {
        const char* name;
        DWORD refusals;
        bool asked;
    };
    const Case cases[] = {
        {"refused for a moment", 2, false},
        {"refused for good", MAXDWORD, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder place;
        const std::string path = place.Path("notes.txt");
        WriteBytes(path, OldBytes);
        OpenAndType(Widened(path), " and mine");
        QueryThroughTable = real.QueryFile;
        FileSystem.QueryFile = IndexRefused;
        FileSystem.GetFileInformationByHandle = InformationRefused;
        StampQueriesRefused = c.refusals;
        if (c.asked)
            robot.Press(IDNO);

        EXPECT_EQ(FileSave(window), c.asked ? 0 : 1);

        FileSystem = real;
        robot.ExpectScriptDone();
        if (c.asked) {
            EXPECT_NE(robot.Last().wideText.find(L"has been changed by another program"), std::wstring::npos);
        }
        EXPECT_EQ(ReadBytes(path), c.asked ? OldBytes : OldBytes + " and mine");
    }
}

// The look at the file, which chooses the save's way: a query refused for a
// moment is made again and the file is replaced as any other; one refused
// for good writes nothing, neither beside the file nor over it.
DWORD WINAPI TypeRefused(HANDLE file)
{
    if (QueriesRefused > 0) {
        --QueriesRefused;
        SetLastError(ERROR_NETNAME_DELETED);
        return FILE_TYPE_UNKNOWN;
    }
    return GetFileType(file);
}

TEST_F(HeldFilesTest, ALookWhoseQueriesFailIsMadeAgainAndNeverWritesInPlace)
{
    struct Case {
        const char* name;
        FILE_INFO_BY_HANDLE_CLASS kind;  // FileIdInfo: the file's type
        DWORD refusals;
    };
    const Case cases[] = {
        {"its size and names, refused once", FileStandardInfo, 1},
        {"its times and attributes, refused once", FileBasicInfo, 1},
        {"its type, refused once", FileIdInfo, 1},
        {"its size and names, refused for good", FileStandardInfo, MAXDWORD},
        {"its times and attributes, refused for good", FileBasicInfo, MAXDWORD},
        {"its type, refused for good", FileIdInfo, MAXDWORD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder place;
        const std::string path = place.Path("notes.txt");
        WriteBytes(path, OldBytes);
        const unsigned long long identity = FileIdentity(path);
        PutEditorText(window, "the new text");
        lstrcpyA(DocumentPath, path.c_str());
        RefusedKind = c.kind;
        QueriesRefused = c.refusals;
        if (c.kind == FileIdInfo)
            FileSystem.GetFileType = TypeRefused;
        else
            FileSystem.GetFileInformationByHandleEx = QueryRefused;
        const bool saved = c.refusals == 1;
        if (!saved)
            robot.Press(IDOK);

        EXPECT_EQ(StoreDocument(window, EDITOR_ID), saved ? 1 : 0);

        FileSystem = real;
        robot.ExpectScriptDone();
        if (!saved) {
            EXPECT_EQ(robot.Last().text, "Unable to open file");
        }
        EXPECT_EQ(Contents(place), (std::map<std::wstring, std::string>{
                                       {Widened(path), saved ? "the new text" : OldBytes}}));
        EXPECT_EQ(FileIdentity(path) != identity, saved) << "replaced, never written in place";
    }
}

// Text that reaches the editor while a question of the save is up (another
// program's, or the user's through it) is not in the file: the document
// stays changed, and the editor keeps it.
TEST_F(HeldFilesTest, TextThatArrivesWhileTheSaveAsksStaysUnsaved)
{
    struct Case {
        const char* name;
        std::wstring typed;
        bool changedByAnother;
        std::string stored;
    };
    const Case cases[] = {
        {"the question about another program's change", L"my text", true, "my text"},
        {"the question before letters become others", L"my text \x0141", false, "my text L"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder place;
        const std::string path = place.Path("notes.txt");
        WriteBytes(path, OldBytes);
        DocumentModified = 0;
        robot.ChooseFile(path);
        FileOpen(window);
        HWND editor = GetDlgItem(window, EDITOR_ID);
        SetWindowTextW(editor, c.typed.c_str());
        DocumentModified = 1;
        if (c.changedByAnother)
            WriteBytes(path, "another program's change");
        robot.Press(IDYES);
        robot.WhileShown([editor] {
            const int end = GetWindowTextLengthW(editor);
            SendMessageW(editor, EM_SETSEL, static_cast<WPARAM>(end), end);
            SendMessageW(editor, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L" and more"));
            // The editor tells of the change once it has drawn it.
            UpdateWindow(editor);
        });

        EXPECT_EQ(FileSave(window), 1);

        robot.ExpectScriptDone();
        EXPECT_EQ(ReadBytes(path), c.stored);
        EXPECT_EQ(DocumentModified, 1) << "what arrived is not saved";
        EXPECT_EQ(EditorUnicodeText(window), c.typed + L" and more");
    }
}

// A Save As that failed leaves no file of the program's own under the new
// name, nor one whose stamp could not be read once it had the name: a file
// another program makes there afterwards is asked about before the next
// save writes over it, and No keeps it.
bool RenameDone;

BOOL WINAPI NotingTheRename(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information, DWORD size)
{
    BOOL done = SetFileInformationByHandle(file, kind, information, size);
    RenameDone = RenameDone || (done && IsRename(kind));
    return done;
}

BOOL WINAPI StampRefusedAfterTheRename(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information, DWORD size)
{
    if (RenameDone && kind == FileStandardInfo) {
        SetLastError(ERROR_NETNAME_DELETED);
        return FALSE;
    }
    return GetFileInformationByHandleEx(file, kind, information, size);
}

TEST_F(HeldFilesTest, AFileMadeWhereASaveAsLeftNoneKnownIsAnotherProgramsAndAskedAbout)
{
    struct Case {
        const char* name;
        bool stored;
    };
    const Case cases[] = {
        {"the Save As failed", false},
        {"the Save As stored the text, its stamp not to be read", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Path(c.stored ? "stored.txt" : "new.txt");
        PutEditorText(window, "my text");
        DocumentModified = 1;
        RenameDone = false;
        if (c.stored) {
            FileSystem.SetFileInformationByHandle = NotingTheRename;
            FileSystem.GetFileInformationByHandleEx = StampRefusedAfterTheRename;
        } else {
            FileSystem.WriteFile = DiskFull;
        }
        robot.ChooseFile(path);
        if (!c.stored)
            robot.Press(IDOK);

        EXPECT_EQ(FileSaveAs(window), c.stored ? 1 : 0);

        FileSystem = real;
        robot.ExpectScriptDone();
        if (c.stored) {
            EXPECT_EQ(ReadBytes(path), "my text");
        } else {
            EXPECT_EQ(robot.Last().text, "Error writing file");
            EXPECT_FALSE(Exists(path));
        }
        WriteBytes(path, "another program's file");
        robot.Press(IDNO);

        EXPECT_EQ(FileSave(window), 0);

        robot.ExpectScriptDone();
        EXPECT_NE(robot.Last().wideText.find(L"has been changed by another program"), std::wstring::npos);
        EXPECT_EQ(ReadBytes(path), "another program's file");
    }
}

// Opened by its short name, the file is moved away by another program: the
// save makes the file anew under its long name, never one named by the
// short name, and the document reaches it by its new short name.
TEST_F(HeldFilesTest, AShortNameThatLeadsNowhereSavesUnderTheLongName)
{
    const std::wstring root = Widened(folder.Path("")), file = root + Lodz;
    WriteBytes(file, "the file's own text");
    OpenAndType(file, " and mine");
    ASSERT_TRUE(MoveFileW(file.c_str(), (root + L"moved away.txt").c_str()));

    EXPECT_EQ(FileSave(window), 1);

    robot.ExpectScriptDone();
    std::wstring folderName = root;
    folderName.pop_back();
    EXPECT_EQ(TreeContents(folderName), (std::map<std::wstring, std::string>{
                                            {file, "the file's own text and mine"},
                                            {root + L"moved away.txt", "the file's own text"}}));
    EXPECT_EQ(UnicodeCaption(window), file + L" - Scrivet");
    EXPECT_EQ(ReadBytes(DocumentPath), "the file's own text and mine");
}

// A short name that the system hands back for the document's long name but
// that leads to another file (one that looks alike: the same bytes, times,
// and ids that mean nothing) is not taken: that file and the document's
// stay whole, and the save says it could not open the file.
std::wstring ShortNameOf, ShortNameGiven;

DWORD WINAPI ShortNameOfAnother(LPCWSTR name, LPWSTR into, DWORD room)
{
    if (ShortNameOf != name)
        return GetShortPathNameW(name, into, room);
    lstrcpynW(into, ShortNameGiven.c_str(), static_cast<int>(room));
    return static_cast<DWORD>(ShortNameGiven.size());
}

TEST_F(HeldFilesTest, AShortNameThatLeadsToAnotherFileIsNotTaken)
{
    const std::wstring root = Widened(folder.Path("")), file = root + Lodz, other = root + L"another.txt";
    WriteBytes(file, "the file's own text");
    OpenAndType(file, " and mine");
    WriteBytes(other, "the file's own text");
    HANDLE one = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE two = CreateFileW(other.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    FILETIME created, accessed, written;
    GetFileTime(one, &created, &accessed, &written);
    SetFileTime(two, &created, &accessed, &written);
    CloseHandle(one);
    CloseHandle(two);
    ShortNameOf = file;
    ShortNameGiven = other;
    FileSystem.GetShortPathNameW = ShortNameOfAnother;
    FileSystem.QueryFile = IndexesOfZero;
    FileSystem.GetFileInformationByHandleEx = IdsOfZero;
    robot.Press(IDOK);

    EXPECT_EQ(FileSave(window), 0);

    FileSystem = real;
    robot.ExpectScriptDone();
    EXPECT_EQ(robot.Last().text, "Unable to open file");
    EXPECT_EQ(ReadBytes(file), "the file's own text");
    EXPECT_EQ(ReadBytes(other), "the file's own text");
}

// A share that denies listing a folder answers "access denied" to the
// query of a long or short name, and answers so every time: each is asked
// once a save, not again and again for seconds, and the document keeps the
// name it has.
DWORD NameQueries;

DWORD WINAPI LongNameDenied(LPCWSTR, LPWSTR, DWORD)
{
    ++NameQueries;
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
}

TEST_F(HeldFilesTest, ANameQueryThatIsDeniedIsAskedOnceASaveAndTheNameKept)
{
    struct Case {
        const char* name;
        bool shortDenied;  // else the long name's query, which checks the short one
    };
    const Case cases[] = {
        {"the short name's query", true},
        {"the long name's query", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring file = Widened(folder.Path("")) + Lodz;
        WriteBytes(file, "the file's own text");
        OpenAndType(file, " and mine");
        const std::string path = DocumentPath;
        NameQueries = 0;
        if (c.shortDenied)
            FileSystem.GetShortPathNameW = LongNameDenied;
        else
            FileSystem.GetLongPathNameW = LongNameDenied;
        robot.Press(IDOK);

        EXPECT_EQ(FileSave(window), 0);

        FileSystem = real;
        robot.ExpectScriptDone();
        EXPECT_EQ(robot.Last().text, "Unable to open file");
        EXPECT_EQ(NameQueries, 1u) << "asked once, not again";
        EXPECT_TRUE(DocumentName() == file) << "the name kept as given";
        EXPECT_EQ(std::string(DocumentPath), path);
        EXPECT_EQ(ReadBytes(file), "the file's own text");
        DocumentModified = 0;
    }
}

} // namespace

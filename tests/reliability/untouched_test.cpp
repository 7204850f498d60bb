// What a save never touches: the user's files that look like the save's own,
// a file beside a link that looks like the one it leads to, a file another
// program maps, the file a rename gave the name after all, and the Linux
// mode of a file under Wine. Where the platform here cannot make a fault
// happen, a stand-in takes the place of one file call.
#include "code_page_names.h"
#include "document_fixture.h"
#include "file_calls.h"
#include "stand_ins.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

namespace {

const std::string OldBytes = "the old file's bytes\r\n";

// The files of the folder with their bytes, leaving out the subfolders named.
std::map<std::string, std::string> Contents(const TempFolder& place, const std::set<std::string>& subfolders = {})
{
    std::map<std::string, std::string> contents;
    for (const std::string& name : place.Names()) {
        if (!subfolders.count(name))
            contents[name] = ReadBytes(place.Path(name));
    }
    return contents;
}

class UntouchedTest : public FileCallsTest {
protected:
    void Save(const std::string& path, const std::string& text)
    {
        PutEditorText(window, text);
        lstrcpyA(DocumentPath, path.c_str());
        EXPECT_EQ(StoreDocument(window, EDITOR_ID), 1);
    }
};

// The user's own files whose names look like those a save makes beside the
// file, or only sort like them (a soft hyphen, which sorting comparisons
// skip; U+02C6, which they take for ^), and those of another document's
// save, survive every save byte for byte, while a real leftover beside
// them, which turns the clean-up on, goes.
TEST_F(UntouchedTest, UserFilesNamedLikeASavesOwnSurviveEverySave)
{
    struct Case {
        const char* document;
        std::vector<const char*> lookAlikes;
    };
    const Case cases[] = {
        {"notes.txt",
         {
             "notes.txt.2024-01-15.tmp",          // a date
             "notes.txt.e-mail.tmp",              // words that are hex digits
             "notes.txt.cafe-recipes.tmp",
             "notes.txt.1f4-1.tmp",               // the form earlier versions used
             "notes.txt.~scrivet-save-.tmp",      // the form, with no number
             "notes.txt.~scrivet-save-01.tmp",    // a leading zero
             "notes.txt.~scrivet-save-12345.tmp", // too many digits
             "notes.txt.~scrivet-save-1x.tmp",
             "notes.txt.~scrivet-save-1.tmp.bak",
             "notes.txt.~scrivet-save-1.tmpx",
             "notes.txt~scrivet-save-1.tmp",      // no dot before the mark
             "notes.txt.old.~scrivet-save-1.tmp", // another document's
             "other.txt.~scrivet-save-1.tmp",
             "x~scrivet-save-1.tmp",
             "~scrivet-save-1.tmp.txt",
             "notes.txt.~scrivet-save-2\xAD.tmp",  // a soft hyphen
             "notes.txt.~scrivet-save-3.tmp\xAD",
         }},
        {"caret^.txt", {"caret\x88.txt.~scrivet-save-2.tmp"}},  // another document's, U+02C6 for ^
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        TempFolder place;
        const std::string document = c.document;
        WriteBytes(place.Path(document), OldBytes);
        for (const char* name : c.lookAlikes)
            WriteBytes(place.Path(name), std::string("the user's own ") + name);
        std::map<std::string, std::string> expected = Contents(place);
        const std::string leftover = document + ".~scrivet-save-1.tmp";
        WriteBytes(place.Path(leftover), "left by a save the system did not let finish");

        for (int i = 0; i < 3; ++i) {
            const std::string text = "save " + std::to_string(i);
            Save(place.Path(document), text);
            expected[document] = text;
            EXPECT_EQ(Contents(place), expected) << "after save " << i;
        }
    }
}

// A link (made on the Linux side) or a second name of another file, named
// as a save names its own: the save takes another name, and the clean-up
// after it neither follows the link nor removes the name, so the file it
// leads to stays whole.
TEST_F(UntouchedTest, ALinkNamedLikeASideFileNeverCostsTheFileItLeadsTo)
{
    SKIP_WHERE_THE_DISK_LACKS(DiskFeature::SymbolicLinks);
    struct Case {
        const char* name;
        bool symbolic;
        std::string victim;  // the file the link leads to
    };
    const std::string link = "notes.txt.~scrivet-save-1.tmp";
    const Case cases[] = {
        {"a symbolic link", true, "victim.txt"},
        // Under Wine the open follows the link, and the file it reaches
        // has the very name the clean-up looks for.
        {"a symbolic link to a file of the same name in a subfolder", true, "sub\\" + link},
        {"a second name", false, "victim.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder place;
        WriteBytes(place.Path("notes.txt"), OldBytes);
        const bool inSubfolder = c.victim != "victim.txt";
        if (inSubfolder)
            CreateDirectoryA(place.Path("sub").c_str(), nullptr);
        WriteBytes(place.Path(c.victim), "the victim's own bytes");
        std::string linkTarget = c.victim;
        std::replace(linkTarget.begin(), linkTarget.end(), '\\', '/');
        if (c.symbolic)
            MakeLinuxSymlink(place.Path(""), linkTarget, link);
        else
            ASSERT_TRUE(CreateHardLinkA(place.Path(link).c_str(), place.Path(c.victim).c_str(), nullptr));

        for (int i = 0; i < 3; ++i)
            Save(place.Path("notes.txt"), "save " + std::to_string(i));

        std::map<std::string, std::string> expected = {{"notes.txt", "save 2"},
                                                       {link, "the victim's own bytes"}};
        if (!inSubfolder)
            expected["victim.txt"] = "the victim's own bytes";
        EXPECT_EQ(Contents(place, {"sub"}), expected);
        EXPECT_EQ(ReadBytes(place.Path(c.victim)), "the victim's own bytes");
        if (c.symbolic) {
            EXPECT_EQ(LinuxLinkTarget(place.Path(""), link), linkTarget);
        } else {
            EXPECT_EQ(LinkCount(place.Path("victim.txt")), 2u);
        }
        if (inSubfolder) {
            DeleteFileA(place.Path(c.victim).c_str());
            RemoveDirectoryA(place.Path("sub").c_str());
        }
    }
}

// On Windows an open follows a link unless it asks for the link itself
// (FILE_FLAG_OPEN_REPARSE_POINT); under Wine every open follows it. The
// stand-in opens as Windows does, and shows what it opened for the link
// itself as a link: the clean-up opens the name as what it is, and never
// the file it leads to.
std::wstring LinkPath;
HANDLE LinkItself = INVALID_HANDLE_VALUE;
bool LinkTargetOpenedToDelete;

HANDLE WINAPI OpeningLinksAsWindowsDoes(LPCWSTR name, DWORD access, DWORD sharing, LPSECURITY_ATTRIBUTES security,
                                        DWORD disposition, DWORD flags, HANDLE model)
{
    if (lstrcmpiW(LinkPath.c_str(), name) != 0 || disposition != OPEN_EXISTING)
        return CreateFileW(name, access, sharing, security, disposition, flags, model);
    if (!(flags & FILE_FLAG_OPEN_REPARSE_POINT)) {
        LinkTargetOpenedToDelete = LinkTargetOpenedToDelete || (access & DELETE) != 0;
        return CreateFileW(name, access, sharing, security, disposition, flags, model);
    }
    LinkItself = CreateFileW(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, security, disposition,
                             flags, model);
    return LinkItself;
}

BOOL WINAPI LinksShownAsLinks(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information, DWORD size)
{
    if (!GetFileInformationByHandleEx(file, kind, information, size))
        return FALSE;
    if (file == LinkItself && kind == FileAttributeTagInfo) {
        auto* tag = static_cast<FILE_ATTRIBUTE_TAG_INFO*>(information);
        tag->FileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        tag->ReparseTag = IO_REPARSE_TAG_SYMLINK;
    }
    return TRUE;
}

TEST_F(UntouchedTest, TheCleanUpOpensALinkNamedLikeASideFileAsTheLinkItself)
{
    SKIP_WHERE_THE_DISK_LACKS(DiskFeature::SymbolicLinks);
    TempFolder place;
    const std::string link = "notes.txt.~scrivet-save-1.tmp";
    WriteBytes(place.Path("notes.txt"), OldBytes);
    WriteBytes(place.Path("victim.txt"), "the victim's own bytes");
    MakeLinuxSymlink(place.Path(""), "victim.txt", link);
    LinkPath = Widened(place.Path(link));
    LinkItself = INVALID_HANDLE_VALUE;
    LinkTargetOpenedToDelete = false;
    FileSystem.CreateFileW = OpeningLinksAsWindowsDoes;
    FileSystem.GetFileInformationByHandleEx = LinksShownAsLinks;

    Save(place.Path("notes.txt"), "the new text");

    FileSystem = real;
    EXPECT_NE(LinkItself, INVALID_HANDLE_VALUE) << "the clean-up looked at the link";
    EXPECT_FALSE(LinkTargetOpenedToDelete) << "the file the link leads to is never opened to be deleted";
    EXPECT_EQ(Contents(place), (std::map<std::string, std::string>{{"notes.txt", "the new text"},
                                                                   {link, "the victim's own bytes"},
                                                                   {"victim.txt", "the victim's own bytes"}}));
    EXPECT_EQ(LinuxLinkTarget(place.Path(""), link), "victim.txt");
}

// What an interrupted save left (its exact names, long and short, nobody
// holding them) goes with the next save; a save's file that another
// program holds open, as a save that runs holds its own, stays, and the
// save takes a name of its own beside it. The bare form of a side name is
// a save's only where the document's own name would make the path too
// long: beside notes.txt it is another document's, and stays until that
// document's save.
TEST_F(UntouchedTest, LeftoversGoWithTheNextSaveAndAFileInUseStays)
{
    TempFolder place;
    const std::string path = place.Path("notes.txt");
    // A name that leaves no room for its own in a side name.
    const std::string longName = std::string(MAX_PATH - 12 - place.Path("").size(), 'n') + ".txt";
    ASSERT_GT(place.Path(longName).size() + lstrlenA(".~scrivet-save-1.tmp"), static_cast<size_t>(MAX_PATH - 1));
    WriteBytes(path, OldBytes);
    WriteBytes(place.Path(longName), OldBytes);
    WriteBytes(place.Path("notes.txt.~scrivet-save-2.tmp"), "left by a save the system did not let finish");
    const std::string bare = "~scrivet-save-3.tmp";
    WriteBytes(place.Path(bare), "left by a save of the long name");
    const std::string live = "notes.txt.~scrivet-save-1.tmp", liveBare = "~scrivet-save-1.tmp";
    {
        HeldFile held(place.Path(live), "a save that runs", FILE_SHARE_DELETE);
        HeldFile heldBare(place.Path(liveBare), "a save of the long name that runs", FILE_SHARE_DELETE);

        Save(path, "the new text");

        EXPECT_EQ(ReadBytes(path), "the new text");
        EXPECT_EQ(ReadBytes(place.Path(bare)), "left by a save of the long name") << "another document's";

        Save(place.Path(longName), "the long name's new text");

        EXPECT_EQ(ReadBytes(place.Path(longName)), "the long name's new text");
    }
    // Nor marked for deletion: it would go once its holder let go.
    EXPECT_EQ(Contents(place), (std::map<std::string, std::string>{{"notes.txt", "the new text"},
                                                                   {longName, "the long name's new text"},
                                                                   {live, "a save that runs"},
                                                                   {liveBare, "a save of the long name that runs"}}));
}

// In a folder so deep that a side name has no room for the document's own
// name, a side name is the bare form "~scrivet-save-N.tmp"; a document of
// such a name (a leftover the user opened to get its text back, or a new
// file named so beside one) is still the user's file, never a side file
// nor a leftover of its own save.
TEST_F(UntouchedTest, ADocumentNamedLikeABareSideNameIsNeverItsOwnLeftover)
{
    struct Case {
        const char* name;
        bool opened;  // the document is there and opened first; else a new file
    };
    const Case cases[] = {
        {"a leftover opened and saved", true},
        {"a new file named so beside a leftover", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder place;
        const std::string deep(230 - place.Path("").size() - 1, 'd');
        ASSERT_TRUE(CreateDirectoryA(place.Path(deep).c_str(), nullptr));
        const std::string folder = place.Path(deep) + "\\";
        const std::string leftover = "~scrivet-save-1.tmp", own = c.opened ? leftover : "~scrivet-save-2.tmp";
        ASSERT_GT(folder.size() + own.size() + lstrlenA(".~scrivet-save-1.tmp"), static_cast<size_t>(MAX_PATH - 1));
        WriteBytes(folder + leftover, "the text an interrupted save left");
        lstrcpyA(DocumentPath, (folder + own).c_str());
        if (c.opened) {
            ASSERT_EQ(LoadDocument(window, EDITOR_ID), 1);
        }
        PutEditorText(window, "the user's new text");

        EXPECT_EQ(StoreDocument(window, EDITOR_ID), 1);

        EXPECT_EQ(NamesIn(place.Path(deep)), std::vector<std::string>{own}) << "nothing of the save's own beside it";
        if (Exists(folder + own)) {
            EXPECT_EQ(ReadBytes(folder + own), "the user's new text");
        }
        DeleteFileA((folder + own).c_str());
        DeleteFileA((folder + leftover).c_str());
        RemoveDirectoryA(place.Path(deep).c_str());
    }
}

// The save's file shares nothing while it is written, and
// the old file stays held, shared with no one, until the new one takes its
// name: no other program writes into either meanwhile (a change made to
// the old file then would be lost unseen).
HANDLE SideFile = INVALID_HANDLE_VALUE;
std::string SideName, OldName;
bool OthersCouldWrite, OthersCouldWriteTheOldFile;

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

bool AnotherCanWrite(const std::string& name)
{
    HANDLE other = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    if (other == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(other);
    return true;
}

BOOL WINAPI WriteWhileAnotherTries(HANDLE file, LPCVOID bytes, DWORD length, LPDWORD written,
                                   LPOVERLAPPED overlapped)
{
    if (file == SideFile) {
        OthersCouldWrite = OthersCouldWrite || AnotherCanWrite(SideName);
        OthersCouldWriteTheOldFile = OthersCouldWriteTheOldFile || AnotherCanWrite(OldName);
    }
    return WriteFile(file, bytes, length, written, overlapped);
}

TEST_F(UntouchedTest, NoOtherProgramWritesIntoEitherFileWhileTheNewTextIsWritten)
{
    TempFolder place;
    OldName = place.Path("notes.txt");
    WriteBytes(OldName, OldBytes);
    OthersCouldWrite = OthersCouldWriteTheOldFile = false;
    SideFile = INVALID_HANDLE_VALUE;
    FileSystem.CreateFileA = NotingNewFiles;
    FileSystem.WriteFile = WriteWhileAnotherTries;

    Save(OldName, "the new text");

    FileSystem = real;
    EXPECT_NE(SideFile, INVALID_HANDLE_VALUE) << "the save made a file of its own";
    EXPECT_FALSE(OthersCouldWrite);
    EXPECT_FALSE(OthersCouldWriteTheOldFile);
    EXPECT_EQ(ReadBytes(OldName), "the new text");
}

// A link (made on the Linux side) to a file whose name the code page cannot
// hold, beside a file whose name is that name by "best fit": the text goes
// where the link leads, the look-alike keeps its bytes, the link stays.
TEST_F(UntouchedTest, ALinkToANameTheCodePageLacksNeverWritesTheLookAlikeBesideIt)
{
    SKIP_WHERE_THE_DISK_LACKS(DiskFeature::SymbolicLinks);
    TempFolder place;
    std::wstring folder = Widened(place.Path(""));
    folder.pop_back();  // its backslash
    const std::wstring target = folder + L"\\\u0100pple.txt";  // Āpple.txt
    WriteBytes(target, OldBytes);
    WriteBytes(place.Path("Apple.txt"), "the look-alike's own bytes");
    // "\304\200" is the letter's UTF-8, the Linux side's name for it.
    RunLinuxShell(place.Path(""), "ln -s $(printf '\\304\\200pple.txt') doc.txt", "doc.txt");
    ASSERT_EQ(ReadBytes(place.Path("doc.txt")), OldBytes) << "the link leads to the file";

    Save(place.Path("doc.txt"), "the new text");

    EXPECT_EQ(ReadBytes(place.Path("Apple.txt")), "the look-alike's own bytes");
    EXPECT_EQ(TreeContents(folder),
              (std::map<std::wstring, std::string>{{Widened(place.Path("Apple.txt")), "the look-alike's own bytes"},
                                                   {Widened(place.Path("doc.txt")), "the new text"},
                                                   {target, "the new text"}}))
        << "the link still leads to the file";
}

// A file another program maps (viewers and indexers do) cannot be cut or
// renamed over: the save keeps the old bytes whole and says so, or stores
// the new ones whole; never the new text over part of the old.
TEST_F(UntouchedTest, AFileAnotherProgramMapsKeepsItsOldBytesOrTakesTheNewWhole)
{
    struct Case {
        const char* name;
        bool hardLinked;  // written in place rather than replaced
        size_t newLength;
        bool saved;
    };
    const Case cases[] = {
        {"replaced, a shorter text", false, 3, false},
        {"replaced, a longer text", false, 400000, false},
        {"written in place, a shorter text", true, 3, false},
        {"written in place, a longer text", true, 400000, true},
    };
    const std::string old(300000, 'O');
    for (const Case& c : cases) {
        if (c.hardLinked && CaseSkippedOnThisDisk(DiskFeature::HardLinks, c.name))
            continue;
        SCOPED_TRACE(c.name);
        TempFolder place;
        const std::string path = place.Path("mapped.txt");
        const std::string text(c.newLength, 'n');
        std::vector<std::string> names = {"mapped.txt"};
        {
            MappedFile mapped(path, old);
            if (c.hardLinked) {
                ASSERT_TRUE(CreateHardLinkA(place.Path("second.txt").c_str(), path.c_str(), nullptr));
                names.push_back("second.txt");
            }
            PutEditorText(window, text);
            lstrcpyA(DocumentPath, path.c_str());
            if (!c.saved)
                robot.Press(IDOK);

            EXPECT_EQ(StoreDocument(window, EDITOR_ID), c.saved ? 1 : 0);

            robot.ExpectScriptDone();
            if (!c.saved) {
                EXPECT_EQ(robot.Last().text, c.hardLinked ? "Error writing file" : "Unable to open file");
            }
        }
        EXPECT_TRUE(ReadBytes(path) == (c.saved ? text : old)) << "neither whole: " << ReadBytes(path).substr(0, 20);
        EXPECT_EQ(place.Names(), names);
    }
}

// A rename that reports failure although it happened (a reply lost on a
// network share): the document's name holds the new text, and the save
// counts as done.
BOOL WINAPI RenameThatSaysItFailed(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information, DWORD size)
{
    if (!SetFileInformationByHandle(file, kind, information, size))
        return FALSE;
    if (!IsRename(kind))
        return TRUE;
    SetLastError(ERROR_UNEXP_NET_ERR);
    return FALSE;
}

TEST_F(UntouchedTest, ARenameReportedFailedThatHappenedIsASavedFile)
{
    TempFolder place;
    WriteBytes(place.Path("notes.txt"), OldBytes);
    FileSystem.SetFileInformationByHandle = RenameThatSaysItFailed;

    Save(place.Path("notes.txt"), "the new text");

    FileSystem = real;
    EXPECT_EQ(Contents(place), (std::map<std::string, std::string>{{"notes.txt", "the new text"}}));
}

// A new file whose write failed goes through its handle, also where the
// deletion is refused for a moment (a network that drops): never by its
// name, which another program's file may have by then.
DWORD DeletionsRefused;

BOOL WINAPI RefusingDeletionsAMoment(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information, DWORD size)
{
    if (kind == FileDispositionInfo && DeletionsRefused > 0) {
        --DeletionsRefused;
        SetLastError(ERROR_NETNAME_DELETED);
        return FALSE;
    }
    return SetFileInformationByHandle(file, kind, information, size);
}

TEST_F(UntouchedTest, ANewFileWhoseWriteFailedGoesThroughItsHandle)
{
    TempFolder place;
    FileSystem.WriteFile = DiskFull;
    FileSystem.SetFileInformationByHandle = RefusingDeletionsAMoment;
    DeletionsRefused = 3;
    PutEditorText(window, "the new text");
    lstrcpyA(DocumentPath, place.Path("new.txt").c_str());
    robot.Press(IDOK);

    EXPECT_EQ(StoreDocument(window, EDITOR_ID), 0);

    FileSystem = real;
    EXPECT_EQ(robot.Last().text, "Error writing file");
    EXPECT_EQ(DeletionsRefused, 0u);
    EXPECT_TRUE(place.Names().empty());
}

// Another program makes a file at a new name between the save's look
// (nothing there) and its rename: the rename replaces nothing, so that
// program's file stays whole, the save says it could not, and nothing of
// the save's is left. The stand-in makes the file just before the rename.
std::wstring MadeBeforeTheRename;

BOOL WINAPI AnotherMakesTheNameFirst(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information, DWORD size)
{
    if (IsRename(kind) && !MadeBeforeTheRename.empty()) {
        WriteBytes(MadeBeforeTheRename, "another program's own");
        MadeBeforeTheRename.clear();
    }
    return SetFileInformationByHandle(file, kind, information, size);
}

TEST_F(UntouchedTest, AFileAnotherProgramMakesAtANewNameMeanwhileIsNeverReplaced)
{
    const std::wstring names[] = {L"new.txt", L"\x0141\xF3" L"d\x017A.txt"};
    for (const std::wstring& name : names) {
        SCOPED_TRACE(&name - names);
        TempFolder place;
        const std::wstring path = Widened(place.Path("")) + name;
        PutEditorText(window, "the new text");
        // A name the code page lacks is known by its own letters until the
        // save gives it a short name, as a Save As leaves it.
        if (&name == names) {
            lstrcpyA(DocumentPath, place.Path("new.txt").c_str());
        } else {
            ASSERT_TRUE(NameNoFileHas(path.c_str(), DocumentPath, MAX_PATH));
        }
        NameDocument(DocumentPath, path.c_str());
        MadeBeforeTheRename = path;
        FileSystem.SetFileInformationByHandle = AnotherMakesTheNameFirst;
        robot.Press(IDOK);

        EXPECT_EQ(StoreDocument(window, EDITOR_ID), 0);

        FileSystem = real;
        robot.ExpectScriptDone();
        EXPECT_EQ(robot.Last().text, "Unable to open file");
        EXPECT_EQ(ReadBytes(path), "another program's own");
        EXPECT_EQ(place.Names().size(), 1u) << "nothing of the save's left";
    }
}

// Another program moves the save's file aside while it is written and puts
// a file of its own under that name (a Linux program: the side file shares
// nothing with Wine's). The write then fails: the save discards nothing
// that is not still its own.
std::string MovedAside;

BOOL WINAPI WriteAfterAnotherTookTheName(HANDLE file, LPCVOID bytes, DWORD length, LPDWORD written,
                                         LPOVERLAPPED overlapped)
{
    if (file != SideFile)
        return WriteFile(file, bytes, length, written, overlapped);
    SwapOnTheLinuxSide(SideName, MovedAside);
    *written = 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

TEST_F(UntouchedTest, ASideFileAnotherProgramMovedAsideIsNotDiscardedInTheOthersPlace)
{
    TempFolder place;
    OldName = place.Path("notes.txt");
    MovedAside = place.Path("moved aside.tmp");
    WriteBytes(OldName, OldBytes);
    SideFile = INVALID_HANDLE_VALUE;
    FileSystem.CreateFileA = NotingNewFiles;
    FileSystem.WriteFile = WriteAfterAnotherTookTheName;
    PutEditorText(window, "the new text");
    lstrcpyA(DocumentPath, OldName.c_str());
    robot.Press(IDOK);

    EXPECT_EQ(StoreDocument(window, EDITOR_ID), 0);

    FileSystem = real;
    EXPECT_EQ(robot.Last().text, "Error writing file");
    EXPECT_EQ(Contents(place), (std::map<std::string, std::string>{{"moved aside.tmp", ""},
                                                                   {"notes.txt", OldBytes},
                                                                   {"notes.txt.~scrivet-save-1.tmp",
                                                                    "another program's own"}}));
}

// Under Wine the access list of a file is its Linux mode: a save keeps a
// file of mode 644 at 644.
TEST_F(UntouchedTest, ASaveKeepsTheFilesLinuxMode)
{
    SKIP_WHERE_THE_DISK_LACKS(DiskFeature::LinuxModes);
    TempFolder place;
    WriteBytes(place.Path("notes.txt"), OldBytes);
    RunLinuxShell(place.Path(""), "chmod 644 notes.txt && touch chmod.done", "chmod.done");
    DeleteFileA(place.Path("chmod.done").c_str());
    ASSERT_EQ(LinuxMode(place.Path(""), "notes.txt"), "644");

    Save(place.Path("notes.txt"), "the new text");

    EXPECT_EQ(LinuxMode(place.Path(""), "notes.txt"), "644");
    EXPECT_EQ(ReadBytes(place.Path("notes.txt")), "the new text");
}

// The streams beside a file's main one (a downloaded file's mark of
// origin) go with it to the new file. Wine keeps no streams: stand-ins list
// one and open it, as files of the folder.
std::string StreamFolder;
bool StreamsListed, StreamCopyRefused;
std::string StreamCopiedFor;

// A real search's handle, which the save closes as it closes a listing's.
HANDLE WINAPI ListMarkOfOrigin(LPCWSTR, STREAM_INFO_LEVELS, LPVOID data, DWORD)
{
    auto* stream = static_cast<WIN32_FIND_STREAM_DATA*>(data);
    lstrcpyW(stream->cStreamName, L"::$DATA");
    StreamsListed = false;
    WIN32_FIND_DATAA found;
    return FindFirstFileA((StreamFolder + "*").c_str(), &found);
}

BOOL WINAPI NextMarkOfOrigin(HANDLE, LPVOID data)
{
    if (StreamsListed) {
        SetLastError(ERROR_HANDLE_EOF);
        return FALSE;
    }
    StreamsListed = true;
    lstrcpyW(static_cast<WIN32_FIND_STREAM_DATA*>(data)->cStreamName, L":Zone.Identifier:$DATA");
    return TRUE;
}

// Another program that, at the stream's first write, moves the side file
// away and puts a file of its own under its name: where it can, the stream
// opened by that name would be written into the other program's file.
bool SwapAtStreamWrite, SideFileSwapped, StreamReachedAnother;

unsigned long long IdentityOf(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION facts;
    if (!GetFileInformationByHandle(file, &facts))
        return 0;
    return (static_cast<unsigned long long>(facts.nFileIndexHigh) << 32) | facts.nFileIndexLow;
}

void SwapSideFile(const std::string& name)
{
    SwapAtStreamWrite = false;
    if (MoveFileExA(name.c_str(), (name + ".moved").c_str(), 0)) {
        SideFileSwapped = true;
        WriteBytes(name, "another program's file");
    }
    StreamReachedAnother = FileIdentity(name) != IdentityOf(SideFile);
}

HANDLE WINAPI OpenStreamAsFile(LPCWSTR name, DWORD access, DWORD sharing, LPSECURITY_ATTRIBUTES security,
                               DWORD disposition, DWORD flags, HANDLE model)
{
    std::wstring wide = name;
    const std::wstring stream = L":Zone.Identifier:$DATA";
    if (wide.size() <= stream.size() || wide.compare(wide.size() - stream.size(), stream.size(), stream) != 0)
        return CreateFileW(name, access, sharing, security, disposition, flags, model);
    std::string file(wide.size(), '\0');
    file.resize(WideCharToMultiByte(CP_ACP, 0, name, static_cast<int>(wide.size() - stream.size()), &file[0],
                                    static_cast<int>(file.size()), nullptr, nullptr));
    if (disposition == OPEN_EXISTING)
        return CreateFileA((StreamFolder + "zone-of-the-old-file").c_str(), access, sharing, security, disposition,
                           flags, model);
    if (StreamCopyRefused) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    if (SwapAtStreamWrite)
        SwapSideFile(file);
    StreamCopiedFor = file;
    return CreateFileA((StreamFolder + "zone-of-the-new-file").c_str(), access, sharing, security, disposition, flags,
                       model);
}

TEST_F(UntouchedTest, TheStreamsBesideAFileGoWithItsNewText)
{
    struct Case {
        const char* name;
        bool copyRefused;
        bool swapped;  // another program tries to swap the side file at the stream's write
    };
    const Case cases[] = {
        {"carried to the new file, which takes the name", false, false},
        {"that cannot be carried: the file is written in place", true, false},
        {"while another program tries to swap the side file", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder place, streams;
        const std::string path = place.Path("downloaded.txt");
        WriteBytes(path, OldBytes);
        StreamFolder = streams.Path("");
        const std::string mark = "[ZoneTransfer]\r\nZoneId=3\r\n";
        WriteBytes(streams.Path("zone-of-the-old-file"), mark);
        StreamCopyRefused = c.copyRefused;
        StreamCopiedFor.clear();
        SwapAtStreamWrite = c.swapped;
        SideFileSwapped = StreamReachedAnother = false;
        FileSystem.CreateFileA = NotingNewFiles;
        FileSystem.FindFirstStreamW = ListMarkOfOrigin;
        FileSystem.FindNextStreamW = NextMarkOfOrigin;
        FileSystem.CreateFileW = OpenStreamAsFile;
        const unsigned long long before = FileIdentity(path);

        Save(path, "the new text");

        FileSystem = real;
        EXPECT_EQ(ReadBytes(path), "the new text");
        EXPECT_EQ(place.Names(), std::vector<std::string>{"downloaded.txt"});
        EXPECT_EQ(FileIdentity(path) == before, c.copyRefused) << "written in place only where the streams stay behind";
        if (c.copyRefused) {
            EXPECT_TRUE(StreamCopiedFor.empty());
        } else {
            EXPECT_NE(StreamCopiedFor.find("downloaded.txt.~scrivet-save-"), std::string::npos) << StreamCopiedFor;
            EXPECT_EQ(ReadBytes(streams.Path("zone-of-the-new-file")), mark);
        }
        EXPECT_FALSE(SideFileSwapped) << "no other program takes the side file's name while it is written";
        EXPECT_FALSE(StreamReachedAnother) << "the stream is written by the name of the save's own file";
    }
}

} // namespace

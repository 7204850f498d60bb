// Loading and storing documents: byte-exact transfer between real files and
// the real edit control, and every failure the user is told about.
#include "document_fixture.h"

#include <memory>

namespace {

using TransferTest = DocumentTest;

// Leaves out 0 because a NUL ends the edit control's text. The result is 255 bytes long, with byte
// value c at index c - 1.
std::string AllBytesButNul()
{
    std::string bytes;
    // The counter is an int because an unsigned char could never reach 256 and the loop would not
    // end.
    for (int c = 1; c < 256; ++c)
        bytes += static_cast<char>(c);
    return bytes;
}

// The same bytes serve three times: as the source file, as the text expected in the editor and as
// the contents expected in the copy.
struct RoundTrip {
    const char* name;
    std::string bytes;
};

// The line-end rows catch any conversion between LF, CR and CR LF on the way in or out. The last
// row is longer than 65,535 bytes, so a length kept in 16 bits would cut its 100,000 bytes to
// 34,464.
const RoundTrip RoundTrips[] = {
    {"empty file", ""},
    {"every byte from 1 to 255", AllBytesButNul()},
    {"bare LF line ends", "one\ntwo\n\nthree\n"},
    {"CR LF line ends", "one\r\ntwo\r\n\r\nthree\r\n"},
    {"lone CR line ends", "one\rtwo\r\rthree\r"},
    {"mixed line ends, none at the end", "a\r\nb\nc\rd\n\r"},
    {"a single long line", std::string(100000, 'x')},
};

TEST_F(TransferTest, LoadThenStoreGivesBackTheSameBytes)
{
    for (const RoundTrip& trip : RoundTrips) {
        SCOPED_TRACE(trip.name);
        std::string source = folder.Path("source.txt"), copy = folder.Path("copy.txt");
        WriteBytes(source, trip.bytes);

        // DocumentPath is the shared buffer that tells both transfers which file to use, so it has
        // to be set before each call.
        lstrcpyA(DocumentPath, source.c_str());
        EXPECT_EQ(LoadDocument(window, EDITOR_ID), 1);
        EXPECT_EQ(EditorText(window), trip.bytes);

        // Storing under a second name proves that the bytes came out of the editor; a store that
        // did nothing could not pass on the untouched source.
        lstrcpyA(DocumentPath, copy.c_str());
        EXPECT_EQ(StoreDocument(window, EDITOR_ID), 1);
        EXPECT_EQ(ReadBytes(copy), trip.bytes);
    }
    // No button press is queued in this test, so a transfer that succeeds must not show any
    // message.
    EXPECT_TRUE(robot.Seen().empty());
    EXPECT_EQ(DocumentModified, 0) << "text we put into the editor is no change";
}

TEST_F(TransferTest, TextStopsAtTheFirstNulAndAStoreWritesOnlyThatText)
{
    std::string path = folder.Path("with-nul.txt");
    // The explicit length of 12 (6 + 1 + 5) keeps the NUL and the text after it. Without it the
    // string would end at "before".
    WriteBytes(path, std::string("before\0after", 12));
    lstrcpyA(DocumentPath, path.c_str());
    // The press is queued before the call because the message box holds up LoadDocument until
    // somebody answers it.
    robot.Press(IDOK);  // told of the NUL

    EXPECT_EQ(LoadDocument(window, EDITOR_ID), 1);
    EXPECT_EQ(robot.Last().caption, "Scrivet");
    EXPECT_EQ(EditorText(window), "before");
    // This writes to the file just loaded, which shrinks from 12 bytes to 6: what followed the NUL
    // is gone from disk too.
    EXPECT_EQ(StoreDocument(window, EDITOR_ID), 1);
    EXPECT_EQ(ReadBytes(path), "before");
}

TEST_F(TransferTest, AShorterStoreLeavesNoTraceOfTheLongerOldContents)
{
    std::string path = folder.Path("long.txt");
    // The old file has 5,008 bytes and the new text 3. A store that overwrote without truncating
    // would leave 5,005 old bytes behind.
    WriteBytes(path, std::string(5000, 'o') + "old tail");
    lstrcpyA(DocumentPath, path.c_str());
    PutEditorText(window, "new");

    EXPECT_EQ(StoreDocument(window, EDITOR_ID), 1);
    EXPECT_EQ(ReadBytes(path), "new");
}

TEST_F(TransferTest, AnEmptyEditorStoresAFileOfNoBytes)
{
    std::string path = folder.Path("empty.txt");
    // The file starts with contents so that a store which skips the work when there is no text
    // would be caught with "old" still in place.
    WriteBytes(path, "old");
    lstrcpyA(DocumentPath, path.c_str());

    EXPECT_EQ(StoreDocument(window, EDITOR_ID), 1);
    EXPECT_EQ(ReadBytes(path), "");
}

TEST_F(TransferTest, TypedTextIsStoredWithCrLfLineEnds)
{
    std::string path = folder.Path("typed.txt");
    lstrcpyA(DocumentPath, path.c_str());
    // Typing a line end makes the edit control insert CR LF, so 12 typed characters become 13
    // bytes. Text put in as a whole keeps its bare LF, as the round trips show.
    TypeIntoEditor(window, "first\nsecond");

    EXPECT_EQ(StoreDocument(window, EDITOR_ID), 1);
    EXPECT_EQ(ReadBytes(path), "first\r\nsecond");
}

// How each file that cannot be transferred is made, and what the user is told.
enum class Obstacle { Missing, Directory, HeldOpen, HeldSharingEverything, ReadOnly };

// The obstacle picks how the path is prepared, and store picks the direction: true calls
// StoreDocument, false LoadDocument. Text and caption must match the message exactly.
struct TransferFailure {
    const char* name;
    Obstacle obstacle;
    bool store;
    const char* text;
    const char* caption;
};

// ReadOnly appears for storing only, since a read-only file can still be opened for reading.
const TransferFailure TransferFailures[] = {
    {"load of a missing file", Obstacle::Missing, false, "Unable to open file", "Scrivet"},
    {"load of a directory", Obstacle::Directory, false, "Unable to open file", "Scrivet"},
    {"load of a file held open", Obstacle::HeldOpen, false, "Unable to open file", "Scrivet"},
    {"load of a file held open sharing everything", Obstacle::HeldSharingEverything, false, "Unable to open file",
     "Scrivet"},
    {"store to a file held open sharing everything", Obstacle::HeldSharingEverything, true, "Unable to open file",
     "Scrivet"},
    {"store to a directory", Obstacle::Directory, true, "Unable to open file", "Scrivet"},
    {"store to a file held open", Obstacle::HeldOpen, true, "Unable to open file", "Scrivet"},
    {"store to a read-only file", Obstacle::ReadOnly, true, "Unable to open file", "Scrivet"},
    {"store into a missing folder", Obstacle::Missing, true, "Unable to open file", "Scrivet"},
};

TEST_F(TransferTest, EachFailureIsReportedAndChangesNothing)
{
    for (const TransferFailure& failure : TransferFailures) {
        SCOPED_TRACE(failure.name);
        const std::string oldBytes = "the file's own bytes";
        std::string expected = oldBytes;
        // The row's name doubles as a file name, so it must be valid as one and differ between
        // rows, or one row's leftovers would get in the way of another.
        std::string path = folder.Path(failure.name);
        // Declared outside the switch so that the file stays held during the transfer, not just
        // until the case ends.
        std::unique_ptr<HeldFile> holder;
        switch (failure.obstacle) {
        case Obstacle::Missing:
            // The folder itself is missing, which makes the path fail in both directions. A store
            // to a new name in an existing folder would simply create the file.
            path = folder.Path("no such folder\\no such file.txt");
            break;
        case Obstacle::Directory:
            CreateDirectoryA(path.c_str(), nullptr);
            break;
        case Obstacle::HeldOpen:
            holder = std::make_unique<HeldFile>(path, oldBytes);
            break;
        case Obstacle::HeldSharingEverything:
            // Our own opens share nothing, so even this holder keeps them out.
            holder = std::make_unique<HeldFile>(path, oldBytes, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
            break;
        case Obstacle::ReadOnly:
            path = ReadOnlyFile(folder, oldBytes);
            // Read back before the attempt, so the later check compares the file with its own
            // earlier state.
            expected = ReadBytes(path);
            break;
        }
        // Known text in the editor shows whether a failed load cleared or replaced it before
        // noticing the failure.
        PutEditorText(window, "the editor's own text");
        lstrcpyA(DocumentPath, path.c_str());
        robot.Press(IDOK);

        int result = failure.store ? StoreDocument(window, EDITOR_ID) : LoadDocument(window, EDITOR_ID);

        EXPECT_EQ(result, 0);
        const SeenWindow& seen = robot.Last();
        EXPECT_EQ(seen.text, failure.text);
        EXPECT_EQ(seen.caption, failure.caption);
        EXPECT_EQ(seen.buttons, std::vector<int>{IDOK});
        EXPECT_EQ(seen.icon, nullptr);
        EXPECT_EQ(seen.owner, window);
        EXPECT_EQ(EditorText(window), "the editor's own text");
        EXPECT_EQ(DocumentPath, path);
        // Let go of the file before reading it: a holder that shares nothing would keep ReadBytes
        // out as well.
        holder.reset();
        // The other obstacles, a missing folder and a directory, have no file contents to compare.
        if (failure.obstacle == Obstacle::HeldOpen || failure.obstacle == Obstacle::HeldSharingEverything
            || failure.obstacle == Obstacle::ReadOnly) {
            EXPECT_EQ(ReadBytes(path), expected);
        }
        // Checked in each round, so that a press nobody used cannot answer the next row's message.
        robot.ExpectScriptDone();
    }
}

// Files whose length and NUL do not fit the 32-bit count, or that no 32-bit
// process can hold, load nothing: neither their first bytes nor a cut text.
TEST_F(TransferTest, FilesTooLargeToHoldAreRefusedAndTheEditorKeepsItsText)
{
    // In 32 bits, 0xFFFFFFFF plus one for the NUL wraps to 0, and 4 GiB + 10 is cut to 10. Both
    // would ask for a tiny buffer, so the full 64-bit size has to be checked first.
    const unsigned long long sizes[] = {
        0x80000000ull,        // 2 GiB: more than the process can allocate
        0xFFFFFFFFull,        // 4 GiB - 1: the NUL would not fit the count
        0x100000000ull + 10,  // 4 GiB + 10: would load as its first 10 bytes
    };
    for (unsigned long long size : sizes) {
        SCOPED_TRACE(size);
        std::string path = folder.Path("large.txt");
        // A sparse file reports its full size without taking that much disk space.
        MakeSparseFile(path, size);
        PutEditorText(window, "kept");
        lstrcpyA(DocumentPath, path.c_str());
        robot.Press(IDOK);

        EXPECT_EQ(LoadDocument(window, EDITOR_ID), 0);
        EXPECT_EQ(robot.Last().text, "Insufficient memory");
        EXPECT_EQ(robot.Last().caption, "Error");
        EXPECT_EQ(EditorText(window), "kept");
        robot.ExpectScriptDone();
        DeleteFileA(path.c_str());
    }
}

// A stand-in for the editor that claims more text than any buffer can hold.
LRESULT CALLBACK HugeTextProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // 0x7FFFFFF0 is 15 below the largest signed 32-bit value, so adding one for the NUL does not
    // overflow and it is the allocation itself that fails.
    if (message == WM_GETTEXTLENGTH)
        return 0x7FFFFFF0;
    return DefWindowProcA(window, message, wParam, lParam);
}

// Holds the store to an order: it must have its buffer before it opens the file for writing,
// because truncating first would lose the old contents.
TEST_F(TransferTest, AFailedAllocationLeavesTheOldFileUntouched)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = HugeTextProc;
    windowClass.lpszClassName = "ScrivetHugeText";
    RegisterClassA(&windowClass);
    const int hugeId = 2000;
    // For a child window the menu argument carries the control's id, which is how StoreDocument
    // can find this window in place of the editor.
    CreateWindowA("ScrivetHugeText", "", WS_CHILD, 0, 0, 0, 0, window,
                  reinterpret_cast<HMENU>(hugeId), nullptr, nullptr);
    std::string path = folder.Path("precious.txt");
    WriteBytes(path, "precious");
    lstrcpyA(DocumentPath, path.c_str());
    robot.Press(IDOK);

    EXPECT_EQ(StoreDocument(window, hugeId), 0);
    EXPECT_EQ(robot.Last().text, "Insufficient memory");
    EXPECT_EQ(robot.Last().caption, "Error");
    EXPECT_EQ(ReadBytes(path), "precious");
}

TEST_F(TransferTest, AFailedWriteOrFlushIsReportedAsAFailure)
{
    // Under Wine every write to the first device fails as on a full disk;
    // the second takes the write and fails the flush.
    for (const char* device : {"Z:\\dev\\full", "Z:\\dev\\null"}) {
        SCOPED_TRACE(device);
        // Wine maps Z: to the root of the Unix file system, so these paths reach /dev/full and
        // /dev/null.
        lstrcpyA(DocumentPath, device);
        PutEditorText(window, "text that finds no room");
        robot.Press(IDOK);

        // The result must be 0 for both devices, so a write that was accepted does not yet count
        // as a stored document.
        EXPECT_EQ(StoreDocument(window, EDITOR_ID), 0);
        EXPECT_EQ(robot.Last().text, "Error writing file");
        EXPECT_EQ(robot.Last().caption, "Error") << "a null caption shows the platform's default";
        EXPECT_EQ(EditorText(window), "text that finds no room");
        robot.ExpectScriptDone();
    }
}

// A disk that fills up part way through the write. The test session mounts a
// small file system for this when it runs as root and names it here.
TEST_F(TransferTest, AWriteCutShortByAFullDiskIsReportedAsAFailure)
{
    if (SmallDisk().empty())
        GTEST_SKIP() << "no small disk: run the tests as root through the test session";
    std::string path = SmallDisk() + "\\cut-short.txt";
    lstrcpyA(DocumentPath, path.c_str());
    // The text, 262,144 bytes, has to be larger than the room on the small disk, or the store
    // would succeed.
    PutEditorText(window, std::string(256 * 1024, 'x'));
    robot.Press(IDOK);

    EXPECT_EQ(StoreDocument(window, EDITOR_ID), 0);
    EXPECT_EQ(robot.Last().text, "Error writing file");
    EXPECT_EQ(EditorText(window).size(), 256u * 1024);
    // Removes whatever part was written, giving the space back to other tests that use the same
    // disk.
    DeleteFileA(path.c_str());
}

TEST_F(TransferTest, FileExistsForEveryFileWhetherItCanBeReadOrNot)
{
    std::string file = folder.Path("present.txt"), held = folder.Path("held.txt");
    WriteBytes(file, "x");
    // Stays open until the test ends, so a check that had to open the file to find it would fail
    // here.
    HeldFile holder(held, "x");

    EXPECT_EQ(FileExists(file.c_str()), 1);
    EXPECT_EQ(FileExists(folder.Path("absent.txt").c_str()), 0);
    EXPECT_EQ(FileExists(""), 0);
    CreateDirectoryA(folder.Path("folder").c_str(), nullptr);
    EXPECT_EQ(FileExists(folder.Path("folder").c_str()), 0) << "a directory";
    EXPECT_EQ(FileExists(held.c_str()), 1) << "held open without sharing";
    EXPECT_EQ(FileExists(ReadOnlyFile(folder, "x").c_str()), 1) << "read-only";
}

// Watches the cursor while the transfer takes or gives the editor's text.
WNDPROC RealEditorProc;
// Keeps the cursor from the latest text message only. The test clears it between load and store,
// so that the store cannot pass on the load's value.
HCURSOR CursorWhileTransferring;

LRESULT CALLBACK CursorWatchingEditorProc(HWND editor, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A load hands over its text with WM_SETTEXT and a store fetches it with WM_GETTEXT, so these
    // two messages mark the middle of each transfer.
    if (message == WM_SETTEXT || message == WM_GETTEXT)
        CursorWhileTransferring = GetCursor();
    // The old procedure must be called through CallWindowProcA, since the value Windows returned
    // for it may be a handle and not a plain function address.
    return CallWindowProcA(RealEditorProc, editor, message, wParam, lParam);
}

TEST_F(TransferTest, LoadsAndStoresShowTheWaitCursorAndPutTheOldOneBack)
{
    // System cursors are shared, so loading one again gives the same handle and plain comparison
    // works.
    const HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT), beam = LoadCursorA(nullptr, IDC_IBEAM);
    HWND editor = GetDlgItem(window, EDITOR_ID);
    RealEditorProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CursorWatchingEditorProc)));
    std::string path = folder.Path("cursor.txt");
    WriteBytes(path, "text");
    lstrcpyA(DocumentPath, path.c_str());
    SetCursor(beam);

    EXPECT_EQ(LoadDocument(window, EDITOR_ID), 1);
    EXPECT_EQ(CursorWhileTransferring, wait) << "while loading";
    EXPECT_EQ(GetCursor(), beam) << "after loading";
    CursorWhileTransferring = nullptr;
    EXPECT_EQ(StoreDocument(window, EDITOR_ID), 1);
    EXPECT_EQ(CursorWhileTransferring, wait) << "while storing";
    EXPECT_EQ(GetCursor(), beam) << "after storing";

    // A failure's message box is no wait; the cursor comes back after it.
    HCURSOR duringMessage = nullptr;
    lstrcpyA(DocumentPath, folder.Path("missing.txt").c_str());
    robot.Press(IDOK);
    // Set up before the load, because LoadDocument returns only after the message is closed and
    // the cursor would be back by then.
    robot.WhileShown([&] { duringMessage = GetCursor(); });
    EXPECT_EQ(LoadDocument(window, EDITOR_ID), 0);
    EXPECT_NE(duringMessage, wait);
    EXPECT_EQ(GetCursor(), beam) << "after the failed load";
    SetWindowLongPtrA(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RealEditorProc));
}

// Whatever a store fails on, the cursor it found comes back.
TEST_F(TransferTest, AFailedStorePutsTheOldCursorBack)
{
    const HCURSOR beam = LoadCursorA(nullptr, IDC_IBEAM);
    const std::string readOnly = ReadOnlyFile(folder, "read-only");
    const std::string full = SmallDisk().empty() ? "" : SmallDisk() + "\\full.txt";
    HeldFile held(folder.Path("held.txt"), "held");
    struct Case {
        const char* name;
        std::string path;
        size_t size;
        const char* message;
    };
    // The sizes matter only for the disk row, whose 204,800 bytes must not fit. The other two fail
    // on opening, before the length of the text plays a part.
    const Case cases[] = {
        {"a read-only file", readOnly, 10, "Unable to open file"},
        {"a disk without room", full, 200 * 1024, "Error writing file"},
        {"a file another program holds", folder.Path("held.txt"), 10, "Unable to open file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.path.empty())
            continue;  // no small disk: the test session provides one when run as root
        lstrcpyA(DocumentPath, c.path.c_str());
        PutEditorText(window, std::string(c.size, 's'));
        // Set afresh for each case, so that a cursor lost in one round does not make the next one
        // fail too.
        SetCursor(beam);
        robot.Press(IDOK);

        EXPECT_EQ(StoreDocument(window, EDITOR_ID), 0);

        EXPECT_EQ(robot.Last().text, c.message);
        EXPECT_EQ(GetCursor(), beam);
        robot.ExpectScriptDone();
    }
    if (!full.empty())
        DeleteFileA(full.c_str());
}

} // namespace

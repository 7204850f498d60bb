// Faults that users meet, through the file commands on a real editor window:
// a full disk, a file another program holds, awkward paths, files too large
// to hold, arbitrary content, and long use. Each checks what the user is
// told and that no text or file is lost.
#include "document_fixture.h"
#include "process_usage.h"

#include <chrono>
#include <iterator>
#include <memory>
#include <random>

namespace {


class FaultTest : public DocumentTest {
protected:
    // Unsaved text of the given size, as after the user's editing.
    void UnsavedText(size_t size)
    {
        PutEditorText(window, std::string(size - 1, 'u'));
        TypeIntoEditor(window, "u");
    }

    // New and Exit still ask about the unsaved text; Cancel keeps it.
    void ExpectStillAskedAbout(const Snapshot& document)
    {
        const size_t seen = robot.Seen().size();
        robot.Press(IDCANCEL);
        FileNew(window);
        robot.Press(IDCANCEL);
        EXPECT_EQ(QuerySaveChanges(window), 0) << "Exit and the close box";
        ASSERT_EQ(robot.Seen().size(), seen + 2);
        for (size_t i = seen; i < seen + 2; ++i)
            EXPECT_EQ(robot.Seen()[i].text.rfind("The text in the file ", 0), 0u) << robot.Seen()[i].text;
        EXPECT_EQ(Document(), document);
    }
};

TEST_F(FaultTest, ADiskThatFillsUpWhileSavingLosesNoText)
{
    if (SmallDisk().empty())
        GTEST_SKIP() << "no small disk: run the tests as root through the test session";
    std::string path = SmallDisk() + "\\full-" + std::to_string(GetCurrentProcessId()) + ".txt";
    UnsavedText(200 * 1024);
    const std::string text = EditorText(window);
    robot.ChooseFile(path);
    robot.Press(IDOK);

    EXPECT_EQ(FileSaveAs(window), 0) << "a failed save is no success";

    EXPECT_EQ(robot.Last().text, "Error writing file");
    EXPECT_EQ(robot.Last().caption, "Error");
    EXPECT_EQ(Document(), (Snapshot{text, path, 1, path + " - Scrivet"}));
    ExpectStillAskedAbout(Document());

    EXPECT_FALSE(Exists(path)) << "nothing is left of a new file that did not fit";

    // New's Yes goes through the same failing save, and New does not go on.
    robot.Press(IDYES);
    robot.ChooseFile(path);
    robot.Press(IDOK);
    FileNew(window);
    EXPECT_EQ(robot.Last().text, "Error writing file");
    EXPECT_EQ(Document(), (Snapshot{text, path, 1, path + " - Scrivet"}));
    DeleteFileA(path.c_str());
}

TEST_F(FaultTest, AFileAnotherProgramHoldsIsReportedAndNothingIsLost)
{
    std::string held = folder.Path("held.txt"), mine = folder.Path("mine.txt");
    WriteBytes(mine, "mine on disk");
    auto holder = std::make_unique<HeldFile>(held, "held bytes");
    EditedDocument(mine, " and more");
    const Snapshot before = Document();

    robot.Press(IDNO);
    robot.ChooseFile(held);
    robot.Press(IDOK);
    FileOpen(window);
    EXPECT_EQ(robot.Last().text, "Unable to open file");
    EXPECT_EQ(Document(), before) << "Open";

    robot.ChooseFile(held);
    robot.Press(IDYES);  // the file exists, though another program holds it
    robot.Press(IDOK);
    EXPECT_EQ(FileSaveAs(window), 0);
    EXPECT_EQ(robot.Last().text, "Unable to open file");
    EXPECT_EQ(EditorText(window), before.text);
    EXPECT_EQ(DocumentModified, 1);

    lstrcpyA(DocumentPath, held.c_str());
    robot.Press(IDOK);
    EXPECT_EQ(FileSave(window), 0);
    EXPECT_EQ(robot.Last().text, "Unable to open file") << "Save";
    EXPECT_EQ(DocumentModified, 1);
    EXPECT_EQ(ReadBytes(mine), "mine on disk");
    holder.reset();
    EXPECT_EQ(ReadBytes(held), "held bytes") << "untouched once the other program lets go";
}

// A document whose file has become something that cannot take it: Save and
// Open report it, and the text, the path and the file stay as they were.
TEST_F(FaultTest, FilesThatCannotBeWrittenOrReadGiveTheirMessage)
{
    CreateDirectoryA(folder.Path("a folder").c_str(), nullptr);
    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"a read-only file", ReadOnlyFile(folder, "read-only")},
        {"a directory", folder.Path("a folder")},
        {"a folder that does not exist", folder.Path("missing\\file.txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool isFile = Exists(c.path) && !(GetFileAttributesA(c.path.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
        std::string bytes = isFile ? ReadBytes(c.path) : "";
        EditedDocument(c.path, "text");
        const Snapshot before = Document();

        robot.Press(IDOK);
        EXPECT_EQ(FileSave(window), 0);
        EXPECT_EQ(robot.Last().text, "Unable to open file");
        EXPECT_EQ(Document(), before);

        // A folder's path or a missing one never leaves the Open dialog, so
        // only a file is opened.
        if (isFile) {
            robot.Press(IDNO);
            robot.ChooseFile(c.path);
            FileOpen(window);
            EXPECT_EQ(Document(), (Snapshot{bytes, c.path, 0, c.path + " - Scrivet"})) << "a read-only file opens";
            EXPECT_EQ(ReadBytes(c.path), bytes);
        }
        robot.ExpectScriptDone();
    }
}

// Awkward names that are still good ones: saved and opened again through the
// dialogs, with the path shown exactly in the caption.
TEST_F(FaultTest, LongAndNonAsciiNamesAreSavedAndOpenedExactly)
{
    std::string base = folder.Path("");
    std::string longest = base + std::string(MAX_PATH - 1 - base.size() - 4, 'n') + ".txt";
    ASSERT_EQ(longest.size(), 259u);
    const std::string paths[] = {longest, folder.Path("caf\xE9 \xFC\xDF \xA9 \x80.txt")};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        FileNew(window);
        TypeIntoEditor(window, "text for " + path);
        robot.ChooseFile(path);
        EXPECT_EQ(FileSave(window), 1);
        EXPECT_EQ(ReadBytes(path), "text for " + path);

        FileNew(window);
        robot.ChooseFile(path);
        FileOpen(window);
        EXPECT_EQ(Document(), (Snapshot{"text for " + path, path, 0, path + " - Scrivet"}));
        robot.ExpectScriptDone();
    }
}

TEST_F(FaultTest, FilesTooLargeToHoldLeaveTheEditorUntouchedAndReturnTheirMemory)
{
    EditedDocument(folder.Path("mine.txt"), "my text");
    const Snapshot before = Document();
    auto refuseAll = [&] {
        for (unsigned long long size : {0x80000000ull, 0xFFFFFFFFull, 0x100000000ull + 10}) {
            SCOPED_TRACE(size);
            std::string path = folder.Path("large.bin");
            MakeSparseFile(path, size);
            robot.Press(IDNO);
            robot.ChooseFile(path);
            robot.Press(IDOK);

            FileOpen(window);

            EXPECT_EQ(robot.Last().text, "Insufficient memory");
            EXPECT_EQ(robot.Last().caption, "Error");
            EXPECT_EQ(Document(), before);
            robot.ExpectScriptDone();
            DeleteFileA(path.c_str());
        }
    };
    // The first round loads the dialogs' own code and caches, which stay.
    refuseAll();
    const size_t privateBefore = PrivateBytes();
    refuseAll();
    refuseAll();
    EXPECT_LT(PrivateBytes(), privateBefore + 256 * 1024) << "the refused sizes' memory is returned";
}

// Random documents: bytes 1 to 255 with random line ends, lengths up to 1 MB.
std::string RandomDocument(std::mt19937& random)
{
    std::uniform_int_distribution<int> sizeClass(0, 9), byte(1, 255), ending(0, 9);
    size_t length = sizeClass(random) < 7 ? random() % 4096 : random() % (1024 * 1024);
    std::string bytes;
    bytes.reserve(length);
    const char* endings[] = {"\r\n", "\n", "\r"};
    while (bytes.size() < length) {
        if (ending(random) == 0)
            bytes += endings[random() % 3];
        else
            bytes += static_cast<char>(byte(random));
    }
    return bytes;
}

TEST_F(FaultTest, AnyContentLoadsAndStoresByteForByte)
{
    const int seeds = 40;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int ran = 0;
    for (int seed = 1; seed <= seeds && std::chrono::steady_clock::now() < deadline; ++seed, ++ran) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        std::string bytes = RandomDocument(random);
        std::string shown = bytes;
        if (random() % 4 == 0 && !bytes.empty()) {
            size_t nul = random() % bytes.size();
            bytes[nul] = '\0';
            shown = bytes.substr(0, nul);
        }
        std::string source = folder.Path("source.bin"), copy = folder.Path("copy.bin");
        WriteBytes(source, bytes);

        lstrcpyA(DocumentPath, source.c_str());
        if (shown.size() != bytes.size())
            robot.Press(IDOK);  // told that the text stops at the NUL
        ASSERT_EQ(LoadDocument(window, EDITOR_ID), 1);
        robot.ExpectScriptDone();
        lstrcpyA(DocumentPath, copy.c_str());
        ASSERT_EQ(StoreDocument(window, EDITOR_ID), 1);

        std::string stored = ReadBytes(copy);
        ASSERT_EQ(stored.size(), shown.size());
        ASSERT_TRUE(stored == shown) << "first difference at byte "
                                     << std::mismatch(stored.begin(), stored.end(), shown.begin()).first - stored.begin();
    }
    std::printf("property: %d of %d seeds run\n", ran, seeds);
    // Two busy cores ran 13; the floor keeps twice that margin.
    EXPECT_GE(ran, 6);
    for (const SeenWindow& seen : robot.Seen())
        EXPECT_EQ(seen.text.substr(0, 26), "This file holds a NUL byte") << "no other message";
}

TEST_F(FaultTest, AThousandOpensAndSavesLeakNoHandleAndNoHeap)
{
    std::string path = folder.Path("cycled.txt");
    WriteBytes(path, std::string(10000, 'c') + "\r\n");
    lstrcpyA(DocumentPath, path.c_str());
    auto cycle = [&] {
        EXPECT_EQ(LoadDocument(window, EDITOR_ID), 1);
        EXPECT_EQ(StoreDocument(window, EDITOR_ID), 1);
    };
    for (int i = 0; i < 10; ++i)
        cycle();
    const size_t handles = HandleCount(), heap = HeapBytesInUse(), privateBytes = PrivateBytes();

    for (int i = 0; i < 1000; ++i)
        cycle();

    EXPECT_EQ(HandleCount(), handles);
    EXPECT_LE(HeapBytesInUse(), heap + 4096);
    EXPECT_LE(PrivateBytes(), privateBytes + 256 * 1024);
    std::printf("leaks: 1000 cycles, handles %zu -> %zu, heap %zu -> %zu, private %zu -> %zu\n", handles,
                HandleCount(), heap, HeapBytesInUse(), privateBytes, PrivateBytes());
}

// The failure paths return what they take too: every message of the
// transfer, many times over.
TEST_F(FaultTest, FailingLoadsAndSavesLeakNoHandleAndNoHeap)
{
    const std::string missing = folder.Path("missing.txt"), directory = folder.Path("a folder");
    const std::string readOnly = folder.Path("read-only.txt"), large = folder.Path("large.bin");
    CreateDirectoryA(directory.c_str(), nullptr);
    WriteBytes(readOnly, "read-only");
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
    MakeSparseFile(large, 0x100000000ull + 10);
    PutEditorText(window, "text");
    struct Failure {
        const char* path;
        bool store;
    };
    const Failure failures[] = {
        {missing.c_str(), false},     // Unable to open file
        {large.c_str(), false},       // Insufficient memory
        // A kernel file (its size a page, fewer bytes read) no other test
        // opens: the load holds it, sharing nothing, while its message is up.
        {"Z:\\sys\\devices\\system\\cpu\\possible", false},  // Error reading file
        {directory.c_str(), true},    // Unable to open file
        {readOnly.c_str(), true},     // Unable to open file
        {"Z:\\dev\\null", true},      // Error writing file, at the flush
        {"Z:\\dev\\full", true},      // Error writing file, at the write
    };
    auto failAll = [&] {
        for (const Failure& failure : failures) {
            lstrcpyA(DocumentPath, failure.path);
            robot.Press(IDOK);
            EXPECT_EQ(failure.store ? StoreDocument(window, EDITOR_ID) : LoadDocument(window, EDITOR_ID), 0)
                << failure.path;
        }
        robot.ExpectScriptDone();
        robot.ForgetSeen();
    };
    const int rounds = 100;
    // What the same number of bare message boxes costs the platform and the
    // robot (measured here: a few bytes and handles); the program's own
    // failure paths may add nothing to it.
    auto boxesAlone = [&] {
        for (size_t i = 0; i < std::size(failures); ++i) {
            robot.Press(IDOK);
            MessageBoxA(window, "a bare message", nullptr, MB_OK);
        }
        robot.ForgetSeen();
    };
    // The first round of each loads what the platform keeps for later.
    // A file opened without sharing and never closed makes every later open
    // of it fail, so the program's own first round counts too.
    boxesAlone();
    size_t handles = HandleCount(), heap = HeapBytesInUse();
    for (int i = 0; i < rounds; ++i)
        boxesAlone();
    const size_t boxHandles = HandleCount() - handles, boxHeap = HeapBytesInUse() - heap;
    handles = HandleCount();
    heap = HeapBytesInUse();
    for (int i = 0; i < rounds; ++i)
        failAll();
    EXPECT_LE(HandleCount(), handles + boxHandles);
    EXPECT_LE(HeapBytesInUse(), heap + boxHeap + 4096);
    std::printf("failure leaks: %d rounds of %zu failures, handles %zu -> %zu, heap %zu -> %zu; "
                "as many bare message boxes: %zu handles, %zu bytes\n",
                rounds, std::size(failures), handles, HandleCount(), heap, HeapBytesInUse(), boxHandles, boxHeap);
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(large.c_str());
}

} // namespace

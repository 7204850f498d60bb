// Every file call of a save, and of a load, made to fail in turn: for each
// way a save can go, one save counts the calls it makes through the
// file-call table; then, for every one of them and each of a handful of
// errors, that call alone fails, and nothing may be lost. The document's
// name holds exactly the old bytes or exactly the new ones; the save
// answers success exactly when it holds the new ones, and the document's
// flag and path follow; nothing is left beside the file that was not there
// (unless the failing call was the removal of that very file); no handle is
// leaked, nor heap; no other file changes. The one exception: written in
// place, a failing write of the new text itself, once bytes have changed,
// which no program can undo; the save must then say that it failed.
#include "document_fixture.h"
#include "file_calls.h"
#include "file_stamp.h"
#include "process_usage.h"

#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace {

// "An id of 0": not a failure, but an id query that answers 0, as some
// file systems answer for every file.
const DWORD IdOfZero = 0xFFFFFFFF;

struct ErrorCase {
    const char* name;
    DWORD error;
};

const ErrorCase Errors[] = {
    {"a sharing violation", ERROR_SHARING_VIOLATION},
    {"access denied", ERROR_ACCESS_DENIED},
    {"the disk full", ERROR_DISK_FULL},
    {"the network name gone", ERROR_NETNAME_DELETED},
    {"an id of 0", IdOfZero},
};

// One call as the counting run saw it.
struct Call {
    std::string name;
    bool idQuery = false;  // answers which file a handle holds
    bool removal = false;  // deletes a file
    bool write = false;    // writes, ends or flushes a file
};

// Which call of the operation fails, and how.
struct SweepState {
    bool counting = false;
    int calls = 0;
    int failAt = 0;  // from 1; 0: none fails
    DWORD error = 0;
    std::vector<Call> seen;
    Call failed;
    DWORD textLength = 0;      // the new text's
    bool textWritten = false;  // a write of the whole new text has begun
    bool failedAfterText = false;
};

SweepState Sweep;
FileCalls Real;

// Whether this call is the one to fail. An id of 0 is given only by the id
// queries, and only the other errors by the other calls.
bool Fails(const Call& call)
{
    ++Sweep.calls;
    if (Sweep.counting)
        Sweep.seen.push_back(call);
    if (Sweep.calls != Sweep.failAt || (Sweep.error == IdOfZero) != call.idQuery)
        return false;
    Sweep.failed = call;
    Sweep.failedAfterText = Sweep.textWritten;
    return true;
}

// A stand-in for one call of the table that fails where the sweep says so,
// in the call's own way, and is the platform's own call otherwise.
template <int Id, typename F> struct Faulty;
template <int Id, typename R, typename... A> struct Faulty<Id, R(WINAPI*)(A...)> {
    static inline R(WINAPI* real)(A...);
    static inline R (*failure)(DWORD);
    static inline Call call;
    static R WINAPI Stand(A... arguments)
    {
        return Fails(call) ? failure(Sweep.error) : real(arguments...);
    }
};

template <int Id, typename R, typename... A>
void Install(R(WINAPI*& entry)(A...), const char* name, R (*failure)(DWORD), bool write = false,
             bool removal = false)
{
    using Stand = Faulty<Id, R(WINAPI*)(A...)>;
    Stand::real = entry;
    Stand::failure = failure;
    Stand::call = {name, false, removal, write};
    entry = Stand::Stand;
}

HANDLE NoHandle(DWORD error)
{
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

BOOL No(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

DWORD NoAttributes(DWORD error)
{
    SetLastError(error);
    return INVALID_FILE_ATTRIBUTES;
}

DWORD NoName(DWORD error)
{
    SetLastError(error);
    return 0;
}

DWORD NoType(DWORD error)
{
    SetLastError(error);
    return FILE_TYPE_UNKNOWN;
}

DWORD ErrorItself(DWORD error)
{
    return error;
}

// The system's own query answers in its own codes.
LONG Status(DWORD error)
{
    switch (error) {
    case ERROR_SHARING_VIOLATION:
        return static_cast<LONG>(0xC0000043);
    case ERROR_ACCESS_DENIED:
        return static_cast<LONG>(0xC0000022);
    case ERROR_DISK_FULL:
        return static_cast<LONG>(0xC000007F);
    default:
        return static_cast<LONG>(0xC00000C9);  // the network name deleted
    }
}

const int FileInternalInformation = 6;

LONG WINAPI FaultyQuery(HANDLE file, void* status, void* information, ULONG length, int kind)
{
    if (!Fails({"QueryFile", kind == FileInternalInformation}))
        return Real.QueryFile(file, status, information, length, kind);
    if (Sweep.error != IdOfZero)
        return Status(Sweep.error);
    LONG result = Real.QueryFile(file, status, information, length, kind);
    static_cast<LARGE_INTEGER*>(information)->QuadPart = 0;
    return result;
}

BOOL WINAPI FaultyInformation(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information, DWORD size)
{
    if (!Fails({"GetFileInformationByHandleEx(" + std::to_string(kind) + ")", kind == FileIdInfo}))
        return Real.GetFileInformationByHandleEx(file, kind, information, size);
    if (Sweep.error != IdOfZero)
        return No(Sweep.error);
    BOOL answered = Real.GetFileInformationByHandleEx(file, kind, information, size);
    ZeroMemory(&static_cast<FILE_ID_INFO*>(information)->FileId, sizeof(FILE_ID_128));
    return answered;
}

BOOL WINAPI FaultyWrite(HANDLE file, LPCVOID bytes, DWORD length, LPDWORD written, LPOVERLAPPED overlapped)
{
    Sweep.textWritten = Sweep.textWritten || length == Sweep.textLength;
    if (!Fails({"WriteFile", false, false, true}))
        return Real.WriteFile(file, bytes, length, written, overlapped);
    *written = 0;
    return No(Sweep.error);
}

BOOL WINAPI FaultySetInformation(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information, DWORD size)
{
    const Call call = {"SetFileInformationByHandle(" + std::to_string(kind) + ")", false, kind == FileDispositionInfo,
                       false};
    return Fails(call) ? No(Sweep.error) : Real.SetFileInformationByHandle(file, kind, information, size);
}

// Every call of the table, failing where the sweep says.
void InstallFaultyCalls()
{
    Real = FileSystem;
    Install<0>(FileSystem.CreateFileA, "CreateFileA", NoHandle);
    Install<1>(FileSystem.ReadFile, "ReadFile", No);
    FileSystem.WriteFile = FaultyWrite;
    Install<3>(FileSystem.SetEndOfFile, "SetEndOfFile", No, true);
    Install<4>(FileSystem.FlushFileBuffers, "FlushFileBuffers", No, true);
    FileSystem.SetFileInformationByHandle = FaultySetInformation;
    Install<6>(FileSystem.MoveFileExW, "MoveFileExW", No);
    Install<5>(FileSystem.GetShortPathNameW, "GetShortPathNameW", NoName);
    Install<7>(FileSystem.DeleteFileA, "DeleteFileA", No, false, true);
    Install<8>(FileSystem.GetKernelObjectSecurity, "GetKernelObjectSecurity", No);
    Install<9>(FileSystem.SetSecurityInfo, "SetSecurityInfo", ErrorItself);
    Install<10>(FileSystem.GetFinalPathNameByHandleW, "GetFinalPathNameByHandleW", NoName);
    Install<11>(FileSystem.GetLongPathNameW, "GetLongPathNameW", NoName);
    Install<12>(FileSystem.FindFirstStreamW, "FindFirstStreamW", NoHandle);
    Install<13>(FileSystem.FindNextStreamW, "FindNextStreamW", No);
    Install<14>(FileSystem.CreateFileW, "CreateFileW", NoHandle);
    Install<15>(FileSystem.GetFileAttributesA, "GetFileAttributesA", NoAttributes);
    Install<16>(FileSystem.FindFirstFileA, "FindFirstFileA", NoHandle);
    Install<17>(FileSystem.FindNextFileA, "FindNextFileA", No);
    FileSystem.GetFileInformationByHandleEx = FaultyInformation;
    Install<19>(FileSystem.GetFileInformationByHandle, "GetFileInformationByHandle", No);
    Install<20>(FileSystem.GetFileSizeEx, "GetFileSizeEx", No);
    Install<21>(FileSystem.SetFilePointerEx, "SetFilePointerEx", No);
    Install<22>(FileSystem.GetFileType, "GetFileType", NoType);
    FileSystem.QueryFile = FaultyQuery;
}

const std::string OldBytes = "the old file's bytes\r\n";
const std::string ShorterText = "the new text";
const std::string LongerText = "the new text, longer than the old file's bytes";

// The ways a save goes, and what lies in the folder for each.
enum class Shape { Plain, SecondName, Missing, Link, Leftovers, ShortName };

struct Way {
    const char* name;
    Shape shape;
    const std::string& text;
};

// The folder of one save: the document, and what else lies beside it.
struct Scene {
    std::string document;          // the path the document has
    std::wstring file;             // the file that must hold old or new bytes
    std::map<std::string, std::string> others;  // other files, by name, that must not change
    std::set<std::string> names;   // what the folder may hold afterwards
    std::set<std::string> mayGo;   // names the save may remove (leftovers)
};

Scene Prepare(const TempFolder& place, Shape shape)
{
    Scene scene;
    scene.document = place.Path("notes.txt");
    scene.file = Widened(scene.document);
    if (shape != Shape::Missing && shape != Shape::ShortName)
        WriteBytes(scene.document, OldBytes);
    switch (shape) {
    case Shape::Plain:
    case Shape::Missing:
        break;
    case Shape::ShortName: {
        // Łódź.txt, which the code page cannot hold, reached by its short name.
        scene.file = Widened(place.Path("")) + L"\x0141\xF3" L"d\x017A.txt";
        WriteBytes(scene.file, OldBytes);
        wchar_t shortName[MAX_PATH] = L"";
        EXPECT_NE(GetShortPathNameW(scene.file.c_str(), shortName, MAX_PATH), 0u);
        char document[MAX_PATH] = "";
        WideCharToMultiByte(CP_ACP, 0, shortName, -1, document, MAX_PATH, nullptr, nullptr);
        scene.document = document;
        break;
    }
    case Shape::SecondName:
        EXPECT_TRUE(CreateHardLinkA(place.Path("second.txt").c_str(), scene.document.c_str(), nullptr));
        break;
    case Shape::Link:
        MakeLinuxSymlink(place.Path(""), "notes.txt", "link.txt");
        scene.document = place.Path("link.txt");
        break;
    case Shape::Leftovers:
        WriteBytes(place.Path("notes.txt.~scrivet-save-1.tmp"), "left by a save the system did not let finish");
        WriteBytes(place.Path("notes.txt.~scrivet-save-1.tmp.bak"), "the user's own");
        scene.others["notes.txt.~scrivet-save-1.tmp.bak"] = "the user's own";
        scene.mayGo.insert("notes.txt.~scrivet-save-1.tmp");
        break;
    }
    const std::vector<std::string> names = place.Names();
    scene.names.insert(names.begin(), names.end());
    scene.names.insert("notes.txt");
    return scene;
}

// The calls one run of the operation makes.
std::vector<Call> CountCalls(const std::function<void(const std::string& trace)>& once)
{
    Sweep.counting = true;
    Sweep.seen.clear();
    Sweep.failAt = 0;
    once("the counting run");
    Sweep.counting = false;
    return Sweep.seen;
}

// One run of the operation for each of its calls and each error that call
// can give, with that call alone failing; answers how many runs.
int FailEachCallInTurn(const std::vector<Call>& calls, const std::function<void(const std::string& trace)>& once)
{
    int runs = 0;
    for (const ErrorCase& error : Errors) {
        for (size_t n = 1; n <= calls.size(); ++n) {
            if ((error.error == IdOfZero) != calls[n - 1].idQuery)
                continue;
            Sweep.failAt = static_cast<int>(n);
            Sweep.error = error.error;
            Sweep.failed = {};
            once(std::string(error.name) + " at call " + std::to_string(n) + ", " + calls[n - 1].name);
            ++runs;
        }
    }
    return runs;
}

class EveryCallTest : public DocumentTest, public ::testing::WithParamInterface<Way> {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        robot.PressForAnyOther(IDOK);
        real = FileSystem;
        InstallFaultyCalls();
    }

    void TearDown() override
    {
        FileSystem = real;
        DocumentTest::TearDown();
    }

    // One save of the way, with the sweep's call failing; checks what it
    // left.
    void SaveOnce(const Way& way, const TempFolder& place, const Scene& scene, const std::string& trace)
    {
        SCOPED_TRACE(trace);
        PutEditorText(window, way.text);
        lstrcpyA(DocumentPath, scene.document.c_str());
        DocumentModified = 1;
        ForgetDocumentFile();
        const size_t handles = NextHandleValue();
        Sweep.calls = 0;
        Sweep.textLength = static_cast<DWORD>(way.text.size());
        Sweep.textWritten = Sweep.failedAfterText = false;

        const int saved = FileSave(window);

        Sweep.failAt = 0;
        EXPECT_EQ(NextHandleValue(), handles) << "no handle kept";
        EXPECT_EQ(DocumentPath, scene.document);
        EXPECT_EQ(DocumentModified, saved ? 0 : 1);
        const bool exists = GetFileAttributesW(scene.file.c_str()) != INVALID_FILE_ATTRIBUTES;
        const std::string bytes = exists ? ReadBytes(scene.file) : "";
        const bool isNew = exists && bytes == way.text;
        const bool isOld = way.shape == Shape::Missing ? !exists : exists && bytes == OldBytes;
        // Written in place, a failing write of the new text itself (or
        // the end or flush after it) cannot be undone: it must be told.
        const bool inPlaceWriteFailed =
            way.shape == Shape::SecondName && Sweep.failed.write && Sweep.failedAfterText;
        if (inPlaceWriteFailed) {
            EXPECT_EQ(saved, 0) << "a write that failed is told";
        } else {
            EXPECT_EQ(saved == 1, isNew) << "a success exactly when the name holds the new text";
            EXPECT_TRUE(isNew || isOld) << "neither the old bytes nor the new: \"" << bytes << "\"";
        }
        for (const auto& [name, content] : scene.others)
            EXPECT_EQ(ReadBytes(place.Path(name)), content) << name;
        if (way.shape == Shape::SecondName) {
            EXPECT_EQ(LinkCount(scene.document), 2u) << "still one file of two names";
        }
        if (way.shape == Shape::Link) {
            EXPECT_EQ(ReadBytes(scene.document), bytes) << "the link still leads to the file";
        }
        std::set<std::string> left;
        for (const std::string& name : place.Names()) {
            if (!scene.names.count(name) && !scene.mayGo.count(name))
                left.insert(name);
        }
        if (!Sweep.failed.removal) {
            EXPECT_TRUE(left.empty()) << "left beside the file: " << *left.begin();
        }
    }

    FileCalls real;
};

TEST_P(EveryCallTest, NoFailingCallOfASaveLosesOrMixesAText)
{
    const Way& way = GetParam();
    // A link is made by a Linux program, which costs the test process
    // handles of its own: its folder is made once, and put back after each
    // save; every other way's, anew for each.
    std::unique_ptr<TempFolder> linkFolder;
    Scene linkScene;
    if (way.shape == Shape::Link) {
        linkFolder = std::make_unique<TempFolder>();
        linkScene = Prepare(*linkFolder, way.shape);
    }
    auto saveOnce = [&](const std::string& trace) {
        if (linkFolder) {
            SaveOnce(way, *linkFolder, linkScene, trace);
            for (const std::string& name : linkFolder->Names()) {
                if (name != "notes.txt" && name != "link.txt")
                    DeleteFileA(linkFolder->Path(name).c_str());
            }
            WriteBytes(linkFolder->Path("notes.txt"), OldBytes);
            return;
        }
        TempFolder place;
        SaveOnce(way, place, Prepare(place, way.shape), trace);
    };
    const std::vector<Call> calls = CountCalls(saveOnce);
    ASSERT_GT(calls.size(), 3u);
    std::printf("%s: %zu calls\n", way.name, calls.size());
    const size_t heap = HeapBytesInUse(), handles = HandleCount();
    const int saves = FailEachCallInTurn(calls, saveOnce);
    robot.ForgetSeen();
    EXPECT_EQ(HandleCount(), handles);
    // Each message box costs Wine a few bytes of its own (see the
    // failure-leak test); the saves' buffers are returned.
    EXPECT_LE(HeapBytesInUse(), heap + 64 * static_cast<size_t>(saves) + 4096);
    std::printf("%s: %d failing saves, handles %zu -> %zu, heap %zu -> %zu\n", way.name, saves, handles,
                HandleCount(), heap, HeapBytesInUse());
}

// The same for a load, through Open: the editor's text and the document's
// path are as before, or the file's, and the user was told where they are
// as before.
using EveryCallLoadTest = EveryCallTest;

TEST_F(EveryCallLoadTest, NoFailingCallOfALoadLosesTheTextOrMixesItWithTheFiles)
{
    TempFolder place;
    const std::string mine = place.Path("mine.txt"), file = place.Path("file.txt");
    WriteBytes(mine, "my text");
    WriteBytes(file, "the file's text\r\nin two lines");
    lstrcpyA(DocumentPath, mine.c_str());
    RefreshTitle(window);
    PutEditorText(window, "my text");
    const Snapshot before = Document(), loaded = {ReadBytes(file), file, 0, file + " - Scrivet"};
    auto loadOnce = [&](const std::string& trace) {
        SCOPED_TRACE(trace);
        const size_t handles = NextHandleValue();
        Sweep.calls = 0;
        robot.ChooseFile(file);

        FileOpen(window);

        Sweep.failAt = 0;
        robot.ExpectScriptDone();
        EXPECT_EQ(NextHandleValue(), handles) << "no handle kept";
        const Snapshot after = Document();
        EXPECT_TRUE(after == before || after == loaded) << after;
        EXPECT_EQ(ReadBytes(file), loaded.text) << "the file untouched";
        // Back as it was for the next load.
        lstrcpyA(DocumentPath, mine.c_str());
        RefreshTitle(window);
        PutEditorText(window, "my text");
        DocumentModified = 0;
    };
    // The first dialog loads what the system keeps for later.
    robot.ChooseFile(file);
    FileOpen(window);
    lstrcpyA(DocumentPath, mine.c_str());
    RefreshTitle(window);
    PutEditorText(window, "my text");
    const std::vector<Call> calls = CountCalls(loadOnce);
    ASSERT_GT(calls.size(), 3u);
    const size_t heap = HeapBytesInUse(), handles = HandleCount();
    const int loads = FailEachCallInTurn(calls, loadOnce);
    robot.ForgetSeen();
    // Each confirmed file dialog keeps a handle of Wine's own (see the
    // soak test): one for each load.
    EXPECT_LE(HandleCount(), handles + loads);
    EXPECT_LE(HeapBytesInUse(), heap + 256 * static_cast<size_t>(loads) + 4096);
    std::printf("%zu calls, %d failing loads, handles %zu -> %zu, heap %zu -> %zu\n", calls.size(), loads, handles,
                HandleCount(), heap, HeapBytesInUse());
}

const Way Ways[] = {
    {"replaced", Shape::Plain, ShorterText},
    {"replaced, with a leftover beside it", Shape::Leftovers, LongerText},
    {"written in place, a shorter text", Shape::SecondName, ShorterText},
    {"written in place, a longer text", Shape::SecondName, LongerText},
    {"a new file", Shape::Missing, ShorterText},
    {"through a link, to the file it leads to", Shape::Link, ShorterText},
    {"through a short name, to the file's long one", Shape::ShortName, ShorterText},
};

std::string WayName(const ::testing::TestParamInfo<Way>& way)
{
    std::string name;
    for (const char* c = way.param.name; *c; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(EachWay, EveryCallTest, ::testing::ValuesIn(Ways), WayName);

} // namespace

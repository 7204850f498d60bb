// Every file call of a save, and of a load, made to fail in turn: for each
// way a save can go, one save counts the calls it makes through the
// file-call table; then, for every one of them and each of a handful of
// errors, that call alone fails, and then pairs of them; nothing may be
// lost. Each save starts as after an open: the document's file known as it
// is, so the check for another program's change runs too. The document's
// name holds exactly the old bytes or exactly the new ones; the save
// answers success exactly when it holds the new ones, and tells a failure
// exactly then, success nothing; the document's flag and path follow; a
// replace stays a replace and only a save in place writes in place;
// nothing is left that was not there; no handle is leaked, nor heap; no
// other file in the folder, or in the folder beside it, changes. Where
// another program changed the file before the save, the user is asked (or
// told of a failure), and No keeps its bytes. The one exception: written in
// place, a failing write of the new text itself, once bytes have changed,
// which no program can undo; the save must then say that it failed.
#include "document_fixture.h"
#include "file_calls.h"
#include "file_stamp.h"
#include "process_usage.h"
#include "stand_ins.h"

#include <cctype>
#include <cstdio>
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

// Which calls of the operation fail, and how.
struct SweepState {
    bool armed = false;     // the operation runs: its calls count
    bool counting = false;
    int calls = 0;
    std::set<int> failAt;   // from 1; empty: none fails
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
    if (!Sweep.armed)
        return false;
    ++Sweep.calls;
    if (Sweep.counting)
        Sweep.seen.push_back(call);
    if (!Sweep.failAt.count(Sweep.calls) || (Sweep.error == IdOfZero) != call.idQuery)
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
    const Call call = {IsRename(kind) ? std::string("the rename") : "SetFileInformationByHandle(" + std::to_string(kind) + ")",
                       false, kind == FileDispositionInfo, false};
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
    Install<5>(FileSystem.GetShortPathNameW, "GetShortPathNameW", NoName);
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
    Install<23>(FileSystem.FindFirstFileW, "FindFirstFileW", NoHandle);
    Install<24>(FileSystem.FindNextFileW, "FindNextFileW", No);
    Install<25>(FileSystem.GetFileAttributesW, "GetFileAttributesW", NoAttributes);
    FileSystem.GetFileInformationByHandleEx = FaultyInformation;
    Install<19>(FileSystem.GetFileInformationByHandle, "GetFileInformationByHandle", No);
    Install<20>(FileSystem.GetFileSizeEx, "GetFileSizeEx", No);
    Install<21>(FileSystem.SetFilePointerEx, "SetFilePointerEx", No);
    Install<22>(FileSystem.GetFileType, "GetFileType", NoType);
    FileSystem.QueryFile = FaultyQuery;
}

const std::string OldBytes = "the old file's bytes\r\n";
const std::string OtherBytes = "another program's bytes, of another length";
const std::string ShorterText = "the new text";
const std::string LongerText = "the new text, longer than the old file's bytes";

// The ways a save goes, and what lies in the folder for each.
enum class Shape {
    Plain,          // replaced
    Leftovers,      // replaced, a leftover of an earlier save beside it
    LongPath,       // replaced, through the shorter side name a long path leaves room for
    Link,           // replaced, the file a Linux link leads to
    ShortName,      // replaced, reached by its short name, renamed to its long one
    SecondName,     // in place: a file of two names
    ClosedFolder,   // in place: a folder that takes no new file
    NoAccessList,   // in place: a share that lets no access list be given, which the file's differs from
    Missing,        // a new file
    ShortFolder,    // a new file in a folder reached by its short name
    ShortNameGone,  // a new file under the long name, where the file the short name led to went away
};

enum class Outcome { Replaced, InPlace, Created };

Outcome OutcomeOf(Shape shape)
{
    switch (shape) {
    case Shape::SecondName:
    case Shape::ClosedFolder:
    case Shape::NoAccessList:
        return Outcome::InPlace;
    case Shape::Missing:
    case Shape::ShortFolder:
    case Shape::ShortNameGone:
        return Outcome::Created;
    default:
        return Outcome::Replaced;
    }
}

struct Way {
    const char* name;
    Shape shape;
    const std::string& text;
    // Another program changed the file after the program last read it.
    bool changed = false;
};

// A folder that takes no new file: every new name refused, as a share
// that lets the user write files but not make them refuses them.
HANDLE WINAPI RefusingNewFiles(LPCSTR name, DWORD access, DWORD sharing, LPSECURITY_ATTRIBUTES security,
                               DWORD disposition, DWORD flags, HANDLE model)
{
    if (disposition == CREATE_NEW) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileA(name, access, sharing, security, disposition, flags, model);
}

// A share that lets no new file be given an access list, and an old file
// whose list differs from the one a new file gets there.
HANDLE WINAPI RefusingAccessLists(LPCSTR name, DWORD access, DWORD sharing, LPSECURITY_ATTRIBUTES security,
                                  DWORD disposition, DWORD flags, HANDLE model)
{
    if (disposition == CREATE_NEW && (access & WRITE_DAC)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileA(name, access, sharing, security, disposition, flags, model);
}

BOOL WINAPI ListsThatDiffer(HANDLE file, SECURITY_INFORMATION what, PSECURITY_DESCRIPTOR into, DWORD room,
                            LPDWORD needed)
{
    if (!GetKernelObjectSecurity(file, what, into, room, needed))
        return FALSE;
    // Each file its own list: the descriptor's control bits differ by file.
    static LONG calls;
    auto* descriptor = static_cast<SECURITY_DESCRIPTOR*>(into);
    if (InterlockedIncrement(&calls) % 2 == 0 && descriptor->Revision == SECURITY_DESCRIPTOR_REVISION)
        descriptor->Control ^= SE_DACL_PROTECTED;
    return TRUE;
}

// The folder of one save: the document, and what else lies beside it.
struct Scene {
    std::string document;          // the path the document has
    std::wstring name;             // the document's long name
    std::wstring file;             // the file that must hold old or new bytes
    std::string old = OldBytes;    // what it holds before the save
    std::set<std::wstring> mayGo;  // what the save may remove (leftovers)
    std::set<std::wstring> showsTheFile;  // links that read as the file
    std::wstring root;             // the folder whose whole tree is checked
};

const std::wstring Lodz = L"\x0141\xF3" L"d\x017A";

// The short form the test reaches a file by, asked again for a while where
// the system does not answer at once (seen once in many runs of the whole
// suite on two busy cores, in a fresh folder): a scene without it would
// send every save of the run to the Save dialog.
std::string ShortPathOf(const std::wstring& path)
{
    wchar_t shortName[MAX_PATH] = L"";
    DWORD length = 0, error = NO_ERROR;
    for (int attempt = 0; attempt < 100 && length == 0; ++attempt) {
        length = GetShortPathNameW(path.c_str(), shortName, MAX_PATH);
        if (length == 0) {
            error = GetLastError();
            std::printf("GetShortPathNameW failed (error %lu), asked again\n", error);
            Sleep(20);
        }
    }
    EXPECT_NE(length, 0u) << "no short name, error " << error;
    char reach[MAX_PATH] = "";
    WideCharToMultiByte(CP_ACP, 0, shortName, -1, reach, MAX_PATH, nullptr, nullptr);
    return reach;
}

Scene Prepare(const TempFolder& place, Shape shape)
{
    Scene scene;
    scene.root = Widened(place.Path(""));
    scene.root.pop_back();
    // Files that look like the document's, or a save's, and are not: each
    // must keep its bytes. Beside them, a folder with a file of the same
    // name.
    WriteBytes(place.Path("notes.txt.bak"), "the user's copy");
    WriteBytes(place.Path("notes.tx"), "a name one letter short");
    WriteBytes(place.Path("notes.txt.~scrivet-save-01.tmp"), "no save's name: a leading zero");
    WriteBytes(scene.root + L"\\notes\x00AD.txt", "a soft hyphen in its name");
    CreateDirectoryA(place.Path("beside").c_str(), nullptr);
    WriteBytes(place.Path("beside\\notes.txt"), "the same name in the folder beside");

    scene.document = place.Path("notes.txt");
    scene.file = Widened(scene.document);
    switch (shape) {
    case Shape::Plain:
    case Shape::SecondName:
    case Shape::ClosedFolder:
    case Shape::NoAccessList:
        WriteBytes(scene.document, OldBytes);
        break;
    case Shape::Missing:
        break;
    case Shape::Leftovers:
        WriteBytes(scene.document, OldBytes);
        WriteBytes(place.Path("notes.txt.~scrivet-save-1.tmp"), "left by a save the system did not let finish");
        scene.mayGo.insert(Widened(place.Path("notes.txt.~scrivet-save-1.tmp")));
        break;
    case Shape::LongPath: {
        // So long that the document's name and a save's ending do not fit.
        const std::string folder = place.Path("");
        scene.document = folder + std::string(MAX_PATH - 12 - folder.size(), 'n') + ".txt";
        scene.file = Widened(scene.document);
        WriteBytes(scene.document, OldBytes);
        break;
    }
    case Shape::Link:
        WriteBytes(scene.document, OldBytes);
        MakeLinuxSymlink(place.Path(""), "notes.txt", "link.txt");
        scene.document = place.Path("link.txt");
        scene.showsTheFile.insert(Widened(scene.document));
        break;
    case Shape::ShortName:
        scene.file = scene.root + L"\\" + Lodz + L".txt";
        WriteBytes(scene.file, OldBytes);
        scene.document = ShortPathOf(scene.file);
        break;
    case Shape::ShortFolder: {
        const std::wstring folder = scene.root + L"\\" + Lodz;
        EXPECT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        scene.document = ShortPathOf(folder) + "\\notes.txt";
        scene.file = folder + L"\\notes.txt";
        break;
    }
    case Shape::ShortNameGone:
        // Opened by its short name, then moved away by another program.
        scene.file = scene.root + L"\\" + Lodz + L".txt";
        WriteBytes(scene.file, OldBytes);
        scene.document = ShortPathOf(scene.file);
        EXPECT_TRUE(MoveFileW(scene.file.c_str(), (scene.root + L"\\moved away.txt").c_str()));
        break;
    }
    if (shape == Shape::SecondName) {
        EXPECT_TRUE(CreateHardLinkA(place.Path("second.txt").c_str(), scene.document.c_str(), nullptr));
        scene.showsTheFile.insert(Widened(place.Path("second.txt")));
    }
    scene.name = shape == Shape::Link ? Widened(scene.document) : scene.file;
    if (OutcomeOf(shape) == Outcome::Created)
        scene.old.clear();
    return scene;
}

void InstallWayStandIns(Shape shape)
{
    if (shape == Shape::ClosedFolder)
        FileSystem.CreateFileA = RefusingNewFiles;
    if (shape == Shape::NoAccessList) {
        FileSystem.CreateFileA = RefusingAccessLists;
        FileSystem.GetKernelObjectSecurity = ListsThatDiffer;
    }
}

// The calls one run of the operation makes.
std::vector<Call> CountCalls(const std::function<void(const std::string& trace)>& once)
{
    Sweep.counting = true;
    Sweep.seen.clear();
    Sweep.failAt.clear();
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
            Sweep.failAt = {static_cast<int>(n)};
            Sweep.error = error.error;
            Sweep.failed = {};
            once(std::string(error.name) + " at call " + std::to_string(n) + ", " + calls[n - 1].name);
            ++runs;
        }
    }
    return runs;
}

// Two calls failing in one run: for every pair of kinds of call, the first
// of the one and the next of the other after it (a kind with itself: its
// first and its next), with each error by turns; answers how many runs.
int FailPairsOfCalls(const std::vector<Call>& calls, const std::function<void(const std::string& trace)>& once)
{
    std::set<std::pair<std::string, std::string>> tried;
    int runs = 0;
    for (size_t first = 0; first < calls.size(); ++first) {
        if (calls[first].idQuery)
            continue;
        for (size_t second = first + 1; second < calls.size(); ++second) {
            if (calls[second].idQuery || !tried.insert({calls[first].name, calls[second].name}).second)
                continue;
            const ErrorCase& error = Errors[runs % 4];
            Sweep.failAt = {static_cast<int>(first + 1), static_cast<int>(second + 1)};
            Sweep.error = error.error;
            Sweep.failed = {};
            once(std::string(error.name) + " at calls " + std::to_string(first + 1) + ", " + calls[first].name
                 + ", and " + std::to_string(second + 1) + ", " + calls[second].name);
            ++runs;
        }
    }
    return runs;
}

const char* const Failures[] = {"Unable to open file", "Error writing file", "Error reading file",
                                "Insufficient memory"};

bool IsFailure(const SeenWindow& seen)
{
    return std::find(std::begin(Failures), std::end(Failures), seen.text) != std::end(Failures);
}

bool IsChangeQuestion(const SeenWindow& seen)
{
    return seen.wideText.find(L"has been changed by another program") != std::wstring::npos;
}

class EveryCallTest : public DocumentTest, public ::testing::WithParamInterface<Way> {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        robot.PressForAnyOther(IDOK);
        real = FileSystem;
        InstallWayStandIns(GetParam().shape);
        InstallFaultyCalls();
    }

    void TearDown() override
    {
        FileSystem = real;
        DocumentTest::TearDown();
    }

    // One save of the way, with the sweep's calls failing; checks what it
    // left.
    void SaveOnce(const Way& way, const Scene& scene, const std::string& trace)
    {
        SCOPED_TRACE(trace);
        // A scene that could not be made (told) is no save to check.
        if (scene.document.empty())
            return;
        const Outcome outcome = OutcomeOf(way.shape);
        PutEditorText(window, way.text);
        // As after an open: the document named, its file known as it is.
        NameDocument(scene.document.c_str(), scene.name.c_str());
        DocumentModified = 1;
        RememberDocumentFileAt(scene.name.c_str(), scene.old.data(), static_cast<DWORD>(scene.old.size()));
        std::string old = scene.old;
        if (way.changed) {
            WriteBytes(scene.file, OtherBytes);
            old = OtherBytes;
        }
        const unsigned long long identity = outcome == Outcome::Created ? 0 : FileIdentity(scene.document);
        const std::map<std::wstring, std::string> tree = TreeContents(scene.root);
        const size_t handles = NextHandleValue(), seenBefore = robot.Seen().size();
        Sweep.calls = 0;
        Sweep.textLength = static_cast<DWORD>(way.text.size());
        Sweep.textWritten = Sweep.failedAfterText = false;
        Sweep.armed = true;

        const int saved = FileSave(window);

        Sweep.armed = false;
        EXPECT_EQ(NextHandleValue(), handles) << "no handle kept";
        EXPECT_EQ(DocumentModified, saved ? 0 : 1);
        EXPECT_TRUE(DocumentName() == scene.name) << "the document keeps its name";
        const bool exists = GetFileAttributesW(scene.file.c_str()) != INVALID_FILE_ATTRIBUTES;
        const std::string bytes = exists ? ReadBytes(scene.file) : "";
        const bool isNew = exists && bytes == way.text;
        const bool isOld = old.empty() ? !exists : exists && bytes == old;
        bool told = false, asked = false;
        for (size_t i = seenBefore; i < robot.Seen().size(); ++i) {
            told = told || IsFailure(robot.Seen()[i]);
            asked = asked || IsChangeQuestion(robot.Seen()[i]);
        }
        // Written in place, a failing write of the new text itself (or
        // the end or flush after it) cannot be undone: it must be told.
        const bool inPlaceWriteFailed = outcome == Outcome::InPlace && Sweep.failed.write && Sweep.failedAfterText;
        if (way.changed) {
            EXPECT_EQ(saved, 0) << "another program's change is not overwritten unasked";
            EXPECT_TRUE(asked || told) << "the user is asked, or told of a failure";
            EXPECT_TRUE(isOld) << "No keeps the other program's bytes: \"" << bytes << "\"";
        } else if (inPlaceWriteFailed) {
            EXPECT_EQ(saved, 0) << "a write that failed is told";
            EXPECT_TRUE(told);
        } else {
            EXPECT_EQ(saved == 1, isNew) << "a success exactly when the name holds the new text";
            EXPECT_TRUE(isNew || isOld) << "neither the old bytes nor the new: \"" << bytes << "\"";
            EXPECT_EQ(told, !isNew) << "a failure told exactly when the name does not hold the new text";
            EXPECT_FALSE(asked) << "no change of another program to ask about";
            EXPECT_EQ(robot.Seen().size() - seenBefore, isNew ? 0u : 1u) << "one message for a failure, none else";
        }
        if (isNew && outcome != Outcome::Created) {
            EXPECT_EQ(FileIdentity(scene.document) != identity, outcome == Outcome::Replaced)
                << (outcome == Outcome::Replaced ? "a replace stays a replace" : "written where it is");
        }
        // Nothing else in the folder, or in the folder beside it, changed;
        // nothing is left that was not there.
        for (const auto& [name, content] : TreeContents(scene.root)) {
            if (name == scene.file || scene.showsTheFile.count(name))
                continue;
            EXPECT_TRUE(tree.count(name)) << "left: " << Narrowed(name);
            if (tree.count(name)) {
                EXPECT_EQ(content, tree.at(name)) << Narrowed(name);
            }
        }
        for (const auto& [name, content] : tree) {
            if (name != scene.file && !scene.showsTheFile.count(name) && !scene.mayGo.count(name)) {
                EXPECT_NE(GetFileAttributesW(name.c_str()), INVALID_FILE_ATTRIBUTES) << "gone: " << Narrowed(name);
            }
        }
        for (const std::wstring& name : scene.showsTheFile) {
            EXPECT_EQ(ReadBytes(name), bytes) << "still the same file: " << Narrowed(name);
        }
    }

    static std::string Narrowed(const std::wstring& name)
    {
        char narrow[2 * MAX_PATH] = "";
        WideCharToMultiByte(CP_ACP, 0, name.c_str(), -1, narrow, sizeof narrow, nullptr, nullptr);
        return narrow;
    }

    FileCalls real;
};

TEST_P(EveryCallTest, NoFailingCallOfASaveLosesOrMixesAText)
{
    const Way& way = GetParam();
    if (way.shape == Shape::Link)
        SKIP_WHERE_THE_DISK_LACKS(DiskFeature::SymbolicLinks);
    if (way.shape == Shape::SecondName)
        SKIP_WHERE_THE_DISK_LACKS(DiskFeature::HardLinks);
    // A link is made by a Linux program, which costs the test process
    // handles of its own: its folder is made once, and put back after each
    // save; every other way's, anew for each.
    std::unique_ptr<TempFolder> linkFolder;
    Scene linkScene;
    std::map<std::wstring, std::string> linkTree;
    if (way.shape == Shape::Link) {
        linkFolder = std::make_unique<TempFolder>();
        linkScene = Prepare(*linkFolder, way.shape);
        linkTree = TreeContents(linkScene.root);
    }
    auto saveOnce = [&](const std::string& trace) {
        if (linkFolder) {
            SaveOnce(way, linkScene, trace);
            for (const auto& entry : TreeContents(linkScene.root)) {
                if (!linkTree.count(entry.first))
                    DeleteFileW(entry.first.c_str());
            }
            WriteBytes(linkFolder->Path("notes.txt"), OldBytes);
            return;
        }
        TempFolder place;
        SaveOnce(way, Prepare(place, way.shape), trace);
    };
    const std::vector<Call> calls = CountCalls(saveOnce);
    ASSERT_GT(calls.size(), 3u);
    std::printf("%s: %zu calls\n", way.name, calls.size());
    const size_t heap = HeapBytesInUse(), handles = HandleCount();
    int saves = FailEachCallInTurn(calls, saveOnce);
    saves += FailPairsOfCalls(calls, saveOnce);
    robot.ForgetSeen();
    EXPECT_EQ(HandleCount(), handles);
    // Each message box costs Wine a few bytes of its own (see the
    // failure-leak test), each Yes/No question about 1 KB (measured: 53 KB
    // over 53 questions); the saves' buffers are returned.
    const size_t perSave = way.changed ? 1536 : 64;
    EXPECT_LE(HeapBytesInUse(), heap + perSave * static_cast<size_t>(saves) + 4096);
    std::printf("%s: %d failing saves, handles %zu -> %zu, heap %zu -> %zu\n", way.name, saves, handles,
                HandleCount(), heap, HeapBytesInUse());
}

const Way Ways[] = {
    {"replaced", Shape::Plain, ShorterText},
    {"replaced, with a leftover beside it", Shape::Leftovers, LongerText},
    {"replaced, through the shorter side name of a long path", Shape::LongPath, ShorterText},
    {"through a link, to the file it leads to", Shape::Link, ShorterText},
    {"through a short name, to the file's long one", Shape::ShortName, ShorterText},
    {"written in place, a shorter text", Shape::SecondName, ShorterText},
    {"written in place, a longer text", Shape::SecondName, LongerText},
    {"written in place, the folder taking no new file", Shape::ClosedFolder, ShorterText},
    {"written in place, no access list to be given", Shape::NoAccessList, LongerText},
    {"a new file", Shape::Missing, ShorterText},
    {"a new file, in a folder reached by its short name", Shape::ShortFolder, ShorterText},
    {"a new file, under the long name the short one no longer leads to", Shape::ShortNameGone, ShorterText},
    {"replaced, the file changed by another program", Shape::Plain, ShorterText, true},
    {"written in place, the file changed by another program", Shape::SecondName, LongerText, true},
    {"through a short name, the file changed by another program", Shape::ShortName, ShorterText, true},
};

// A way's name as a test's: its letters and digits.
template <typename W>
std::string WayName(const ::testing::TestParamInfo<W>& way)
{
    std::string name;
    for (const char* c = way.param.name; *c; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(EachWay, EveryCallTest, ::testing::ValuesIn(Ways), WayName<Way>);

// The same for a load, through Open: the editor's text and the document's
// path are as before, or the file's, and the user was told where they are
// as before.
enum class LoadShape { Plain, Link, Nul, ShortName };

struct LoadWay {
    const char* name;
    LoadShape shape;
};

class EveryCallLoadTest : public DocumentTest, public ::testing::WithParamInterface<LoadWay> {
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

    FileCalls real;
};

TEST_P(EveryCallLoadTest, NoFailingCallOfALoadLosesTheTextOrMixesItWithTheFiles)
{
    const LoadWay& way = GetParam();
    if (way.shape == LoadShape::Link)
        SKIP_WHERE_THE_DISK_LACKS(DiskFeature::SymbolicLinks);
    TempFolder place;
    const std::string mine = place.Path("mine.txt");
    const std::string bytes = way.shape == LoadShape::Nul ? std::string("the file's text\0and more", 24)
                                                          : "the file's text\r\nin two lines";
    std::wstring file = Widened(place.Path("file.txt"));
    std::string chosen = place.Path("file.txt"), path = chosen;
    switch (way.shape) {
    case LoadShape::Plain:
    case LoadShape::Nul:
        WriteBytes(chosen, bytes);
        break;
    case LoadShape::Link:
        WriteBytes(chosen, bytes);
        MakeLinuxSymlink(place.Path(""), "file.txt", "link.txt");
        chosen = path = place.Path("link.txt");
        break;
    case LoadShape::ShortName:
        file = Widened(place.Path("")) + Lodz + L".txt";
        WriteBytes(file, bytes);
        path = ShortPathOf(file);
        break;
    }
    WriteBytes(mine, "my text");
    lstrcpyA(DocumentPath, mine.c_str());
    RefreshTitle(window);
    PutEditorText(window, "my text");
    const std::wstring caption = (way.shape == LoadShape::ShortName ? file : Widened(path)) + L" - Scrivet";
    const std::string text = bytes.substr(0, bytes.find('\0'));
    auto loadOnce = [&](const std::string& trace) {
        SCOPED_TRACE(trace);
        const size_t handles = NextHandleValue();
        Sweep.calls = 0;
        if (way.shape == LoadShape::ShortName)
            robot.ChooseFile(file);
        else
            robot.ChooseFile(chosen);
        Sweep.armed = true;

        FileOpen(window);

        Sweep.armed = false;
        robot.ExpectScriptDone();
        EXPECT_EQ(NextHandleValue(), handles) << "no handle kept";
        const std::string shown = EditorText(window);
        const bool asBefore = shown == "my text" && DocumentPath == mine && DocumentModified == 0
            && UnicodeCaption(window) == Widened(mine) + L" - Scrivet";
        const bool loaded = shown == text && DocumentPath == path && DocumentModified == 0
            && UnicodeCaption(window) == caption;
        EXPECT_TRUE(asBefore || loaded) << "text \"" << shown << "\", path " << DocumentPath << ", modified "
                                        << DocumentModified;
        EXPECT_EQ(ReadBytes(file), bytes) << "the file untouched";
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
    DocumentModified = 0;
    const std::vector<Call> calls = CountCalls(loadOnce);
    ASSERT_GT(calls.size(), 3u);
    const size_t heap = HeapBytesInUse(), handles = HandleCount();
    int loads = FailEachCallInTurn(calls, loadOnce);
    loads += FailPairsOfCalls(calls, loadOnce);
    robot.ForgetSeen();
    // Each confirmed file dialog keeps a handle of Wine's own (see the
    // soak test): one for each load.
    EXPECT_LE(HandleCount(), handles + loads);
    EXPECT_LE(HeapBytesInUse(), heap + 256 * static_cast<size_t>(loads) + 4096);
    std::printf("%zu calls, %d failing loads, handles %zu -> %zu, heap %zu -> %zu\n", calls.size(), loads, handles,
                HandleCount(), heap, HeapBytesInUse());
}

const LoadWay LoadWays[] = {
    {"a plain file", LoadShape::Plain},
    {"through a link", LoadShape::Link},
    {"a file with a NUL byte", LoadShape::Nul},
    {"through a short name", LoadShape::ShortName},
};

INSTANTIATE_TEST_SUITE_P(EachWay, EveryCallLoadTest, ::testing::ValuesIn(LoadWays), WayName<LoadWay>);

} // namespace

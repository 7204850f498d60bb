// The last steps of a save as real machines disturb them: writes that take
// a little at a time or fail part way, renames that another program holds
// up, scanners that open each new file. Where the platform here cannot make
// a fault happen, a stand-in takes the place of one file call.
#include "document_fixture.h"
#include "file_calls.h"
#include "stand_ins.h"

#include <sddl.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

const std::string OldBytes = "the old file's bytes\r\n";

// Stand-ins for the file calls, and what they are told.
DWORD MostPerWrite;
DWORD BytesBeforeFailure;
DWORD RenameFailures;
DWORD RenameError;
DWORD RenamesTried;

BOOL WINAPI WriteALittle(HANDLE file, LPCVOID bytes, DWORD length, LPDWORD written, LPOVERLAPPED overlapped)
{
    return WriteFile(file, bytes, length < MostPerWrite ? length : MostPerWrite, written, overlapped);
}

BOOL WINAPI WriteUntilFull(HANDLE file, LPCVOID bytes, DWORD length, LPDWORD written, LPOVERLAPPED overlapped)
{
    if (length <= BytesBeforeFailure) {
        BytesBeforeFailure -= length;
        return WriteFile(file, bytes, length, written, overlapped);
    }
    DWORD part = BytesBeforeFailure;
    BytesBeforeFailure = 0;
    if (part)
        WriteFile(file, bytes, part, written, overlapped);
    *written = 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

std::wstring RenamedTo;
bool RenameReplaces;

BOOL WINAPI RenameHeldUp(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information, DWORD size)
{
    if (!IsRename(kind))
        return SetFileInformationByHandle(file, kind, information, size);
    ++RenamesTried;
    RenamedTo = RenameTarget(information);
    RenameReplaces = static_cast<FILE_RENAME_INFO*>(information)->ReplaceIfExists != FALSE;
    if (RenameFailures > 0) {
        --RenameFailures;
        SetLastError(RenameError);
        return FALSE;
    }
    return SetFileInformationByHandle(file, kind, information, size);
}

// A user who may not remove the file cannot open it for its removal.
HANDLE WINAPI RefusingRemoval(LPCSTR name, DWORD access, DWORD sharing, LPSECURITY_ATTRIBUTES security,
                              DWORD disposition, DWORD flags, HANDLE model)
{
    if (access == DELETE && disposition == OPEN_EXISTING) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileA(name, access, sharing, security, disposition, flags, model);
}

// The access list the old file is said to carry, and what the new file
// was given.
const char* CarriedAccess;
bool GivenGuestsRead;
bool GivenProtected;

// Whether the handle holds the file of that name.
bool Names(HANDLE file, const wchar_t* name)
{
    alignas(FILE_NAME_INFO) char buffer[sizeof(FILE_NAME_INFO) + 2 * MAX_PATH * sizeof(wchar_t)] = {};
    auto* info = reinterpret_cast<FILE_NAME_INFO*>(buffer);
    if (!GetFileInformationByHandleEx(file, FileNameInfo, buffer, sizeof buffer - sizeof(wchar_t)))
        return false;
    std::wstring full(info->FileName, info->FileNameLength / sizeof(wchar_t));
    return full.size() >= wcslen(name) && full.compare(full.size() - wcslen(name), wcslen(name), name) == 0;
}

// The old file's list is the one carried; the new file has its own.
BOOL WINAPI AccessOfTheOldFile(HANDLE file, SECURITY_INFORMATION what, PSECURITY_DESCRIPTOR into, DWORD room,
                               LPDWORD needed)
{
    if (!Names(file, L"\\target.txt"))
        return GetKernelObjectSecurity(file, what, into, room, needed);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ULONG size = 0;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(CarriedAccess, SDDL_REVISION_1, &descriptor, &size))
        return FALSE;
    *needed = size;
    const bool fits = size <= room;
    if (fits)
        std::memcpy(into, descriptor, size);
    LocalFree(descriptor);
    if (!fits)
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return fits;
}

DWORD WINAPI AccessOfTheNewFile(HANDLE, SE_OBJECT_TYPE, SECURITY_INFORMATION what, PSID, PSID, PACL access, PACL)
{
    GivenProtected = (what & PROTECTED_DACL_SECURITY_INFORMATION) != 0;
    GivenGuestsRead = false;
    for (DWORD i = 0; access && i < access->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        PSID guests = nullptr;
        ConvertStringSidToSidA("BG", &guests);
        if (GetAce(access, i, reinterpret_cast<void**>(&ace)) && ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE
            && EqualSid(&ace->SidStart, guests))
            GivenGuestsRead = true;
        LocalFree(guests);
    }
    return ERROR_SUCCESS;
}

// What a save meets at its path: no file, a plain file (replaced), a file
// with a second name (written in place).
enum class Target { New, Plain, HardLinked };

struct TargetCase {
    const char* name;
    Target target;
};

const TargetCase Targets[] = {
    {"a new file", Target::New},
    {"a plain file, replaced", Target::Plain},
    {"a file with a second name, written in place", Target::HardLinked},
};

class ReplaceStepTest : public FileCallsTest {
protected:
    // Makes the target in the folder and gives the document the text and
    // the target's path; answers the names the folder then holds.
    std::vector<std::string> SaveOver(const TempFolder& place, Target target, const std::string& text)
    {
        const std::string path = place.Path("target.txt");
        PutEditorText(window, text);
        lstrcpyA(DocumentPath, path.c_str());
        if (target == Target::New)
            return {"target.txt"};
        WriteBytes(path, OldBytes);
        if (target == Target::Plain)
            return {"target.txt"};
        EXPECT_TRUE(CreateHardLinkA(place.Path("second.txt").c_str(), path.c_str(), nullptr));
        return {"second.txt", "target.txt"};
    }
};

// A disk with room may still take fewer bytes a call than asked.
TEST_F(ReplaceStepTest, WritesThatTakeALittleAtATimeStoreTheWholeText)
{
    const std::string text(100 * 1024 + 7, 't');
    MostPerWrite = 4096;
    for (const TargetCase& c : Targets) {
        if (c.target == Target::HardLinked && CaseSkippedOnThisDisk(DiskFeature::HardLinks, c.name))
            continue;
        SCOPED_TRACE(c.name);
        TempFolder place;
        const std::vector<std::string> names = SaveOver(place, c.target, text);
        FileSystem.WriteFile = WriteALittle;

        EXPECT_EQ(StoreDocument(window, EDITOR_ID), 1);

        FileSystem = real;
        EXPECT_TRUE(ReadBytes(place.Path("target.txt")) == text);
        EXPECT_EQ(place.Names(), names);
    }
}

// A write that fails part way, while ending the file and flushing it stay
// real (they succeed on a disk that has room again): the save fails and
// the old file stays whole.
TEST_F(ReplaceStepTest, AWriteThatFailsPartWayKeepsTheOldFileWhole)
{
    const std::string text(100 * 1024, 'n');
    for (const TargetCase& c : Targets) {
        if (c.target == Target::HardLinked && CaseSkippedOnThisDisk(DiskFeature::HardLinks, c.name))
            continue;
        SCOPED_TRACE(c.name);
        TempFolder place;
        const std::vector<std::string> names = SaveOver(place, c.target, text);
        BytesBeforeFailure = 10000;
        FileSystem.WriteFile = WriteUntilFull;
        robot.Press(IDOK);

        EXPECT_EQ(StoreDocument(window, EDITOR_ID), 0);

        FileSystem = real;
        EXPECT_EQ(robot.Last().text, "Error writing file");
        if (c.target == Target::New) {
            EXPECT_TRUE(place.Names().empty()) << "nothing left of a new file";
        } else {
            EXPECT_EQ(ReadBytes(place.Path("target.txt")), OldBytes);
            EXPECT_EQ(place.Names(), names) << "no side file";
        }
        robot.ExpectScriptDone();
    }
}

// The rename that gives the new file the old one's name, held up by
// another program or refused: a hold of a moment costs no save; a longer
// one keeps the old file, says so, and leaves nothing beside it; a user
// who may write the file but not replace it has it written in place.
TEST_F(ReplaceStepTest, ARenameHeldUpOrRefusedKeepsTheOldFileOrSavesInPlace)
{
    struct Case {
        const char* name;
        DWORD error;
        DWORD failures;
        const char* message;  // null: saved
        bool mayNotRemove = false;  // the user may write the file, not remove it
    };
    const Case cases[] = {
        {"held for a few tries", ERROR_SHARING_VIOLATION, 5, nullptr},
        {"locked for a few tries", ERROR_LOCK_VIOLATION, 3, nullptr},
        {"held for good", ERROR_SHARING_VIOLATION, MAXDWORD, "Unable to open file"},
        {"locked for good", ERROR_LOCK_VIOLATION, MAXDWORD, "Unable to open file"},
        {"refused for want of rights", ERROR_ACCESS_DENIED, MAXDWORD, nullptr, true},
        // Windows answers "access denied" for a rename over a file another
        // program has open, or maps; Wine answers "mapped".
        {"refused while another program holds it", ERROR_ACCESS_DENIED, MAXDWORD, "Unable to open file"},
        {"refused while another program maps it", ERROR_USER_MAPPED_FILE, MAXDWORD, "Unable to open file"},
        {"failed otherwise", ERROR_DISK_FULL, MAXDWORD, "Error writing file"},
    };
    const std::string text = "the new text";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder place;
        const std::string path = place.Path("target.txt");
        SaveOver(place, Target::Plain, text);
        RenameError = c.error;
        RenameFailures = c.failures;
        RenamesTried = 0;
        RenameReplaces = false;
        FileSystem.SetFileInformationByHandle = RenameHeldUp;
        if (c.mayNotRemove)
            FileSystem.CreateFileA = RefusingRemoval;
        if (c.message)
            robot.Press(IDOK);

        EXPECT_EQ(StoreDocument(window, EDITOR_ID), c.message ? 0 : 1);

        FileSystem = real;
        if (c.message) {
            EXPECT_EQ(robot.Last().text, c.message);
        }
        robot.ExpectScriptDone();
        EXPECT_EQ(ReadBytes(path), c.message ? OldBytes : text) << "no write in place after a hold";
        EXPECT_EQ(place.Names(), std::vector<std::string>{"target.txt"}) << "nothing beside the file";
        if (c.error != ERROR_DISK_FULL) {
            EXPECT_GT(RenamesTried, 1u) << "tried again";
        }
        EXPECT_TRUE(RenameReplaces) << "the rename replaces the old file";
    }
}

// The new file is flushed again once it has the document's name, so that
// the name lasts a power cut: a flush refused for a moment is asked again;
// one the disk keeps refusing leaves the text under the name unconfirmed:
// told, and the text stays unsaved, while the file counts as the program's
// own (the next save asks about no other program's change).
bool Renamed;
DWORD FlushesRefused;

BOOL WINAPI NotingRenames(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information, DWORD size)
{
    BOOL done = SetFileInformationByHandle(file, kind, information, size);
    Renamed = Renamed || (done && IsRename(kind));
    return done;
}

BOOL WINAPI FlushRefusedAfterTheRename(HANDLE file)
{
    if (Renamed && FlushesRefused > 0) {
        --FlushesRefused;
        SetLastError(ERROR_NETNAME_DELETED);
        return FALSE;
    }
    return FlushFileBuffers(file);
}

TEST_F(ReplaceStepTest, AFlushAfterTheRenameThatTheDiskRefusesIsToldAndTheTextStaysUnsaved)
{
    struct Case {
        const char* name;
        Target target;
        DWORD refused;
        bool told;
    };
    const Case cases[] = {
        {"over a file, refused for a moment", Target::Plain, 1, false},
        {"over a file, refused for good", Target::Plain, MAXDWORD, true},
        {"a new file, refused for good", Target::New, MAXDWORD, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder place;
        const std::string path = place.Path("target.txt");
        SaveOver(place, c.target, "the new text");
        DocumentModified = 1;
        Renamed = false;
        FlushesRefused = c.refused;
        FileSystem.SetFileInformationByHandle = NotingRenames;
        FileSystem.FlushFileBuffers = FlushRefusedAfterTheRename;
        robot.ForgetSeen();
        if (c.told)
            robot.Press(IDOK);

        EXPECT_EQ(FileSave(window), c.told ? 0 : 1);

        FileSystem = real;
        robot.ExpectScriptDone();
        EXPECT_EQ(robot.Seen().size(), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_EQ(robot.Last().text, "Error writing file");
        }
        EXPECT_TRUE(Renamed);
        EXPECT_EQ(DocumentModified, c.told ? 1 : 0);
        EXPECT_EQ(ReadBytes(path), "the new text");
        EXPECT_EQ(place.Names(), std::vector<std::string>{"target.txt"});

        robot.ForgetSeen();
        PutEditorText(window, "the next text");
        EXPECT_EQ(FileSave(window), 1);
        EXPECT_TRUE(robot.Seen().empty()) << "the file under the name is the program's own";
        EXPECT_EQ(ReadBytes(path), "the next text");
    }
}

// Who may read or change the file stays as it was: a file shared with one
// more user keeps that user, and one that refuses what its folder passes on
// keeps refusing it.
TEST_F(ReplaceStepTest, TheNewFileGetsTheOldOnesAccessList)
{
    struct Case {
        const char* name;
        const char* access;
        bool protectedList;
    };
    // A list of many entries takes more room than most.
    std::string many = "D:(A;;GR;;;BG)";
    for (int user = 1000; user < 1040; ++user)
        many += "(A;;FA;;;S-1-5-21-1-2-3-" + std::to_string(user) + ")";
    const Case cases[] = {
        {"shared with Guests besides", "D:(A;;GR;;;BG)(A;;FA;;;WD)", false},
        {"refusing what the folder passes on", "D:P(A;;GR;;;BG)(A;;FA;;;WD)", true},
        {"of many entries", many.c_str(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder place;
        SaveOver(place, Target::Plain, "the new text");
        CarriedAccess = c.access;
        GivenGuestsRead = GivenProtected = false;
        FileSystem.GetKernelObjectSecurity = AccessOfTheOldFile;
        FileSystem.SetSecurityInfo = AccessOfTheNewFile;

        EXPECT_EQ(StoreDocument(window, EDITOR_ID), 1);

        FileSystem = real;
        EXPECT_TRUE(GivenGuestsRead);
        EXPECT_EQ(GivenProtected, c.protectedList);
        EXPECT_EQ(ReadBytes(place.Path("target.txt")), "the new text");
    }
}

// A short (8.3) name is another spelling of a long-named file: the new file
// takes the long name, also where the file's final path cannot be learned.
// (Under Wine a rename to the short name reaches the long-named file too;
// on Windows the file would take the short one.)
DWORD WINAPI NoFinalPath(HANDLE, LPWSTR, DWORD, DWORD)
{
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
}

TEST_F(ReplaceStepTest, TheNewFileTakesTheLongNameOfAFileSavedThroughItsShortName)
{
    for (bool finalPathKnown : {true, false}) {
        SCOPED_TRACE(finalPathKnown ? "the final path known" : "no final path to be had");
        TempFolder place;
        const std::string longName = place.Path("a long file name.txt");
        WriteBytes(longName, OldBytes);
        char shortName[MAX_PATH] = "";
        ASSERT_NE(GetShortPathNameA(longName.c_str(), shortName, MAX_PATH), 0u);
        ASSERT_NE(longName, shortName);
        PutEditorText(window, "the new text");
        lstrcpyA(DocumentPath, shortName);
        RenameFailures = 0;
        RenamedTo.clear();
        FileSystem.SetFileInformationByHandle = RenameHeldUp;
        if (!finalPathKnown)
            FileSystem.GetFinalPathNameByHandleW = NoFinalPath;

        EXPECT_EQ(StoreDocument(window, EDITOR_ID), 1);

        FileSystem = real;
        EXPECT_EQ(RenamedTo, Widened(longName));
        EXPECT_EQ(place.Names(), std::vector<std::string>{"a long file name.txt"});
    }
}

// A file system whose file ids mean nothing: every file's index 0 ("not
// supported"), all ones ("cannot be established"), or the same for every
// file (as ReFS's 64-bit ones may be). A rename it refused is no success:
// the failure is told, the old file whole, nothing left beside it, and the
// text still unsaved.
enum class Ids { Zero, AllOnes, SameForEvery };
Ids IdsAnswered;
QueryFileCall RealQuery;

void Blur(BYTE* id, size_t size)
{
    std::memset(id, IdsAnswered == Ids::AllOnes ? 0xFF : 0, size);
    if (IdsAnswered == Ids::SameForEvery)
        id[0] = 42;
}

LONG WINAPI IndexesThatMeanNothing(HANDLE file, void* status, void* information, ULONG length, int kind)
{
    LONG result = RealQuery(file, status, information, length, kind);
    const int internalInformation = 6;
    if (result == 0 && kind == internalInformation)
        Blur(static_cast<BYTE*>(information), sizeof(LARGE_INTEGER));
    return result;
}

BOOL WINAPI IdsThatMeanNothing(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information, DWORD size)
{
    BOOL answered = GetFileInformationByHandleEx(file, kind, information, size);
    if (answered && kind == FileIdInfo)
        Blur(static_cast<FILE_ID_INFO*>(information)->FileId.Identifier, sizeof(FILE_ID_128));
    return answered;
}

TEST_F(ReplaceStepTest, ARefusedRenameOnAVolumeWhoseIdsMeanNothingIsAFailure)
{
    struct Case {
        const char* name;
        Ids ids;
    };
    const Case cases[] = {
        {"every id 0", Ids::Zero},
        {"every id all ones", Ids::AllOnes},
        {"the same id for every file", Ids::SameForEvery},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder place;
        SaveOver(place, Target::Plain, "the new text");
        DocumentModified = 1;
        IdsAnswered = c.ids;
        RealQuery = real.QueryFile;
        RenameError = ERROR_UNEXP_NET_ERR;
        RenameFailures = MAXDWORD;
        FileSystem.SetFileInformationByHandle = RenameHeldUp;
        FileSystem.QueryFile = IndexesThatMeanNothing;
        FileSystem.GetFileInformationByHandleEx = IdsThatMeanNothing;
        robot.Press(IDOK);

        EXPECT_EQ(FileSave(window), 0);

        FileSystem = real;
        robot.ExpectScriptDone();
        EXPECT_EQ(robot.Last().text, "Error writing file");
        EXPECT_EQ(ReadBytes(place.Path("target.txt")), OldBytes);
        EXPECT_EQ(place.Names(), std::vector<std::string>{"target.txt"});
        EXPECT_EQ(DocumentModified, 1);
    }
}

// Written in place, the old file is made ready for the new text's length
// first (see MakeRoom); where putting it back from that fails for a moment
// (a network that drops), it is put back before the failure is told. Where
// it cannot be put back at all, what the save changed stays, and is told:
// the old file without its last byte, or with a part of the new text after
// its end.
DWORD WriteBacksRefused;
DWORD CutsRefused;

BOOL WINAPI RefusingWriteBacks(HANDLE file, LPCVOID bytes, DWORD length, LPDWORD written, LPOVERLAPPED overlapped)
{
    if (length == 1 && WriteBacksRefused > 0) {
        --WriteBacksRefused;
        *written = 0;
        SetLastError(ERROR_NETNAME_DELETED);
        return FALSE;
    }
    return WriteFile(file, bytes, length, written, overlapped);
}

BOOL WINAPI RefusingCuts(HANDLE file)
{
    if (CutsRefused > 0) {
        --CutsRefused;
        SetLastError(ERROR_NETNAME_DELETED);
        return FALSE;
    }
    return SetEndOfFile(file);
}

TEST_F(ReplaceStepTest, AFileWrittenInPlaceIsPutBackAsItWasBeforeAFailureIsTold)
{
    // Written in place where the file has a second name.
    SKIP_WHERE_THE_DISK_LACKS(DiskFeature::HardLinks);
    struct Case {
        const char* name;
        bool shorter;
        DWORD refusals;
        std::string left;  // what the file holds afterwards
    };
    const std::string text(100 * 1024, 'n');
    const Case cases[] = {
        {"a shorter text, the probe's byte not written back at once", true, 3, OldBytes},
        {"a shorter text, the probe's byte never written back", true, MAXDWORD, OldBytes.substr(0, OldBytes.size() - 1)},
        {"a longer text that does not fit, its part not cut off at once", false, 3, OldBytes},
        {"a longer text that does not fit, its part never cut off", false, MAXDWORD, OldBytes + text.substr(22, 10000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder place;
        SaveOver(place, Target::HardLinked, c.shorter ? "new" : text);
        if (c.shorter) {
            WriteBacksRefused = c.refusals;
            FileSystem.WriteFile = RefusingWriteBacks;
        } else {
            BytesBeforeFailure = 10000;
            CutsRefused = c.refusals;
            FileSystem.WriteFile = WriteUntilFull;
            FileSystem.SetEndOfFile = RefusingCuts;
        }
        robot.Press(IDOK);

        EXPECT_EQ(StoreDocument(window, EDITOR_ID), 0);

        FileSystem = real;
        robot.ExpectScriptDone();
        EXPECT_EQ(robot.Last().text, "Error writing file");
        EXPECT_TRUE(ReadBytes(place.Path("target.txt")) == c.left) << ReadBytes(place.Path("target.txt")).size();
        EXPECT_EQ(place.Names(), (std::vector<std::string>{"second.txt", "target.txt"}));
    }
}

// "Access denied" on a side file's name: on Windows a name whose file waits
// for its deletion (another program still has it open) is refused so, and
// a share that does not let the file's access list be set refuses a file
// opened to set it. Neither costs the safe save; only a folder that refuses
// every new name has the file written in place. Where the new file's own
// list differs from the old one's and cannot be set, the file is written
// in place, as one whose list cannot be carried is.
bool FirstNamePending, AccessListRefused, EveryNameRefused;
bool AccessListGiven;

bool IsFirstSideName(LPCSTR name)
{
    const std::string text = name;
    const std::string first = ".~scrivet-save-1.tmp";
    return text.size() > first.size() && text.compare(text.size() - first.size(), first.size(), first) == 0;
}

HANDLE WINAPI RefusingSideNames(LPCSTR name, DWORD access, DWORD sharing, LPSECURITY_ATTRIBUTES security,
                                DWORD disposition, DWORD flags, HANDLE model)
{
    if (disposition == CREATE_NEW
        && (EveryNameRefused || (FirstNamePending && IsFirstSideName(name)) || (AccessListRefused && (access & WRITE_DAC)))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileA(name, access, sharing, security, disposition, flags, model);
}

DWORD WINAPI AttributesOfAPendingName(LPCSTR name)
{
    if (FirstNamePending && IsFirstSideName(name)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_FILE_ATTRIBUTES;
    }
    return GetFileAttributesA(name);
}

DWORD WINAPI NotingGivenAccess(HANDLE, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID, PSID, PACL, PACL)
{
    AccessListGiven = true;
    return ERROR_ACCESS_DENIED;
}

TEST_F(ReplaceStepTest, AccessDeniedOnASideNameIsToldApartFromAFolderThatTakesNoNewFile)
{
    struct Case {
        const char* name;
        bool firstPending, listRefused, everyName;
        const char* oldList;  // another list than the new file's own, or null
        bool replaced;
    };
    const Case cases[] = {
        {"the first name waits for its deletion", true, false, false, nullptr, true},
        {"the access list may not be set, and needs not be", false, true, false, nullptr, true},
        {"the access list may not be set, and differs", false, true, false, "D:(A;;GR;;;BG)(A;;FA;;;WD)", false},
        {"every new name refused", false, false, true, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder place;
        SaveOver(place, Target::Plain, "the new text");
        const unsigned long long before = FileIdentity(place.Path("target.txt"));
        FirstNamePending = c.firstPending;
        AccessListRefused = c.listRefused;
        EveryNameRefused = c.everyName;
        AccessListGiven = false;
        FileSystem.CreateFileA = RefusingSideNames;
        FileSystem.GetFileAttributesA = AttributesOfAPendingName;
        FileSystem.SetSecurityInfo = NotingGivenAccess;
        if (c.oldList) {
            CarriedAccess = c.oldList;
            FileSystem.GetKernelObjectSecurity = AccessOfTheOldFile;
        }

        EXPECT_EQ(StoreDocument(window, EDITOR_ID), 1);

        FileSystem = real;
        EXPECT_EQ(ReadBytes(place.Path("target.txt")), "the new text");
        EXPECT_EQ(FileIdentity(place.Path("target.txt")) != before, c.replaced) << "replaced, not written in place";
        EXPECT_EQ(place.Names(), std::vector<std::string>{"target.txt"});
        EXPECT_FALSE(AccessListGiven) << "no list given to a file opened without the right to set it";
    }
}

// The first look at the file fails for a reason other than its absence (a
// network that drops for a moment): it is asked again, and a file that is
// there is replaced safely, never written over in place; where the look
// keeps failing, the save fails told, the old file whole.
DWORD LooksRefused;

DWORD WINAPI LooksThatFail(LPCSTR name)
{
    if (LooksRefused > 0) {
        --LooksRefused;
        SetLastError(ERROR_NETNAME_DELETED);
        return INVALID_FILE_ATTRIBUTES;
    }
    return GetFileAttributesA(name);
}

TEST_F(ReplaceStepTest, ALookAtTheFileThatFailsNeverWritesItInPlace)
{
    for (DWORD refusals : {static_cast<DWORD>(1), static_cast<DWORD>(MAXDWORD)}) {
        SCOPED_TRACE(refusals == 1 ? "for a moment" : "for good");
        TempFolder place;
        SaveOver(place, Target::Plain, "the new text");
        const unsigned long long before = FileIdentity(place.Path("target.txt"));
        LooksRefused = refusals;
        FileSystem.GetFileAttributesA = LooksThatFail;
        if (refusals != 1)
            robot.Press(IDOK);

        EXPECT_EQ(StoreDocument(window, EDITOR_ID), refusals == 1 ? 1 : 0);

        FileSystem = real;
        robot.ExpectScriptDone();
        if (refusals == 1) {
            EXPECT_EQ(ReadBytes(place.Path("target.txt")), "the new text");
            EXPECT_NE(FileIdentity(place.Path("target.txt")), before) << "replaced, not written in place";
        } else {
            EXPECT_EQ(robot.Last().text, "Unable to open file");
            EXPECT_EQ(ReadBytes(place.Path("target.txt")), OldBytes);
        }
        EXPECT_EQ(place.Names(), std::vector<std::string>{"target.txt"});
    }
}

// A real other program that opens each new file in the folder the moment
// it appears, as scanners and sync clients do.
TEST_F(ReplaceStepTest, AScannerThatOpensEachNewFileCostsNoSaveAndLeavesNothingBehind)
{
    TempFolder place;
    const std::string path = place.Path("notes.txt");
    WriteBytes(path, OldBytes);
    lstrcpyA(DocumentPath, path.c_str());
    {
        // Holds for a moment: every save of a quick series succeeds.
        Scanner scanner(place.Path(""), 400);
        for (int i = 0; i < 3; ++i) {
            const std::string text = "text " + std::to_string(i) + std::string(1 << 20, 'x');
            PutEditorText(window, text);
            EXPECT_EQ(StoreDocument(window, EDITOR_ID), 1) << i;
            EXPECT_TRUE(ReadBytes(path) == text) << i;
            EXPECT_EQ(place.Names(), std::vector<std::string>{"notes.txt"}) << i;
        }
    }
    {
        // Holds longer than a save waits: the file the name holds stays
        // whole, the failure is told, and nothing is left beside it.
        Scanner scanner(place.Path(""), 8000);
        PutEditorText(window, "first");
        EXPECT_EQ(StoreDocument(window, EDITOR_ID), 1);
        PutEditorText(window, "second");
        robot.Press(IDOK);
        EXPECT_EQ(StoreDocument(window, EDITOR_ID), 0);
        EXPECT_EQ(robot.Last().text, "Unable to open file");
        EXPECT_EQ(ReadBytes(path), "first");
        EXPECT_EQ(place.Names(), std::vector<std::string>{"notes.txt"});
    }
    EXPECT_EQ(place.Names(), std::vector<std::string>{"notes.txt"}) << "once the scanner has let go";
}

// A folder that lets the user add files to it and nothing more (a shared
// "drop" folder) refuses an open of it that asks for more; the folder is
// opened for what its flush needs, and flushed, after a new file and
// after a file replaced.
HANDLE FolderOpened = INVALID_HANDLE_VALUE;
bool FolderFlushed;

HANDLE WINAPI DropFolder(LPCWSTR name, DWORD access, DWORD sharing, LPSECURITY_ATTRIBUTES security,
                         DWORD disposition, DWORD flags, HANDLE model)
{
    const DWORD attributes = GetFileAttributesW(name);
    const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    const DWORD more = GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES | FILE_ADD_SUBDIRECTORY
        | FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER;
    if (folder && (access & more)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE opened = CreateFileW(name, access, sharing, security, disposition, flags, model);
    if (folder && (access & FILE_ADD_FILE))
        FolderOpened = opened;
    return opened;
}

BOOL WINAPI NotingFolderFlushes(HANDLE file)
{
    FolderFlushed = FolderFlushed || (file == FolderOpened && file != INVALID_HANDLE_VALUE);
    return FlushFileBuffers(file);
}

TEST_F(ReplaceStepTest, AFolderThatLetsTheUserOnlyAddFilesIsFlushedAllTheSame)
{
    for (const TargetCase& c : {Targets[0], Targets[1]}) {
        SCOPED_TRACE(c.name);
        TempFolder place;
        SaveOver(place, c.target, "the new text");
        FolderOpened = INVALID_HANDLE_VALUE;
        FolderFlushed = false;
        FileSystem.CreateFileW = DropFolder;
        FileSystem.FlushFileBuffers = NotingFolderFlushes;

        EXPECT_EQ(StoreDocument(window, EDITOR_ID), 1);

        FileSystem = real;
        EXPECT_TRUE(FolderFlushed) << "the folder holding the new name flushed";
        EXPECT_EQ(ReadBytes(place.Path("target.txt")), "the new text");
    }
}

// Paths whose side name, the document's path and ".~scrivet-save-1.tmp",
// is one short of the path limit, at it, and one past it: the first takes
// that side name, the others the folder's shorter one; each replaces the
// file, none writes it in place, and nothing is left beside it.
TEST_F(ReplaceStepTest, ASideNameAtThePathLimitStillReplacesTheFile)
{
    const std::string suffix = ".~scrivet-save-1.tmp";
    for (size_t sideLength : {MAX_PATH - 1, MAX_PATH, MAX_PATH + 1}) {
        SCOPED_TRACE(sideLength);
        TempFolder place;
        const size_t pathLength = sideLength - suffix.size();
        const std::string stem = place.Path("");
        const std::string path = stem + std::string(pathLength - stem.size() - 4, 'n') + ".txt";
        ASSERT_EQ(path.size(), pathLength);
        WriteBytes(path, OldBytes);
        const unsigned long long before = FileIdentity(path);
        PutEditorText(window, "the new text");
        lstrcpyA(DocumentPath, path.c_str());

        EXPECT_EQ(StoreDocument(window, EDITOR_ID), 1);

        EXPECT_EQ(ReadBytes(path), "the new text");
        EXPECT_NE(FileIdentity(path), before) << "replaced, not written in place";
        EXPECT_EQ(place.Names().size(), 1u) << "nothing beside the file";
        robot.ExpectScriptDone();
    }
}

// A disk that keeps no attributes (FAT under Wine, whose driver keeps no
// extended attributes) or no access list (FAT everywhere) refuses them
// for good: the save neither waits on the refusal nor gives up replacing
// the file for it, since the old file had none of them there either. Only
// an old file hidden where the new one cannot be hidden is written in
// place, and stays hidden. The clock of the pauses is a stand-in.
DWORD RefusedForGood;

BOOL WINAPI KeepingNoAttributes(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information, DWORD size)
{
    if (kind != FileBasicInfo)
        return SetFileInformationByHandle(file, kind, information, size);
    SetLastError(RefusedForGood);
    return FALSE;
}

BOOL WINAPI KeepingNoAccessList(HANDLE, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR, DWORD, LPDWORD)
{
    SetLastError(RefusedForGood);
    return FALSE;
}

DWORD Paused;

VOID WINAPI CountingPauses(DWORD milliseconds)
{
    Paused += milliseconds;
}

TEST_F(ReplaceStepTest, WhatTheDiskKeepsNoneOfCostsNoTriesAndNoSafeSave)
{
    struct Case {
        const char* name;
        bool noAttributes, noAccessList;
        DWORD error;
        bool hidden;
        bool replaced;
    };
    const Case cases[] = {
        {"no attributes", true, false, ERROR_NOT_SUPPORTED, false, true},
        {"no attributes, other words for it", true, false, ERROR_INVALID_PARAMETER, false, true},
        {"no access list", false, true, ERROR_NOT_SUPPORTED, false, true},
        {"neither", true, true, ERROR_INVALID_FUNCTION, false, true},
        {"no attributes, over a hidden file", true, false, ERROR_NOT_SUPPORTED, true, false},
    };
    for (const Case& c : cases) {
        if (c.hidden && CaseSkippedOnThisDisk(DiskFeature::Attributes, c.name))
            continue;
        SCOPED_TRACE(c.name);
        TempFolder place;
        const std::string path = place.Path("target.txt");
        SaveOver(place, Target::Plain, "the new text");
        if (c.hidden) {
            ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
        }
        const unsigned long long before = FileIdentity(path);
        RefusedForGood = c.error;
        Paused = 0;
        if (c.noAttributes)
            FileSystem.SetFileInformationByHandle = KeepingNoAttributes;
        if (c.noAccessList)
            FileSystem.GetKernelObjectSecurity = KeepingNoAccessList;
        FileSystem.Sleep = CountingPauses;

        EXPECT_EQ(StoreDocument(window, EDITOR_ID), 1);

        FileSystem = real;
        EXPECT_EQ(Paused, 0u) << "no try again";
        EXPECT_EQ(ReadBytes(path), "the new text");
        EXPECT_EQ(FileIdentity(path) != before, c.replaced) << "replaced, not written in place";
        EXPECT_EQ((GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_HIDDEN) != 0, c.hidden);
        EXPECT_EQ(place.Names(), std::vector<std::string>{"target.txt"});
        robot.ExpectScriptDone();
    }
}

// A network that drops for a moment again and again: every rename,
// attribute change, name query and flush after the rename fails several
// times before it passes, and a save's tries go on together for seconds,
// longer over a file than the five after which Windows takes a window
// that has not looked at its messages for hung. Before each pause the window has
// looked at its messages: a message another thread sent it at the pause
// before has been answered. The clock of the pauses is a stand-in, so the
// save takes no real time to wait.
const int FailuresAStep = 8;
int CallsFailed;
HWND Looker;
HANDLE SendNext;
volatile LONG Answered, Stop;
int Pauses, PausesUnlooked;
DWORD Waited, LongestPause;

bool FailsThisTime()
{
    if (CallsFailed < FailuresAStep) {
        ++CallsFailed;
        SetLastError(ERROR_SHARING_VIOLATION);
        return true;
    }
    CallsFailed = 0;
    return false;
}

BOOL WINAPI DroppingFlushesAfterTheRename(HANDLE file)
{
    return Renamed && FailsThisTime() ? FALSE : FlushFileBuffers(file);
}

BOOL WINAPI DroppingRenames(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information, DWORD size)
{
    if (FailsThisTime())
        return FALSE;
    const BOOL done = SetFileInformationByHandle(file, kind, information, size);
    Renamed = Renamed || (done && IsRename(kind));
    return done;
}

DWORD WINAPI DroppingShortNames(LPCWSTR name, LPWSTR shortName, DWORD room)
{
    return FailsThisTime() ? 0 : GetShortPathNameW(name, shortName, room);
}

DWORD WINAPI DroppingFinalPaths(HANDLE file, LPWSTR path, DWORD room, DWORD flags)
{
    return FailsThisTime() ? 0 : GetFinalPathNameByHandleW(file, path, room, flags);
}

LRESULT CALLBACK CountingAnswers(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_APP) {
        InterlockedIncrement(&Answered);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Another program's thread: sends the window a message each time it is
// told to, and waits for the answer.
DWORD WINAPI Sender(void*)
{
    while (WaitForSingleObject(SendNext, INFINITE) == WAIT_OBJECT_0 && !Stop)
        SendMessageA(Looker, WM_APP, 0, 0);
    return 0;
}

// The pause: the message sent at the pause before must have been answered
// by now; another is sent, and this waits until it is there to be
// answered.
VOID WINAPI PauseOnTheClock(DWORD milliseconds)
{
    if (Answered < Pauses)
        ++PausesUnlooked;
    ++Pauses;
    Waited += milliseconds;
    LongestPause = milliseconds > LongestPause ? milliseconds : LongestPause;
    Answered = Pauses - 1;
    SetEvent(SendNext);
    for (int i = 0; i < 5000 && !(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE); ++i)
        Sleep(1);
}

TEST_F(ReplaceStepTest, ANetworkThatDropsAgainAndAgainNeverLeavesTheWindowLookingHung)
{
    for (const TargetCase& c : {Targets[0], Targets[1]}) {
        SCOPED_TRACE(c.name);
        TempFolder place;
        SaveOver(place, c.target, "the new text");
        WNDCLASSA looks = {};
        looks.lpfnWndProc = CountingAnswers;
        looks.hInstance = GetModuleHandleA(nullptr);
        looks.lpszClassName = "ScrivetTestLooker";
        RegisterClassA(&looks);
        Looker = CreateWindowExA(0, "ScrivetTestLooker", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(Looker, nullptr);
        SendNext = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        Stop = 0;
        Answered = 0;
        Pauses = PausesUnlooked = 0;
        Waited = LongestPause = 0;
        CallsFailed = 0;
        HANDLE sender = CreateThread(nullptr, 0, Sender, nullptr, 0, nullptr);
        Renamed = false;
        FileSystem.SetFileInformationByHandle = DroppingRenames;
        FileSystem.FlushFileBuffers = DroppingFlushesAfterTheRename;
        FileSystem.GetShortPathNameW = DroppingShortNames;
        FileSystem.GetFinalPathNameByHandleW = DroppingFinalPaths;
        FileSystem.Sleep = PauseOnTheClock;

        const int stored = StoreDocument(window, EDITOR_ID);

        FileSystem = real;
        Stop = 1;
        SetEvent(SendNext);
        MSG message;
        while (WaitForSingleObject(sender, 10) == WAIT_TIMEOUT)
            PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
        CloseHandle(sender);
        CloseHandle(SendNext);
        DestroyWindow(Looker);
        EXPECT_GT(Waited, c.target == Target::Plain ? 5000u : 3000u) << "seconds of tries";
        EXPECT_LE(LongestPause, 1000u);
        EXPECT_EQ(PausesUnlooked, 0) << "of " << Pauses << " pauses";
        EXPECT_EQ(stored, 1) << "every step passed in the end";
        EXPECT_EQ(ReadBytes(place.Path("target.txt")), "the new text");
        EXPECT_EQ(place.Names(), std::vector<std::string>{"target.txt"});
    }
}

} // namespace

// The resources built into scrivet.exe, read back out of the file and
// compared with what the program's menus, keys, strings, icons and About box
// must be, whatever the resource compiler's defaults.
#include "built_program.h"
#include "resource_ids.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const WORD EnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

class ResourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = LoadLibraryExA(BuiltProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(program, nullptr) << BuiltProgramPath();
    }
    void TearDown() override { FreeLibrary(program); }

    // The bytes of one resource, in US English; empty when there is none.
    std::string Resource(LPCSTR type, int id) const
    {
        HRSRC found = FindResourceExA(program, type, MAKEINTRESOURCEA(id), EnglishUs);
        if (!found)
            return "";
        const char* bytes = static_cast<const char*>(LockResource(LoadResource(program, found)));
        return std::string(bytes, SizeofResource(program, found));
    }

    HMODULE program = nullptr;
};

TEST_F(ResourceTest, EveryResourceIsInUsEnglish)
{
    struct Expected {
        LPCSTR type;
        int id;
    };
    const Expected all[] = {
        {RT_MENU, RES_MAIN_MENU},           {RT_ACCELERATOR, RES_ACCELERATORS},
        {RT_GROUP_ICON, RES_ICON_LARGE},    {RT_GROUP_ICON, RES_ICON_SMALL},
        {RT_DIALOG, RES_ABOUT_DIALOG},
        {RT_STRING, STR_APP_TITLE / 16 + 1}, {RT_STRING, STR_WINDOW_CLASS / 16 + 1},
    };
    for (const Expected& resource : all)
        EXPECT_FALSE(Resource(resource.type, resource.id).empty()) << resource.id;
}

TEST_F(ResourceTest, TheMenuHoldsExactlyTheFileAndHelpItems)
{
    struct Item {
        const char* text;
        UINT id;  // 0 for a separator
    };
    const std::vector<std::vector<Item>> expected = {
        {{"&New", CMD_FILE_NEW}, {"&Open", CMD_FILE_OPEN}, {"&Save", CMD_FILE_SAVE},
         {"Save &As", CMD_FILE_SAVE_AS}, {"", 0}, {"E&xit", CMD_FILE_EXIT}},
        {{"&About ...", CMD_HELP_ABOUT}},
    };
    const char* popups[] = {"&File", "&Help"};

    HMENU menu = LoadMenuA(program, MAKEINTRESOURCEA(RES_MAIN_MENU));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), 2);
    for (int p = 0; p < 2; ++p) {
        char text[64] = "";
        GetMenuStringA(menu, p, text, sizeof text, MF_BYPOSITION);
        EXPECT_STREQ(text, popups[p]);
        HMENU popup = GetSubMenu(menu, p);
        ASSERT_EQ(GetMenuItemCount(popup), static_cast<int>(expected[p].size()));
        for (size_t i = 0; i < expected[p].size(); ++i) {
            const Item& item = expected[p][i];
            UINT state = GetMenuState(popup, static_cast<UINT>(i), MF_BYPOSITION);
            text[0] = '\0';
            GetMenuStringA(popup, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            EXPECT_STREQ(text, item.text);
            EXPECT_EQ((state & MF_SEPARATOR) != 0, item.id == 0) << item.text;
            if (item.id != 0) {
                EXPECT_EQ(GetMenuItemID(popup, static_cast<int>(i)), item.id) << item.text;
                EXPECT_EQ(state & (MF_CHECKED | MF_GRAYED | MF_DISABLED), 0u) << item.text;
            }
        }
    }
    DestroyMenu(menu);
}

TEST_F(ResourceTest, AltQuestionMarkAndAltSlashAreTheOnlyAccelerators)
{
    HACCEL table = LoadAcceleratorsA(program, MAKEINTRESOURCEA(RES_ACCELERATORS));
    ASSERT_NE(table, nullptr);
    ACCEL entries[8];
    ASSERT_EQ(CopyAcceleratorTableA(table, entries, 8), 2);
    const char keys[] = {'?', '/'};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(entries[i].fVirt & ~0x80, FALT) << "a character with Alt, not a virtual key";
        EXPECT_EQ(entries[i].key, keys[i]);
        EXPECT_EQ(entries[i].cmd, CMD_HELP_ABOUT);
    }
}

TEST_F(ResourceTest, TheStringsNameTheProgramAndItsWindowClass)
{
    char text[100] = "";
    EXPECT_EQ(LoadStringA(program, STR_APP_TITLE, text, sizeof text), 7);
    EXPECT_STREQ(text, "Scrivet");
    EXPECT_EQ(LoadStringA(program, STR_WINDOW_CLASS, text, sizeof text), 7);
    EXPECT_STREQ(text, "SCRIVET");
}

#pragma pack(push, 2)
struct GroupIconEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitsPerPixel;
    DWORD size;
    WORD id;
};
#pragma pack(pop)

std::vector<GroupIconEntry> GroupEntries(const std::string& group)
{
    std::vector<GroupIconEntry> entries;
    if (group.size() < 6)
        return entries;
    WORD count;
    std::memcpy(&count, group.data() + 4, 2);
    for (WORD i = 0; i < count && 6 + (i + 1) * sizeof(GroupIconEntry) <= group.size(); ++i) {
        GroupIconEntry entry;
        std::memcpy(&entry, group.data() + 6 + i * sizeof entry, sizeof entry);
        entries.push_back(entry);
    }
    return entries;
}

TEST_F(ResourceTest, TheIconsAreSixteenColourImagesSharingTheSmallOne)
{
    std::vector<GroupIconEntry> large = GroupEntries(Resource(RT_GROUP_ICON, RES_ICON_LARGE));
    std::vector<GroupIconEntry> small = GroupEntries(Resource(RT_GROUP_ICON, RES_ICON_SMALL));
    ASSERT_EQ(large.size(), 2u);
    ASSERT_EQ(small.size(), 1u);
    const int sizes[] = {32, 16, 16};
    const GroupIconEntry* images[] = {&large[0], &large[1], &small[0]};
    for (int i = 0; i < 3; ++i) {
        const GroupIconEntry& image = *images[i];
        EXPECT_EQ(image.width, sizes[i]);
        EXPECT_EQ(image.height, sizes[i]);
        EXPECT_EQ(image.colours, 16);
        EXPECT_EQ(image.bitsPerPixel, 4);
        std::string bits = Resource(RT_ICON, image.id);
        ASSERT_GE(bits.size(), sizeof(BITMAPINFOHEADER));
        BITMAPINFOHEADER header;
        std::memcpy(&header, bits.data(), sizeof header);
        EXPECT_EQ(header.biBitCount, 4);
        EXPECT_EQ(header.biWidth, sizes[i]);
    }
    EXPECT_EQ(Resource(RT_ICON, large[1].id), Resource(RT_ICON, small[0].id))
        << "the 16 x 16 image is the same in both groups";
}

// Reads a dialog template in its classic layout, word by word.
class TemplateReader {
public:
    explicit TemplateReader(const std::string& bytes) : bytes_(bytes) {}

    DWORD Dword()
    {
        DWORD value = 0;
        Take(&value, 4);
        return value;
    }
    WORD Word()
    {
        WORD value = 0;
        Take(&value, 2);
        return value;
    }
    short Short() { return static_cast<short>(Word()); }
    // A string or an ordinal: "#<number>" for an ordinal, "" for none.
    std::string NameOrOrdinal()
    {
        WORD first = Word();
        if (first == 0xFFFF)
            return "#" + std::to_string(Word());
        std::string text;
        for (WORD c = first; c != 0; c = Word())
            text += static_cast<char>(c);
        return text;
    }
    void AlignToDword() { offset_ = (offset_ + 3) & ~size_t(3); }

private:
    void Take(void* out, size_t size)
    {
        if (offset_ + size <= bytes_.size())
            std::memcpy(out, bytes_.data() + offset_, size);
        offset_ += size;
    }
    const std::string& bytes_;
    size_t offset_ = 0;
};

TEST_F(ResourceTest, TheAboutBoxIsBuiltExactlyAsDrawn)
{
    std::string bytes = Resource(RT_DIALOG, RES_ABOUT_DIALOG);
    ASSERT_FALSE(bytes.empty());
    TemplateReader reader(bytes);

    EXPECT_EQ(reader.Dword(), 0x00C800C0u) << "WS_CAPTION, WS_SYSMENU, DS_MODALFRAME, DS_SETFONT";
    EXPECT_EQ(reader.Dword(), 0u) << "no extended style";
    WORD count = reader.Word();
    ASSERT_EQ(count, 5);
    EXPECT_EQ(reader.Short(), 22);
    EXPECT_EQ(reader.Short(), 17);
    EXPECT_EQ(reader.Short(), 230);
    EXPECT_EQ(reader.Short(), 75);
    EXPECT_EQ(reader.NameOrOrdinal(), "") << "no menu";
    EXPECT_EQ(reader.NameOrOrdinal(), "") << "the standard dialog class";
    EXPECT_EQ(reader.NameOrOrdinal(), "About");
    EXPECT_EQ(reader.Word(), 8);
    EXPECT_EQ(reader.NameOrOrdinal(), "System");

    struct Control {
        DWORD style;
        short x, y, cx, cy;
        WORD id;
        const char* windowClass;  // "#128" button, "#130" static
        const char* text;         // nullptr: the wording is free
    };
    const DWORD child = WS_CHILD | WS_VISIBLE;
    const Control controls[] = {
        {child | SS_ICON, 14, 9, 20, 20, 2, "#130", "#107"},
        {child | SS_LEFT | SS_NOPREFIX | WS_GROUP, 49, 10, 119, 8, 0xFFFF, "#130", "Scrivet Version 1.0"},
        {child | SS_LEFT | WS_GROUP, 49, 20, 119, 8, 0xFFFF, "#130", nullptr},
        {child | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 195, 6, 30, 11, IDOK, "#128", "OK"},
        {child | SS_CENTER | SS_CENTERIMAGE | SS_SUNKEN | WS_GROUP, 52, 38, 99, 26, 0xFFFF, "#130", nullptr},
    };
    for (const Control& expected : controls) {
        SCOPED_TRACE(expected.id);
        reader.AlignToDword();
        EXPECT_EQ(reader.Dword(), expected.style);
        EXPECT_EQ(reader.Dword(), 0u);
        EXPECT_EQ(reader.Short(), expected.x);
        EXPECT_EQ(reader.Short(), expected.y);
        EXPECT_EQ(reader.Short(), expected.cx);
        EXPECT_EQ(reader.Short(), expected.cy);
        EXPECT_EQ(reader.Word(), expected.id);
        EXPECT_EQ(reader.NameOrOrdinal(), expected.windowClass);
        std::string text = reader.NameOrOrdinal();
        if (expected.text) {
            EXPECT_EQ(text, expected.text);
        } else {
            EXPECT_FALSE(text.empty());
        }
        EXPECT_EQ(reader.Word(), 0) << "no creation data";
    }
}

// The DLLs the program imports, read from its import directory.
std::vector<std::string> ImportedDlls(const std::string& image)
{
    std::vector<std::string> dlls;
    auto at = [&](size_t offset) { return image.data() + offset; };
    IMAGE_DOS_HEADER dos;
    std::memcpy(&dos, at(0), sizeof dos);
    IMAGE_NT_HEADERS32 nt;
    std::memcpy(&nt, at(dos.e_lfanew), sizeof nt);
    const IMAGE_SECTION_HEADER* sections = reinterpret_cast<const IMAGE_SECTION_HEADER*>(
        at(dos.e_lfanew + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) + nt.FileHeader.SizeOfOptionalHeader));
    auto fileOffset = [&](DWORD rva) -> size_t {
        for (WORD i = 0; i < nt.FileHeader.NumberOfSections; ++i)
            if (rva >= sections[i].VirtualAddress && rva < sections[i].VirtualAddress + sections[i].Misc.VirtualSize)
                return rva - sections[i].VirtualAddress + sections[i].PointerToRawData;
        return 0;
    };
    DWORD imports = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    for (size_t entry = fileOffset(imports);; entry += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        IMAGE_IMPORT_DESCRIPTOR descriptor;
        std::memcpy(&descriptor, at(entry), sizeof descriptor);
        if (descriptor.Name == 0)
            break;
        std::string name = at(fileOffset(descriptor.Name));
        CharLowerA(&name[0]);
        dlls.push_back(name);
    }
    return dlls;
}

TEST_F(ResourceTest, TheProgramIsAGuiProgramNeedingOnlyDllsEveryWindowsHas)
{
    HANDLE file = CreateFileA(BuiltProgramPath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    std::string image(GetFileSize(file, nullptr), '\0');
    DWORD read = 0;
    ReadFile(file, &image[0], static_cast<DWORD>(image.size()), &read, nullptr);
    CloseHandle(file);

    IMAGE_DOS_HEADER dos;
    std::memcpy(&dos, image.data(), sizeof dos);
    IMAGE_NT_HEADERS32 nt;
    std::memcpy(&nt, image.data() + dos.e_lfanew, sizeof nt);
    EXPECT_EQ(nt.FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
    EXPECT_EQ(nt.OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);

    const std::vector<std::string> system = {"comdlg32.dll", "kernel32.dll", "msvcrt.dll", "user32.dll",
                                             "gdi32.dll"};
    for (const std::string& dll : ImportedDlls(image))
        EXPECT_NE(std::find(system.begin(), system.end(), dll), system.end()) << dll;
}

} // namespace

// The resources built into scrivet.exe, read back out of the file and
// compared with what the program's menus, keys, strings, icons and About box
// must be, whatever the resource compiler's defaults.
#include "built_program.h"
#include "resource_ids.h"
#include "version.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Checks the built program from outside, by two routes. The fixture maps the file as data, and its
// resources are either read through the Win32 loaders or fetched as raw bytes and decoded by small
// parsers for icon groups, dialog templates and XML. Other tests read the file whole and walk its
// PE headers to its imports, sections and flags. The activation context is the exception: it is
// asked of the running test process, not of the file.
const WORD EnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

class ResourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Mapped as data, the program is neither run nor has its imports resolved, yet the
        // resource functions accept the handle.
        program = LoadLibraryExA(BuiltProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(program, nullptr) << BuiltProgramPath();
    }
    void TearDown() override { FreeLibrary(program); }

    // The bytes of one resource, in US English; empty when there is none.
    std::string Resource(LPCSTR type, int id) const
    {
        // Names the language outright, where FindResource would leave the choice to the user's
        // settings.
        HRSRC found = FindResourceExA(program, type, MAKEINTRESOURCEA(id), EnglishUs);
        if (!found)
            return "";
        // The pointer leads into the mapped module and needs no unlocking; the copy stays valid
        // after the module is released.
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
    // Strings are stored in blocks of sixteen, and the block is the resource, numbered from 1. A
    // string numbered 103 would lie in block 103 / 16 + 1 = 7.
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

    // Belongs to no window, so the test has to destroy it; its popups go with it.
    HMENU menu = LoadMenuA(program, MAKEINTRESOURCEA(RES_MAIN_MENU));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), 2);
    for (int p = 0; p < 2; ++p) {
        char text[64] = "";
        GetMenuStringA(menu, p, text, sizeof text, MF_BYPOSITION);
        EXPECT_STREQ(text, popups[p]);
        HMENU popup = GetSubMenu(menu, p);
        // Fatal, because the loop takes its indexes from the expected list.
        ASSERT_EQ(GetMenuItemCount(popup), static_cast<int>(expected[p].size()));
        for (size_t i = 0; i < expected[p].size(); ++i) {
            const Item& item = expected[p][i];
            UINT state = GetMenuState(popup, static_cast<UINT>(i), MF_BYPOSITION);
            // Cleared so that a separator cannot show the text of the item before it.
            text[0] = '\0';
            GetMenuStringA(popup, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            EXPECT_STREQ(text, item.text);
            EXPECT_EQ((state & MF_SEPARATOR) != 0, item.id == 0) << item.text;
            // A separator has no command to compare, so its check ends with the flag above.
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
    // There is room for more entries than expected, so a third accelerator makes the count wrong
    // instead of going unnoticed.
    ASSERT_EQ(CopyAcceleratorTableA(table, entries, 8), 2);
    const char keys[] = {'?', '/'};
    for (int i = 0; i < 2; ++i) {
        // The bit masked off marks the last entry of a table in a resource. What is left must be
        // FALT alone: with FVIRTKEY set, the key would be a key code and not the character.
        EXPECT_EQ(entries[i].fVirt & ~0x80, FALT) << "a character with Alt, not a virtual key";
        EXPECT_EQ(entries[i].key, keys[i]);
        EXPECT_EQ(entries[i].cmd, CMD_HELP_ABOUT);
    }
}

TEST_F(ResourceTest, TheStringsNameTheProgramAndItsWindowClass)
{
    char text[100] = "";
    // The length returned leaves out the terminator. The two strings differ only in case, and the
    // comparison heeds case.
    EXPECT_EQ(LoadStringA(program, STR_APP_TITLE, text, sizeof text), 7);
    EXPECT_STREQ(text, "Scrivet");
    EXPECT_EQ(LoadStringA(program, STR_WINDOW_CLASS, text, sizeof text), 7);
    EXPECT_STREQ(text, "SCRIVET");
}

#pragma pack(push, 2)
// One image as an icon group resource lists it. Packing to 2 keeps an entry at the 14 bytes it has
// in the resource (4 + 4 + 4 + 2); default alignment would pad it to 16, and the second entry
// would be read from the wrong place.
struct GroupIconEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitsPerPixel;
    DWORD size;
    // The number of the RT_ICON resource that holds the image's bits.
    WORD id;
};
#pragma pack(pop)

// Decodes a group: six bytes of header, whose last word is the count, then the entries. An entry
// that would run past the end is dropped, so two entries need 6 + 2 * 14 = 34 bytes. A missing
// resource arrives as an empty string and gives an empty list.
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
    // Both counts are fatal, because the entries are taken by index below.
    ASSERT_EQ(large.size(), 2u);
    ASSERT_EQ(small.size(), 1u);
    const int sizes[] = {32, 16, 16};
    // Runs in step with the sizes above: the large group holds 32 and then 16, the small group 16
    // alone.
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
        // Copied out because the bytes of a string need not be aligned for the structure.
        std::memcpy(&header, bits.data(), sizeof header);
        EXPECT_EQ(header.biBitCount, 4);
        // The header's height is not compared: in an icon it covers the image and its mask
        // together, 64 for an image 32 high.
        EXPECT_EQ(header.biWidth, sizes[i]);
    }
    // Compares the bytes and not the numbers, so it holds whether the groups share one resource or
    // have a copy each.
    EXPECT_EQ(Resource(RT_ICON, large[1].id), Resource(RT_ICON, small[0].id))
        << "the 16 x 16 image is the same in both groups";
}

// Reads a dialog template in its classic layout, word by word.
class TemplateReader {
public:
    // Keeps a reference, so the string must outlive the reader; a temporary would not.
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
    // Positions and sizes are signed words in a template.
    short Short() { return static_cast<short>(Word()); }
    // A string or an ordinal: "#<number>" for an ordinal, "" for none.
    std::string NameOrOrdinal()
    {
        // A first word of 0xFFFF announces an ordinal in the next word, so 0xFFFF, 130 gives
        // "#130". A first word of 0 is an empty string: the loop does not run, and no further word
        // is taken.
        WORD first = Word();
        if (first == 0xFFFF)
            return "#" + std::to_string(Word());
        std::string text;
        // Keeps the low byte of each UTF-16 unit, which is enough for the plain English texts
        // compared here.
        for (WORD c = first; c != 0; c = Word())
            text += static_cast<char>(c);
        return text;
    }
    // Rounds up to a multiple of four from the start of the template: 5 becomes 8, and 8 stays.
    void AlignToDword() { offset_ = (offset_ + 3) & ~size_t(3); }

private:
    // A read that does not fit copies nothing, and the caller's zero stands. The offset moves on
    // regardless, so later reads give zero too, and a string that is cut short still ends.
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

    // The reads below follow the order of the layout, and none can be left out without shifting
    // the rest. An extended template would begin with 0xFFFF0001, so this value also shows that
    // the template is a classic one.
    EXPECT_EQ(reader.Dword(), 0x00C800C0u) << "WS_CAPTION, WS_SYSMENU, DS_MODALFRAME, DS_SETFONT";
    EXPECT_EQ(reader.Dword(), 0u) << "no extended style";
    WORD count = reader.Word();
    // Fatal, as the loop below reads exactly the five controls listed there.
    ASSERT_EQ(count, 5);
    EXPECT_EQ(reader.Short(), 22);
    EXPECT_EQ(reader.Short(), 17);
    EXPECT_EQ(reader.Short(), 230);
    EXPECT_EQ(reader.Short(), 75);
    EXPECT_EQ(reader.NameOrOrdinal(), "") << "no menu";
    EXPECT_EQ(reader.NameOrOrdinal(), "") << "the standard dialog class";
    EXPECT_EQ(reader.NameOrOrdinal(), "About");
    // The font's size and name are in the template only because the style has DS_SETFONT.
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
    // In the template's own order. The number 0xFFFF is -1 in a word, shared by controls that need
    // no number of their own.
    const Control controls[] = {
        {child | SS_ICON, 14, 9, 20, 20, 2, "#130", "#107"},
        {child | SS_LEFT | SS_NOPREFIX | WS_GROUP, 49, 10, 119, 8, 0xFFFF, "#130", "Scrivet Version 1.0"},
        {child | SS_LEFT | WS_GROUP, 49, 20, 119, 8, 0xFFFF, "#130", nullptr},
        {child | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 195, 6, 30, 11, IDOK, "#128", "OK"},
        {child | SS_CENTER | SS_CENTERIMAGE | SS_SUNKEN | WS_GROUP, 52, 38, 99, 26, 0xFFFF, "#130", nullptr},
    };
    for (const Control& expected : controls) {
        SCOPED_TRACE(expected.id);
        // Each control starts on a four-byte boundary, while the strings before it can end on any
        // word.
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
        // Where the wording is free, some text must still be there.
        if (expected.text) {
            EXPECT_EQ(text, expected.text);
        } else {
            EXPECT_FALSE(text.empty());
        }
        // Has to be read even though it is zero, or the next control would start in the wrong
        // place.
        EXPECT_EQ(reader.Word(), 0) << "no creation data";
    }
}

// The DLLs the program imports, read from its import directory.
std::vector<std::string> ImportedDlls(const std::string& image)
{
    std::vector<std::string> dlls;
    // Offsets here count from the start of the file, which is held as it lies on disk and not as
    // Windows would map it.
    auto at = [&](size_t offset) { return image.data() + offset; };
    IMAGE_DOS_HEADER dos;
    std::memcpy(&dos, at(0), sizeof dos);
    IMAGE_NT_HEADERS32 nt;
    std::memcpy(&nt, at(dos.e_lfanew), sizeof nt);
    // The section table follows the optional header, whose length is taken from the file header
    // and not assumed.
    const IMAGE_SECTION_HEADER* sections = reinterpret_cast<const IMAGE_SECTION_HEADER*>(
        at(dos.e_lfanew + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) + nt.FileHeader.SizeOfOptionalHeader));
    // Turns an address in the loaded program into an offset in the file. With a section at address
    // 0x5000 stored at 0x3400, address 0x5010 is found at 0x3410. An address in no section gives
    // 0.
    auto fileOffset = [&](DWORD rva) -> size_t {
        for (WORD i = 0; i < nt.FileHeader.NumberOfSections; ++i)
            if (rva >= sections[i].VirtualAddress && rva < sections[i].VirtualAddress + sections[i].Misc.VirtualSize)
                return rva - sections[i].VirtualAddress + sections[i].PointerToRawData;
        return 0;
    };
    DWORD imports = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    // The directory carries no count to go by here: a descriptor without a name ends it.
    for (size_t entry = fileOffset(imports);; entry += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        IMAGE_IMPORT_DESCRIPTOR descriptor;
        std::memcpy(&descriptor, at(entry), sizeof descriptor);
        if (descriptor.Name == 0)
            break;
        // The name is read up to its terminating zero.
        std::string name = at(fileOffset(descriptor.Name));
        // Lowered in place, so that sorting and comparing do not depend on the case the linker
        // wrote.
        CharLowerA(&name[0]);
        dlls.push_back(name);
    }
    return dlls;
}

// The built program's file, whole.
std::string ProgramImage()
{
    HANDLE file = CreateFileA(BuiltProgramPath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    // Not an ASSERT, which cannot be used in a function that returns a value.
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    std::string image(GetFileSize(file, nullptr), '\0');
    DWORD read = 0;
    ReadFile(file, &image[0], static_cast<DWORD>(image.size()), &read, nullptr);
    CloseHandle(file);
    return image;
}

// The DOS header at the start tells where the PE headers lie. Both are copied out, which spares
// any concern about alignment, and the result does not depend on the image staying alive.
IMAGE_NT_HEADERS32 NtHeaders(const std::string& image)
{
    IMAGE_DOS_HEADER dos;
    std::memcpy(&dos, image.data(), sizeof dos);
    IMAGE_NT_HEADERS32 nt;
    std::memcpy(&nt, image.data() + dos.e_lfanew, sizeof nt);
    return nt;
}

// The README names exactly what the program imports.
TEST_F(ResourceTest, TheProgramIsAGuiProgramNeedingOnlyDllsEveryWindowsHas)
{
    std::string image = ProgramImage();
    IMAGE_NT_HEADERS32 nt = NtHeaders(image);
    // The machine stands before the part where 32-bit and 64-bit headers differ, so this check
    // means the same for either.
    EXPECT_EQ(nt.FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
    EXPECT_EQ(nt.OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);

    std::vector<std::string> imported = ImportedDlls(image);
    // Sorted because the order of the import directory is the linker's affair, not the program's.
    std::sort(imported.begin(), imported.end());
    EXPECT_EQ(imported, (std::vector<std::string>{"advapi32.dll", "kernel32.dll", "msvcrt.dll", "user32.dll"}));
    HANDLE file = CreateFileA(SCRIVET_README, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << SCRIVET_README;
    std::string readme(GetFileSize(file, nullptr), '\0');
    DWORD read = 0;
    ReadFile(file, &readme[0], static_cast<DWORD>(readme.size()), &read, nullptr);
    CloseHandle(file);
    // The README names a DLL in backquotes and without its extension: user32.dll loses four
    // characters and is looked for as `user32`.
    for (const std::string& dll : imported)
        EXPECT_NE(readme.find("`" + dll.substr(0, dll.size() - 4) + "`"), std::string::npos) << dll << " in the README";
}

// The C++ runtime's machinery for exceptions and threads (its locks, its
// terminate handler, its exception types) has no use in a program of one
// thread that throws nothing; a single guarded static linked all of it in.
// Its names are the runtime's own messages and type names.
TEST_F(ResourceTest, TheProgramCarriesNoneOfTheCppRuntimesExceptionOrThreadMachinery)
{
    const std::string image = ProgramImage();
    for (const char* mark : {"__gnu_cxx::", "std::exception", "std::bad_exception", "terminate called",
                             "__cxa_guard", "pthread_mutex", "std::bad_alloc"}) {
        // The search covers the file from end to end, past zero bytes, because the string carries
        // its own length.
        EXPECT_EQ(image.find(mark), std::string::npos) << mark;
    }
}

// The program file's sections, by name, with their sizes in the file.
std::map<std::string, DWORD> Sections(const std::string& image)
{
    IMAGE_DOS_HEADER dos;
    std::memcpy(&dos, image.data(), sizeof dos);
    const IMAGE_NT_HEADERS32 nt = NtHeaders(image);
    const size_t first = dos.e_lfanew + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) + nt.FileHeader.SizeOfOptionalHeader;
    std::map<std::string, DWORD> sections;
    for (WORD i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
        IMAGE_SECTION_HEADER section;
        std::memcpy(&section, image.data() + first + i * sizeof section, sizeof section);
        // A section name has eight bytes and no terminator when it fills them, hence the bounded
        // length; .eh_frame is cut to .eh_fram, the key used below. The size kept is VirtualSize,
        // which is not rounded up to the file's alignment.
        sections[std::string(reinterpret_cast<const char*>(section.Name), strnlen(reinterpret_cast<const char*>(section.Name), 8))] =
            section.Misc.VirtualSize;
    }
    return sections;
}

// A program that throws nothing needs no tables to unwind its stack: what is
// left of them is the C runtime's own (1,992 bytes); and tables the program
// makes when it runs take no room in the file. The whole fits 64 KiB.
TEST_F(ResourceTest, TheProgramCarriesNoUnwindTablesOfItsOwnAndFits64KiB)
{
    const std::string image = ProgramImage();
    const std::map<std::string, DWORD> sections = Sections(image);
    // Fatal, because at() throws for a section that is not there.
    ASSERT_TRUE(sections.count(".eh_fram"));
    // Leaves 56 bytes above the C runtime's 1,992.
    EXPECT_LE(sections.at(".eh_fram"), 2048u) << "unwind tables beyond the C runtime's";
    ASSERT_TRUE(sections.count(".data"));
    EXPECT_LE(sections.at(".data"), 1024u) << "initialised data beyond the few tables of calls";
    EXPECT_LE(image.size(), 64u * 1024u);
}

TEST_F(ResourceTest, TheProgramIsMarkedForTodaysWindows)
{
    IMAGE_NT_HEADERS32 nt = NtHeaders(ProgramImage());
    // Lets a 32-bit program use addresses above 2 GB. This flag is in the file header, the others
    // in the optional header.
    EXPECT_TRUE(nt.FileHeader.Characteristics & IMAGE_FILE_LARGE_ADDRESS_AWARE);
    const WORD flags = nt.OptionalHeader.DllCharacteristics;
    EXPECT_TRUE(flags & IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE);
    EXPECT_TRUE(flags & IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE) << "ASLR";
    EXPECT_TRUE(flags & IMAGE_DLLCHARACTERISTICS_NX_COMPAT) << "DEP";
}

// The elements of an XML text, each with its attributes as written, checked
// to be well formed: every element closed in order, every attribute quoted.
struct XmlElement {
    // The text is what stands between the opening tag and the next tag of any kind.
    std::string name, attributes, text;
};

// Goes from tag to tag and keeps a stack of the elements still open. It takes whatever follows a
// '<' as an element's tag, so the XML must hold no comments: one would count as an element that is
// never closed.
std::vector<XmlElement> ParseXml(const std::string& xml)
{
    std::vector<XmlElement> elements;
    std::vector<std::string> open;
    // A leading XML declaration is no element and has no closing tag, so the scan starts at the
    // first tag after it.
    size_t at = xml.find('<');
    if (xml.compare(0, 5, "<?xml") == 0)
        at = xml.find('<', xml.find("?>"));
    while (at != std::string::npos) {
        size_t end = xml.find('>', at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "unclosed tag at " << at;
            break;
        }
        std::string tag = xml.substr(at + 1, end - at - 1);
        size_t next = xml.find('<', end);
        if (tag[0] == '/') {
            // A closing tag must match the element opened last. After a mismatch one is still
            // taken off the stack, so the scan can go on and report the rest.
            EXPECT_FALSE(open.empty() || open.back() != tag.substr(1)) << "</" << tag << "> out of order";
            if (!open.empty())
                open.pop_back();
        } else {
            // An element closed in its own tag loses the slash and is listed, but never goes on
            // the stack.
            bool empty = tag.back() == '/';
            if (empty)
                tag.pop_back();
            // Splits at the first blank and leaves it with the attributes: supportedOS Id="x"
            // gives the name supportedOS and the attributes ' Id="x"'. The texts expected in the
            // manifest test begin with a space for that reason.
            size_t space = tag.find_first_of(" \r\n");
            XmlElement element{tag.substr(0, space), space == std::string::npos ? "" : tag.substr(space), ""};
            if (next != std::string::npos)
                element.text = xml.substr(end + 1, next - end - 1);
            // An odd number of quotes means that one was left open.
            EXPECT_EQ(std::count(element.attributes.begin(), element.attributes.end(), '"') % 2, 0) << tag;
            elements.push_back(element);
            if (!empty)
                open.push_back(element.name);
        }
        at = next;
    }
    EXPECT_TRUE(open.empty()) << "unclosed <" << (open.empty() ? "" : open.back()) << ">";
    return elements;
}

TEST_F(ResourceTest, TheManifestDeclaresTheProgramForTodaysWindowsAndNoCodePage)
{
    // Number 1 is where Windows looks for the manifest of a program when it starts it.
    std::string xml = Resource(RT_MANIFEST, 1);
    ASSERT_FALSE(xml.empty()) << "no manifest";
    std::vector<XmlElement> elements = ParseXml(xml);
    // Gives one entry per element in the order of the document, so the comparisons below also fix
    // the order and the number of elements.
    auto attributesOf = [&](const std::string& name) {
        std::vector<std::string> found;
        for (const XmlElement& element : elements)
            if (element.name == name)
                found.push_back(element.attributes);
        return found;
    };
    auto textOf = [&](const std::string& name) {
        for (const XmlElement& element : elements)
            if (element.name == name)
                return element.text;
        // Tells a missing element from one that is there with no text.
        return std::string("(none)");
    };
    EXPECT_EQ(attributesOf("requestedExecutionLevel"),
              std::vector<std::string>{" level=\"asInvoker\" uiAccess=\"false\""});
    const std::vector<std::string> windows7To11 = {
        " Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"", " Id=\"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}\"",
        " Id=\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"", " Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\""};
    EXPECT_EQ(attributesOf("supportedOS"), windows7To11);
    EXPECT_EQ(textOf("dpiAware"), "true");
    std::vector<std::string> identities = attributesOf("assemblyIdentity");
    // Fatal, because the second one is looked into next; it must be the common controls.
    ASSERT_EQ(identities.size(), 2u);
    EXPECT_NE(identities[1].find("name=\"Microsoft.Windows.Common-Controls\""), std::string::npos);
    EXPECT_NE(identities[1].find("version=\"6.0.0.0\""), std::string::npos);
    EXPECT_NE(identities[1].find("publicKeyToken=\"6595b64144ccf1df\""), std::string::npos);
    // A UTF-8 code page would convert the document's bytes 0x80 to 0xFF.
    EXPECT_EQ(xml.find("activeCodePage"), std::string::npos);
    EXPECT_EQ(attributesOf("dpiAwareness"), std::vector<std::string>{}) << "system DPI awareness only";
}

// What the process's activation context says of one thing; empty when the
// question failed.
std::vector<char> AskActivationContext(HANDLE context, DWORD* index, ULONG question)
{
    SIZE_T size = 0;
    // Asked twice: without a buffer the call fails but reports the size needed, then the second
    // call fills a buffer of that size. A size still at zero means the question itself failed.
    QueryActCtxW(0, context, index, question, nullptr, 0, &size);
    std::vector<char> answer(size);
    if (size == 0 || !QueryActCtxW(0, context, index, question, answer.data(), size, nullptr))
        answer.clear();
    return answer;
}

// The test programs carry the same manifest as the program: the system took
// it as the process's own when the process started.
TEST_F(ResourceTest, TheManifestTakesEffectInTheProgramThatCarriesIt)
{
    HANDLE context = nullptr;
    ASSERT_TRUE(GetCurrentActCtx(&context));
    // No index, because this question is about the context as a whole.
    std::vector<char> details = AskActivationContext(context, nullptr, ActivationContextDetailedInformation);
    ASSERT_FALSE(details.empty());
    DWORD assemblies = reinterpret_cast<ACTIVATION_CONTEXT_DETAILED_INFORMATION*>(details.data())->ulAssemblyCount;
    bool commonControls6 = false;
    // Assemblies are numbered from 1, so the last one's number equals the count.
    for (DWORD i = 1; i <= assemblies; ++i) {
        std::vector<char> answer = AskActivationContext(context, &i, AssemblyDetailedInformationInActivationContext);
        if (answer.empty())
            continue;
        // The name lies inside the answer's own buffer, so it is copied while that buffer exists.
        std::wstring name(
            reinterpret_cast<ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION*>(answer.data())->lpAssemblyEncodedAssemblyIdentity);
        if (name.find(L"Microsoft.Windows.Common-Controls") != std::wstring::npos
            && name.find(L"version=\"6.") != std::wstring::npos)
            commonControls6 = true;
    }
    EXPECT_TRUE(commonControls6) << "the common controls of version 6, for visual styles";

    std::vector<char> runLevel = AskActivationContext(context, nullptr, RunlevelInformationInActivationContext);
    ASSERT_FALSE(runLevel.empty());
    auto* level = reinterpret_cast<ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION*>(runLevel.data());
    EXPECT_EQ(level->RunLevel, ACTCTX_RUN_LEVEL_AS_INVOKER);
    EXPECT_FALSE(level->UiAccess);
    // Gives back the reference that GetCurrentActCtx took.
    ReleaseActCtx(context);
}

TEST_F(ResourceTest, TheVersionNamesTheProgramAndTheProjectsVersion)
{
    DWORD ignored = 0;
    // Read from the file by its path, apart from the module the fixture holds. A size of zero
    // means there is no version information.
    DWORD size = GetFileVersionInfoSizeA(BuiltProgramPath().c_str(), &ignored);
    ASSERT_NE(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(BuiltProgramPath().c_str(), 0, size, block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The pointers returned lead into the block, which must stay alive while they are used; they
    // are not freed.
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    const DWORD major = SCRIVET_VERSION_MAJOR, minor = SCRIVET_VERSION_MINOR, patch = SCRIVET_VERSION_PATCH;
    // MAKELONG takes the low word first. Version 1.2.3 gives 0x00010002 here and 0x00030000 below,
    // with the patch in the high word.
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(minor, major));
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(0, patch));
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);

    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                               &length));
    EXPECT_EQ(translation[0], EnglishUs);
    char prefix[64];
    // The strings are filed under language and code page, four hex digits each: 0x0409 with 0x04B0
    // gives 040904b0. The prefix comes from the file's own translation, so the two have to agree
    // for a string to be found.
    wsprintfA(prefix, "\\StringFileInfo\\%04x%04x\\", translation[0], translation[1]);
    const std::pair<const char*, std::string> values[] = {
        {"ProductName", "Scrivet"},
        {"FileDescription", "Scrivet, a small plain-text editor"},
        {"OriginalFilename", "scrivet.exe"},
        {"InternalName", "scrivet"},
        {"FileVersion", SCRIVET_VERSION_TEXT},
        {"ProductVersion", SCRIVET_VERSION_TEXT},
        {"LegalCopyright", "Copyright (c) 2026 the Scrivet developers. MIT licence."},
    };
    for (const auto& [name, expected] : values) {
        char* value = nullptr;
        EXPECT_TRUE(VerQueryValueA(block.data(), (std::string(prefix) + name).c_str(),
                                   reinterpret_cast<void**>(&value), &length))
            << name;
        // A string that is missing leaves the pointer null and is compared as empty, so the loop
        // goes on to the others.
        EXPECT_EQ(value ? std::string(value) : "", expected) << name;
    }
}

} // namespace

// The editor's text as the transfer hands it over.
#include "editor_text.h"

#include "code_page_bytes.h"
#include "code_page_names.h"
#include "document.h"
#include "retry.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

bool CodePageHasDoubleBytes()
{
    CPINFO codePage;
    return GetCPInfo(CP_ACP, &codePage) && codePage.MaxCharSize > 1;
}

// Marks the editor's text, so that a refused load can tell whether the
// editor still holds it: the editor clears its modification mark whenever
// it takes a text, whole or in part.
struct EditorMark {
    explicit EditorMark(HWND editor)
        : editor(editor), length(GetWindowTextLengthA(editor)), mark(SendMessageA(editor, EM_GETMODIFY, 0, 0))
    {
        SendMessageA(editor, EM_SETMODIFY, TRUE, 0);
    }
    // True when the editor never took the text: its old text stands.
    bool Untouched() const
    {
        bool untouched = SendMessageA(editor, EM_GETMODIFY, 0, 0) && GetWindowTextLengthA(editor) == length;
        if (untouched)
            SendMessageA(editor, EM_SETMODIFY, mark, 0);
        return untouched;
    }
    HWND editor;
    int length;
    LRESULT mark;
};

enum class Comparison { Same, Different, FileChanged, NotMade };

// Where the file's time cannot tell a change of the same length made while
// it loaded, what it holds now tells it from a text the editor changed.
Comparison Differs(HANDLE file, const FileStamp& stamp)
{
    return HoldsWhatTheStampSaw(file, stamp) ? Comparison::Different : Comparison::FileChanged;
}

// Compares the editor's text (shown, of that many bytes) with the file's
// first bytes (length of them), read again in pieces, so that the file's
// bytes need not be held beside the editor's; where they differ, first is
// the first byte that does. Other readers (an indexer, a preview) may have
// the file open meanwhile: a writer would show in the file's stamp.
Comparison CompareOnce(const char* shown, DWORD shownLength, DWORD length, const FileStamp& stamp, DWORD& first)
{
    UniqueFile file = OpenFile(DocumentPath, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    FileStamp now;
    if (!file || !StampOf(file.get(), now))
        return Comparison::NotMade;
    if (!SameStamp(now, stamp))
        return Comparison::FileChanged;
    const DWORD common = shownLength < length ? shownLength : length;
    char piece[64 * 1024];
    for (DWORD done = 0; done < common;) {
        DWORD wanted = common - done < sizeof piece ? common - done : static_cast<DWORD>(sizeof piece), read = 0;
        if (!FileSystem.ReadFile(file.get(), piece, wanted, &read, nullptr))
            return Comparison::NotMade;
        if (read != wanted)
            return Comparison::FileChanged;
        if (std::memcmp(piece, shown + done, read) != 0) {
            first = done + static_cast<DWORD>(std::mismatch(piece, piece + read, shown + done).first - piece);
            return Differs(file.get(), stamp);
        }
        done += read;
    }
    first = common;
    return shownLength == length ? Comparison::Same : Differs(file.get(), stamp);
}

// The first byte of the file's character that holds the byte at first
// (the lead byte of a pair whose second byte is no letter's): up to first,
// the shown text is the file's own, so its lead bytes tell where each of
// the file's characters starts.
DWORD StartOfCharacterAt(const char* bytes, DWORD first)
{
    DWORD start = 0;
    while (start < first) {
        const DWORD next = start + (IsDBCSLeadByte(static_cast<BYTE>(bytes[start])) ? 2 : 1);
        if (next > first)
            return start;
        start = next;
    }
    return first;
}

// A check that could not be made (a reader that holds the file for a
// moment, a network that drops) is made again; one that cannot be made
// at all counts as a file that changed.
Comparison CompareWithFile(const char* shown, DWORD shownLength, DWORD length, const FileStamp& stamp, DWORD& first)
{
    Comparison comparison = Comparison::NotMade;
    Insisted([&] {
        comparison = CompareOnce(shown, shownLength, length, stamp, first);
        return comparison != Comparison::NotMade;
    });
    return comparison == Comparison::NotMade ? Comparison::FileChanged : comparison;
}

// The characters the code page can store, a bit each: those that one of
// its bytes, or byte pairs, turns into. Made once, from the code page
// itself; a character it holds only by "best fit", or not at all, is none
// of them.
struct StorableCharacters {
    unsigned char bits[65536 / 8] = {};
    // Some byte below 0x80 is another character. (All members start at zero,
    // so the table takes no room in the program file.)
    bool asciiChanged = false;

    void Mark(const char* bytes, int count)
    {
        wchar_t character[2];
        if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes, count, character, 2) == 1)
            bits[character[0] >> 3] |= static_cast<unsigned char>(1u << (character[0] & 7));
    }
    bool Holds(wchar_t character) const { return bits[character >> 3] & (1u << (character & 7)); }
};

StorableCharacters MakeStorableCharacters()
{
    StorableCharacters storable;
    for (int lead = 1; lead < 256; ++lead) {
        char bytes[2] = {static_cast<char>(lead), 0};
        if (!IsDBCSLeadByte(static_cast<BYTE>(lead))) {
            storable.Mark(bytes, 1);
            continue;
        }
        // Every double-byte code page of Windows has its trail bytes here.
        for (int trail = 0x40; trail < 0xFF; ++trail) {
            bytes[1] = static_cast<char>(trail);
            storable.Mark(bytes, 2);
        }
    }
    for (wchar_t c = 1; c < 0x80; ++c)
        storable.asciiChanged = storable.asciiChanged || !storable.Holds(c);
    return storable;
}

const StorableCharacters& CodePageCharacters()
{
    static const StorableCharacters storable = MakeStorableCharacters();
    return storable;
}

// Whether every character has a place in the code page; the first few
// that have none go to outside. Under a UTF-8 code page every character
// has.
bool FitsCodePage(const wchar_t* text, int length, LetterList& outside)
{
    if (GetACP() == CP_UTF8)
        return true;
    const StorableCharacters& storable = CodePageCharacters();
    for (int i = 0; i < length && !outside.Full();) {
        // Plain ASCII four characters a test: a quarter of the time the
        // look-up of each takes, and most text is mostly ASCII.
        if (!storable.asciiChanged && i + 4 <= length && (text[i] | text[i + 1] | text[i + 2] | text[i + 3]) < 0x80) {
            i += 4;
            continue;
        }
        wchar_t c = text[i];
        // A letter beyond the first 65,536 (an emoji) is two units, neither
        // of which the code page holds.
        int units = i + 1 < length && IS_HIGH_SURROGATE(c) && IS_LOW_SURROGATE(text[i + 1]) ? 2 : 1;
        if ((c >= 0x80 || storable.asciiChanged) && !storable.Holds(c))
            outside.Add(text + i, units);
        i += units;
    }
    return outside.count == 0;
}

// Asks before letters the user sees are stored as others, naming the first
// few; answers whether to go on.
bool MayStoreAnyway(HWND window, const LetterList& outside)
{
    wchar_t letters[64], question[512];
    outside.Join(letters, 64);
    wsprintfW(question,
              L"This text has letters (%s) that the Windows setting \"Language for non-Unicode programs\" does "
              L"not include. Saved, each becomes a question mark or a similar letter, in the file and on the "
              L"screen.\n\nSave anyway?",
              letters);
    // No is the default: Enter pressed while typing changes no letter.
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    if (MessageBoxW(window, question, L"Scrivet", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
        return false;
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));  // the save goes on
    return true;
}

} // namespace

UniqueBuffer CopyEditorText(HWND window, int editorId, UINT& copied)
{
    int length = GetWindowTextLengthA(GetDlgItem(window, editorId));
    if (length < 0 || length == INT_MAX)
        return nullptr;
    UniqueBuffer buffer = AllocateTransferBuffer(static_cast<DWORD>(length) + 1);
    if (buffer)
        copied = GetDlgItemTextA(window, editorId, buffer.get(), length + 1);
    return buffer;
}

int ShowInEditor(HWND window, int editorId, UniqueBuffer text, const FileStamp& stamp, bool& untouched)
{
    const DWORD length = static_cast<DWORD>(lstrlenA(text.get()));
    EditorMark previous(GetDlgItem(window, editorId));
    EditorRefusedText = 0;
    BOOL taken = SetEditorText(window, editorId, text.get());
    untouched = previous.Untouched();
    text.reset();

    UINT copied = 0;
    UniqueBuffer shown = CopyEditorText(window, editorId, copied);
    if (!shown) {
        ReportNoMemory(window);
        return 0;
    }
    // The control keeps its text as Unicode: under a double-byte code page,
    // bytes that are no character there come back as others. The user sees
    // the text as the code page shows it, and is told where it starts.
    const bool mayShowOthers = taken && !EditorRefusedText && CodePageHasDoubleBytes();
    DWORD first = 0;
    Comparison comparison = copied == length || mayShowOthers
        ? CompareWithFile(shown.get(), copied, length, stamp, first)
        : Comparison::Different;
    if (comparison == Comparison::Same)
        return 1;
    if (comparison == Comparison::FileChanged) {
        ReportCannotRead(window);
        return 0;
    }
    if (mayShowOthers) {
        first = StartOfCharacterAt(shown.get(), first);
        char warning[400];
        wsprintfA(warning,
                  "Some bytes of this file (the first at byte %lu) are not letters under the Windows setting "
                  "\"Language for non-Unicode programs\", so Scrivet shows other letters in their place.\n\n"
                  "If you save the file, those bytes will be changed.",
                  static_cast<unsigned long>(first) + 1);
        Report(window, warning, "Scrivet", MB_OK | MB_ICONWARNING);
        return 1;
    }
    ReportNoMemory(window);
    return 0;
}

namespace {

// The system's code page as a table of bytes, where it is one of a byte a
// character; made at the first save. (It starts all zero: it takes no room
// in the program file.)
const SingleByteTable* SingleByteCodePage()
{
    static SingleByteTable table;
    static bool made, single;
    if (!made) {
        single = MakeSingleByteTable(CP_ACP, table);
        made = true;
    }
    return single ? &table : nullptr;
}

// The bytes the code page gives the characters, each checked first: where
// one has none, the user is asked.
UniqueBuffer ConvertCheckedToCodePage(HWND window, const wchar_t* text, int copied, UINT& length, bool& replaced)
{
    LetterList outside;
    replaced = !FitsCodePage(text, copied, outside);
    if (replaced && !MayStoreAnyway(window, outside))
        return nullptr;
    int bytes = copied == 0 ? 0 : WideCharToMultiByte(CP_ACP, 0, text, copied, nullptr, 0, nullptr, nullptr);
    UniqueBuffer buffer = (copied != 0 && bytes == 0) || bytes == INT_MAX
        ? nullptr
        : AllocateTransferBuffer(static_cast<DWORD>(bytes) + 1);
    if (!buffer) {
        ReportNoMemory(window);
        return nullptr;
    }
    if (bytes != 0)
        WideCharToMultiByte(CP_ACP, 0, text, copied, buffer.get(), bytes, nullptr, nullptr);
    buffer.get()[bytes] = '\0';
    length = static_cast<UINT>(bytes);
    return buffer;
}

} // namespace

UniqueBuffer TextToStore(HWND window, int editorId, UINT& length, bool& replaced)
{
    HWND editor = GetDlgItem(window, editorId);
    int characters = GetWindowTextLengthW(editor);
    UniqueBuffer wide = characters < 0 || characters >= INT_MAX / 2
        ? nullptr
        : AllocateTransferBuffer(static_cast<DWORD>(characters + 1) * sizeof(wchar_t));
    if (!wide) {
        ReportNoMemory(window);
        return nullptr;
    }
    auto* text = reinterpret_cast<wchar_t*>(wide.get());
    int copied = GetWindowTextW(editor, text, characters + 1);
    // The bytes the code page gives the characters, as the control's own
    // ANSI text would: converting them here costs less than that reading.
    // Under a single-byte code page the table converts them where they are
    // and finds at once whether each has a byte.
    replaced = false;
    if (const SingleByteTable* table = SingleByteCodePage()) {
        if (ConvertBySingleByteTable(*table, text, copied, wide.get())) {
            wide.get()[copied] = '\0';
            length = static_cast<UINT>(copied);
            return wide;
        }
        // Some character has no byte, and the bytes took the first
        // characters' room: take them again.
        copied = GetWindowTextW(editor, text, characters + 1);
    }
    return ConvertCheckedToCodePage(window, text, copied, length, replaced);
}

void ShowStoredText(HWND window, int editorId, const char* stored)
{
    HWND editor = GetDlgItem(window, editorId);
    DWORD start = 0, end = 0;
    SendMessageA(editor, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // Text we set ourselves sends no change notification: the document
    // stays as saved.
    SetEditorText(window, editorId, stored);
    // The editor keeps a selection within its text.
    SendMessageA(editor, EM_SETSEL, start, static_cast<LPARAM>(end));
    SendMessageA(editor, EM_SCROLLCARET, 0, 0);
}

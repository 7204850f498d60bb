// Moves a document between the editor and the file named by DocumentPath,
// byte for byte: no header, no terminator, no conversion of line ends.
#include "document.h"
#include "transfer_support.h"

#include <climits>
#include <cstring>

namespace {

bool CodePageHasDoubleBytes()
{
    CPINFO codePage;
    return GetCPInfo(CP_ACP, &codePage) && codePage.MaxCharSize > 1;
}

// The editor's text in a buffer of its own, and how many bytes were copied
// (the control's length is only an upper bound of that); empty when no
// buffer could be had, also when the count with its NUL would not fit the
// control's int.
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

// Marks the editor's text, so that a refused load can tell whether the
// editor still holds it: the editor clears its modification mark whenever
// it takes a text, whole or in part.
struct EditorMark {
    EditorMark(HWND editor)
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

// Puts the text into the editor and reads it back. Answers 1 when the editor
// shows it, 0 when the editor refused it; untouched then tells whether the
// editor still holds its previous text.
int ShowInEditor(HWND window, int editorId, const char* text, DWORD length, bool& untouched)
{
    EditorMark previous(GetDlgItem(window, editorId));
    EditorRefusedText = 0;
    BOOL taken = SetDlgItemTextA(window, editorId, text);
    untouched = previous.Untouched();

    UINT copied = 0;
    UniqueBuffer shown = CopyEditorText(window, editorId, copied);
    if (!shown) {
        ReportNoMemory(window);
        return 0;
    }
    if (copied == length && std::memcmp(shown.get(), text, length) == 0)
        return 1;
    // The control keeps its text as Unicode: under a double-byte code page,
    // bytes that are no character there come back as others. The user sees
    // the text as the code page shows it, and is told.
    if (taken && !EditorRefusedText && CodePageHasDoubleBytes()) {
        Report(window,
               "This file holds bytes that the system's code page cannot show as they are.\n\n"
               "If you save it, those bytes will be changed.",
               "Scrivet", MB_OK | MB_ICONWARNING);
        return 1;
    }
    ReportNoMemory(window);
    return 0;
}

// The control keeps pasted text as Unicode, and its ANSI text replaces what
// the code page lacks: whether every character has a place there. Under a
// UTF-8 code page every character has.
enum class TextFit { Fits, DoesNotFit, NoMemory };

TextFit TextInCodePage(HWND editor)
{
    if (GetACP() == CP_UTF8)
        return TextFit::Fits;
    int length = GetWindowTextLengthW(editor);
    if (length == 0)
        return TextFit::Fits;
    if (length < 0 || length >= INT_MAX / 2)
        return TextFit::NoMemory;
    UniqueBuffer wide = AllocateTransferBuffer(static_cast<DWORD>(length + 1) * sizeof(wchar_t));
    if (!wide)
        return TextFit::NoMemory;
    auto* characters = reinterpret_cast<wchar_t*>(wide.get());
    int copied = GetWindowTextW(editor, characters, length + 1);
    // Counted only: the bytes themselves come from the ANSI text.
    BOOL usedDefault = FALSE;
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, characters, copied, nullptr, 0, nullptr, &usedDefault);
    return usedDefault ? TextFit::DoesNotFit : TextFit::Fits;
}

// Asks before characters the user sees are stored as others; answers
// whether to go on.
bool MayStoreText(HWND window, int editorId)
{
    switch (TextInCodePage(GetDlgItem(window, editorId))) {
    case TextFit::Fits:
        return true;
    case TextFit::NoMemory:
        ReportNoMemory(window);
        return false;
    case TextFit::DoesNotFit:
        break;
    }
    if (Report(window,
               "This text holds characters that the system's code page cannot store. If you save it, they "
               "will be replaced.\n\nSave anyway?",
               "Scrivet", MB_OKCANCEL | MB_ICONWARNING)
        != IDOK)
        return false;
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));  // the save goes on
    return true;
}

} // namespace

int LoadDocument(HWND window, int editorId)
{
    WaitCursor busy;
    UniqueFile file = OpenFile(DocumentPath, GENERIC_READ, 0, OPEN_EXISTING);
    if (!file) {
        ReportCannotOpen(window);
        return 0;
    }

    // A low part of all ones is also the failure value; the error code tells.
    DWORD sizeHigh = 0;
    SetLastError(NO_ERROR);
    DWORD size = GetFileSize(file.get(), &sizeHigh);
    if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
        ReportCannotRead(window);
        return 0;
    }
    // The length and its NUL must fit the 32-bit count, or the buffer would be
    // smaller than the file and the text cut without a word.
    if (sizeHigh != 0 || size == MAXDWORD) {
        ReportNoMemory(window);
        return 0;
    }

    UniqueBuffer buffer = AllocateTransferBuffer(size + 1);
    if (!buffer) {
        ReportNoMemory(window);
        return 0;
    }
    // Fewer bytes than the file's size would be a cut text taken for the file.
    DWORD bytesRead = 0;
    if (!FileSystem.ReadFile(file.get(), buffer.get(), size, &bytesRead, nullptr) || bytesRead != size) {
        ReportCannotRead(window);
        return 0;
    }
    file.reset();

    // The editor shows the text up to the first NUL, if the file has one.
    buffer.get()[bytesRead] = '\0';
    bool untouched = false;
    if (!ShowInEditor(window, editorId, buffer.get(), lstrlenA(buffer.get()), untouched)) {
        // What the editor holds now may be neither the old text nor the
        // file's: it belongs to no file, and must not be dropped unasked.
        if (!untouched) {
            DocumentPath[0] = '\0';
            DocumentModified = 1;
        }
        return 0;
    }
    return 1;
}

int StoreDocument(HWND window, int editorId)
{
    WaitCursor busy;
    if (!MayStoreText(window, editorId))
        return 0;
    // The text is taken before any file is touched: a failure here must leave
    // the old file as it was.
    UINT copied = 0;
    UniqueBuffer buffer = CopyEditorText(window, editorId, copied);
    if (!buffer) {
        ReportNoMemory(window);
        return 0;
    }
    return SaveSafely(window, DocumentPath, buffer.get(), copied) ? 1 : 0;
}

// Every existing file counts, readable or not, so that replacing one is
// always asked about.
int FileExists(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Moves a document between the editor and the file named by DocumentPath,
// byte for byte: no header, no terminator, no conversion of line ends.
#include "document.h"
#include "editor_text.h"
#include "file_stamp.h"
#include "retry.h"
#include "safe_save.h"
#include "transfer_support.h"

#include <utility>

namespace {

// No sharing while the file is read; another program that has it open for
// a moment (an indexer, a virus scanner, a preview) is waited for.
UniqueFile OpenToLoad(const char* path)
{
    UniqueFile file;
    Retried(
        [&] {
            file = OpenFile(path, GENERIC_READ, 0, OPEN_EXISTING);
            return file != nullptr;
        },
        false);
    return file;
}

void WarnOfNul(HWND window)
{
    Report(window,
           "This file holds a NUL byte, so only the text before it is shown.\n\n"
           "If you save it, the rest of the file will be lost.",
           "Scrivet", MB_OK | MB_ICONWARNING);
}

} // namespace

int LoadDocument(HWND window, int editorId)
{
    WaitCursor busy;
    UniqueFile file = OpenToLoad(DocumentPath);
    if (!file) {
        ReportCannotOpen(window);
        return 0;
    }

    FileStamp stamp;
    if (!StampOf(file.get(), stamp)) {
        ReportCannotRead(window);
        return 0;
    }
    // The length and its NUL must fit the 32-bit count, or the buffer would be
    // smaller than the file and the text cut without a word.
    if (stamp.size >= MAXDWORD) {
        ReportNoMemory(window);
        return 0;
    }
    const DWORD size = static_cast<DWORD>(stamp.size);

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

    // The editor shows the text up to the first NUL, if the file has one;
    // the user is told, since a save would drop the rest.
    buffer.get()[bytesRead] = '\0';
    NoteContent(stamp, buffer.get(), bytesRead);
    const bool cutAtNul = static_cast<DWORD>(lstrlenA(buffer.get())) < bytesRead;
    bool untouched = false;
    if (!ShowInEditor(window, editorId, std::move(buffer), stamp, untouched)) {
        // What the editor holds now may be neither the old text nor the
        // file's: it belongs to no file, and must not be dropped unasked.
        if (!untouched) {
            DocumentPath[0] = '\0';
            DocumentModified = 1;
            ForgetDocumentFile();
        }
        return 0;
    }
    RememberDocumentFile(DocumentName(), stamp);
    if (cutAtNul)
        WarnOfNul(window);
    return 1;
}

int StoreDocument(HWND window, int editorId)
{
    WaitCursor busy;
    const unsigned changes = EditorChanges;
    // The text is taken before any file is touched: a failure here must leave
    // the old file as it was.
    UINT length = 0;
    bool replaced = false;
    UniqueBuffer buffer = TextToStore(window, editorId, length, replaced);
    if (!buffer)
        return 0;
    // The document is known by its long name; the short form the file is
    // reached by is asked anew, and again after the save, whose new file
    // may have another.
    SavePath path;
    SavePathOf(DocumentName(), path);
    const SaveResult result = SaveSafely(window, path, buffer.get(), length);
    if (result == SaveResult::Failed) {
        RememberFailedSave(path.full);
        return 0;
    }
    // The name holds the text, confirmed on the disk or not: the file is
    // the program's own.
    SavePath saved;
    SavePathOf(path.full, saved);
    if (saved.reach[0] != '\0')
        NameDocument(saved.reach, saved.full);
    RememberDocumentFileAt(saved.full, buffer.get(), length);
    // Text typed while a question was up is the user's, not the stored one.
    if (replaced && EditorChanges == changes)
        ShowStoredText(window, editorId, buffer.get());
    // A text the disk did not confirm is not taken for saved (told).
    return result == SaveResult::Saved ? 1 : 0;
}

// Every existing file counts, readable or not, so that replacing one is
// always asked about.
int FileExists(const char* path)
{
    DWORD attributes = FileSystem.GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The document's state, the caption that names it, and tracking of the
// user's edits.
#include "document.h"
#include "long_names.h"

char DocumentPath[MAX_PATH];
int DocumentModified;
int EditorRefusedText;
unsigned EditorChanges;

namespace {

// The document's name, and the path it belongs to.
wchar_t Name[MAX_PATH];
char NamedPath[MAX_PATH];

} // namespace

const wchar_t* DocumentName()
{
    if (lstrcmpA(NamedPath, DocumentPath) != 0) {
        LongName(DocumentPath, Name);
        lstrcpyA(NamedPath, DocumentPath);
    }
    return Name;
}

void NameDocument(const char* path, const wchar_t* name)
{
    if (path != DocumentPath)
        lstrcpynA(DocumentPath, path, MAX_PATH);
    lstrcpynA(NamedPath, path, MAX_PATH);
    lstrcpynW(Name, name, MAX_PATH);
}

// The caption names the file by the name the user knows, in full: its long
// name, whichever name the program reaches it by.
void RefreshTitle(HWND window)
{
    wchar_t caption[MAX_PATH + 32];
    if (DocumentPath[0] != '\0')
        wsprintfW(caption, L"%s - Scrivet", DocumentName());
    else
        lstrcpyW(caption, L"Untitled - Scrivet");
    SetWindowTextW(window, caption);
}

namespace {
bool OwnTextBeingSet;
} // namespace

BOOL SetEditorText(HWND window, int editorId, const char* text)
{
    OwnTextBeingSet = true;
    const BOOL taken = SetDlgItemTextA(window, editorId, text);
    OwnTextBeingSet = false;
    return taken;
}

bool SettingEditorText()
{
    return OwnTextBeingSet;
}

// The editor sends no change notification for text we put into it ourselves
// (a load, or clearing it for New), so only the user's edits set the flag;
// text another program sets is counted by the editor's procedure.
void TrackEditorNotification(int notificationCode)
{
    if (notificationCode == EN_CHANGE) {
        DocumentModified = 1;
        ++EditorChanges;
    }
    // Out of memory, or past its limit: the load asks after this.
    if (notificationCode == EN_ERRSPACE || notificationCode == EN_MAXTEXT)
        EditorRefusedText = 1;
}

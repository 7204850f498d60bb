// The four file commands: New, Open, Save and Save As.
#include "document.h"
#include "file_stamp.h"

namespace {

// Runs the Save dialog, which always starts empty, and takes the chosen path
// once the user has agreed to replace an existing file. Answers 1 when
// DocumentPath now holds the chosen path, 0 when the user abandoned.
int ChooseSavePath(HWND window)
{
    char path[MAX_PATH] = {};
    wchar_t name[MAX_PATH];
    if (!AskSavePath(window, path, MAX_PATH, name) || !ConfirmReplace(window, path))
        return 0;
    NameDocument(path, name);
    // Replacing what is there has been asked about: nothing to compare with.
    ForgetDocumentFile();
    return 1;
}

} // namespace

void FileNew(HWND window)
{
    if (!QuerySaveChanges(window))
        return;
    SetEditorText(window, EDITOR_ID, "");
    DocumentModified = 0;
    DocumentPath[0] = '\0';
    ForgetDocumentFile();
    RefreshTitle(window);
}

void FileOpen(HWND window)
{
    if (!QuerySaveChanges(window))
        return;

    // The dialog edits DocumentPath in place; a failed or cancelled dialog,
    // or a file that did not load, must leave the path and the name of the
    // text we hold.
    char previousPath[MAX_PATH];
    wchar_t previousName[MAX_PATH];
    lstrcpyA(previousPath, DocumentPath);
    lstrcpyW(previousName, DocumentName());
    wchar_t name[MAX_PATH];
    if (!AskOpenPath(window, DocumentPath, MAX_PATH, name)) {
        NameDocument(previousPath, previousName);
        return;
    }
    NameDocument(DocumentPath, name);
    if (LoadDocument(window, EDITOR_ID))
        DocumentModified = 0;
    else if (DocumentPath[0] != '\0')
        NameDocument(previousPath, previousName);  // the editor still holds the previous text
    RefreshTitle(window);
}

int FileSave(HWND window)
{
    if (DocumentPath[0] == '\0' && !ChooseSavePath(window))
        return 0;
    // Another program's change to the file is not overwritten unasked: the
    // save asks once it holds the file. Text that reaches the editor while a
    // question is up is not in the file.
    const unsigned changes = EditorChanges;
    int stored = StoreDocument(window, EDITOR_ID);
    if (stored && EditorChanges == changes)
        DocumentModified = 0;
    RefreshTitle(window);
    return stored;
}

int FileSaveAs(HWND window)
{
    if (!ChooseSavePath(window))
        return 0;
    return FileSave(window);
}

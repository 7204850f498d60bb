// The questions the file commands put to the user before they drop or
// replace anything.
#include "document.h"

int QuerySaveChanges(HWND window)
{
    if (!DocumentModified)
        return 1;

    char question[2 * MAX_PATH];
    wsprintfA(question, "The text in the file %s has changed\n\nDo you want to save it?",
              DocumentPath[0] != '\0' ? DocumentPath : "Untitled");
    switch (MessageBoxA(window, question, "Scrivet", MB_YESNOCANCEL | MB_ICONWARNING)) {
    case IDYES:
        // Always through the Save dialog, even when the document has a path.
        return FileSaveAs(window);
    case IDCANCEL:
        return 0;
    default:
        return 1;
    }
}

int ConfirmReplace(HWND owner, const char* path)
{
    if (!FileExists(path))
        return 1;

    char question[2 * MAX_PATH];
    wsprintfA(question, "%s\nAlready exists, do you want to replace it?", path);
    return MessageBoxA(owner, question, "Save as", MB_YESNO | MB_ICONWARNING) == IDYES;
}

int ConfirmReplaceChanged(HWND window)
{
    char question[2 * MAX_PATH];
    wsprintfA(question,
              "The file %s has been changed by another program since it was opened or saved.\n\n"
              "Do you want to replace it with this text?",
              DocumentPath);
    return MessageBoxA(window, question, "Scrivet", MB_YESNO | MB_ICONWARNING) == IDYES;
}

// The questions the file commands put to the user before they drop or
// replace anything. Each names the file by the name the user knows, in
// full: its long name, whichever name the program reaches it by.
#include "document.h"
#include "long_names.h"

namespace {

int Ask(HWND owner, const wchar_t* format, const wchar_t* name, const wchar_t* caption, UINT style)
{
    wchar_t question[2 * MAX_PATH];
    wsprintfW(question, format, name);
    return MessageBoxW(owner, question, caption, style);
}

} // namespace

// Text that reached the editor while the save's own question was up is in
// no file: the command goes on only once nothing unsaved is left, so that
// text is asked about again.
int QuerySaveChanges(HWND window)
{
    while (DocumentModified) {
        switch (Ask(window, L"The text in the file %s has changed\n\nDo you want to save it?",
                    DocumentPath[0] != '\0' ? DocumentName() : L"Untitled", L"Scrivet",
                    MB_YESNOCANCEL | MB_ICONWARNING)) {
        case IDYES:
            // Always through the Save dialog, even when the document has a path.
            if (!FileSaveAs(window))
                return 0;
            break;
        case IDCANCEL:
            return 0;
        default:
            return 1;
        }
    }
    return 1;
}

int ConfirmReplace(HWND owner, const char* path)
{
    if (!FileExists(path))
        return 1;
    wchar_t name[MAX_PATH];
    LongName(path, name);
    return Ask(owner, L"%s\nAlready exists, do you want to replace it?", name, L"Save as", MB_YESNO | MB_ICONWARNING)
        == IDYES;
}

// Enter pressed a moment too late while typing must not overwrite the
// other program's change: No is the default.
int ConfirmReplaceChanged(HWND window)
{
    return Ask(window,
               L"The file %s has been changed by another program since it was opened or saved.\n\n"
               L"Do you want to replace it with this text?",
               DocumentName(), L"Scrivet", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2)
        == IDYES;
}

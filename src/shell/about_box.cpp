// The About box: shown modally from Help, About ... and its accelerators.
#include "shell.h"

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        // The platform gives the focus to the first control that takes it: OK.
        return TRUE;
    case WM_COMMAND:
        // OK, Enter, Esc and the close button all arrive here.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        break;
    }
    return FALSE;
}

// The document's state, the caption that names it, and tracking of the
// user's edits.
#include "document.h"

char DocumentPath[MAX_PATH];
int DocumentModified;
int EditorRefusedText;

void RefreshTitle(HWND window)
{
    char caption[MAX_PATH + 32];
    if (DocumentPath[0] != '\0')
        wsprintfA(caption, "%s - Scrivet", DocumentPath);
    else
        lstrcpyA(caption, "Untitled - Scrivet");
    SetWindowTextA(window, caption);
}

// The editor sends no change notification for text we put into it ourselves
// (a load, or clearing it for New), so only the user's edits set the flag.
void TrackEditorNotification(int notificationCode)
{
    if (notificationCode == EN_CHANGE)
        DocumentModified = 1;
    // Out of memory, or past its limit: the load asks after this.
    if (notificationCode == EN_ERRSPACE || notificationCode == EN_MAXTEXT)
        EditorRefusedText = 1;
}

// The pause between the tries of a save's step.
#include "retry.h"

#include "file_calls.h"

// Windows takes a window that has not looked at its messages for five
// seconds for one that hangs: it ghosts it and offers to end the program,
// which would end the save midway. A look that takes nothing from the
// queue (PM_NOREMOVE) before each pause keeps the window answering what
// other programs send it, however long a save's tries go on together.
void PauseBeforeRetry(DWORD milliseconds)
{
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
    FileSystem.Sleep(milliseconds);
}

// The floor for start-up and memory: the least a Win32 program can do to
// show one window with a multi-line edit child, built the same way as the
// editor. With a file argument it also holds that file's text in its edit
// control, as the editor does after opening it, for its peak memory to be
// read. Without one it answers the program's Open command as the least
// program would, through the system's Open dialog.
#include "floor.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int showCommand)
{
    HWND window = CreateFloorWindow(instance, "SCRIVETFLOOR", showCommand);
    if (commandLine && *commandLine) {
        FloorOpen(window, FloorEditorId, commandLine);
        // The bench script reads this process's peak from outside meanwhile.
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "loaded\n", 7, &written, nullptr);
        Sleep(3000);
        return 0;
    }
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}

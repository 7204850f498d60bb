// For the test session: holds Wine's desktop open until the session ends
// it. The server closes a desktop a few seconds after its last program
// goes, and the next program to make a window starts a new one, which
// keeps that program's output open (a test's, which ctest then waits for).
// Usage: keep_desktop
#include <windows.h>

int main()
{
    if (!GetDesktopWindow())
        return 1;
    Sleep(INFINITE);
    return 0;
}

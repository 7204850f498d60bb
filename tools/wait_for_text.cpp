// For the screenshots of make run: waits, within a bound, until the running
// editor holds at least the given number of characters, so that a picture
// taken after typing shows all of it. Exits 0 once it does, 1 if it never did.
// Usage: wait_for_text LENGTH
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const LRESULT wanted = std::atol(argv[1]);
    for (int i = 0; i < 600; ++i) {
        HWND window = FindWindowA("SCRIVET", nullptr);
        HWND editor = window ? GetDlgItem(window, 1000) : nullptr;
        if (editor && SendMessageA(editor, WM_GETTEXTLENGTH, 0, 0) >= wanted)
            return 0;
        Sleep(50);
    }
    return 1;
}

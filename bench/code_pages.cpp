// How many of a document's bytes the edit control gives back unchanged
// under the process's code page: every byte 1 to 255, then lead bytes of
// double-byte code pages each with an arbitrary trail byte, 40,255 in all.
// Prints: code-page ACP BYTES-BACK FIRST-DIFFERENCE (0 for none)
#include <windows.h>

#include <cstdio>
#include <string>

int main()
{
    std::string bytes;
    for (int c = 1; c < 256; ++c)
        bytes += static_cast<char>(c);
    for (int i = 0; bytes.size() < 40255; ++i) {
        bytes += static_cast<char>(0x81 + i % 0x7E);
        bytes += static_cast<char>(1 + (i * 37) % 255);
    }
    bytes.resize(40255);
    HWND editor = CreateWindowA("EDIT", "", ES_MULTILINE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    SendMessageA(editor, EM_SETLIMITTEXT, 0, 0);
    SetWindowTextA(editor, bytes.c_str());
    std::string back(GetWindowTextLengthA(editor) + 1, '\0');
    back.resize(GetWindowTextA(editor, &back[0], static_cast<int>(back.size())));
    size_t first = 0;
    while (first < bytes.size() && first < back.size() && bytes[first] == back[first])
        ++first;
    bool same = back == bytes;
    std::printf("code-page %u %zu %zu\n", GetACP(), back.size(), same ? 0 : first + 1);
    DestroyWindow(editor);
    return 0;
}

// Opens or saves one document with the program's own transfer code, or with
// the floor (one read or write of the same bytes), natively, for callgrind.
// Usage: transfer_harness open|open-floor|save|save-floor FILE
#include "document.h"

#include <cstdio>

char DocumentPath[MAX_PATH];
int DocumentModified;
int EditorRefusedText;
unsigned EditorChanges;

// The harness's paths are long names.
const wchar_t* DocumentName()
{
    static wchar_t name[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, DocumentPath, -1, name, MAX_PATH);
    return name;
}

void NameDocument(const char* path, const wchar_t*)
{
    if (path != DocumentPath)
        std::snprintf(DocumentPath, MAX_PATH, "%s", path);
}

// No document file is remembered here, so a save never asks.
int ConfirmReplaceChanged(HWND)
{
    return 1;
}

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    std::string mode = argv[1];
    std::snprintf(DocumentPath, MAX_PATH, "%s", argv[2]);
    HWND editor = nullptr;
    if (mode == "open")
        return LoadDocument(editor, 1000) ? 0 : 1;
    if (mode == "save" || mode == "save-floor") {
        NativeEditorText.assign(10u << 20, 'x');
        if (mode == "save")
            return StoreDocument(editor, 1000) ? 0 : 1;
        // The floor: the control's giving of its text and one write.
        std::size_t length = static_cast<std::size_t>(GetWindowTextLengthA(editor));
        char* text = static_cast<char*>(std::malloc(length + 1));
        GetDlgItemTextA(editor, 1000, text, static_cast<int>(length + 1));
        int file = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
        bool written = write(file, text, length) == static_cast<ssize_t>(length);
        close(file);
        std::free(text);
        return written ? 0 : 1;
    }
    if (mode == "open-floor") {
        // The floor: one read of the file and the control's taking of it.
        int file = open(argv[2], O_RDONLY);
        struct stat info;
        fstat(file, &info);
        std::size_t size = static_cast<std::size_t>(info.st_size);
        char* text = static_cast<char*>(std::malloc(size + 1));
        ssize_t got = read(file, text, size);
        close(file);
        text[got < 0 ? 0 : got] = '\0';
        SetDlgItemTextA(editor, 1000, text);
        std::free(text);
        return got == static_cast<ssize_t>(size) ? 0 : 1;
    }
    return 2;
}

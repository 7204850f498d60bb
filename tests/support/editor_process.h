// Drives the real scrivet.exe from outside, as a user would: its own
// process, real keyboard and mouse input, and the windows it shows.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

class EditorProcess {
public:
    // Starts the built program (or the copy of it named) and waits for its
    // main window.
    EditorProcess();
    explicit EditorProcess(const std::string& program);
    // Ends the program if it is still running.
    ~EditorProcess();
    EditorProcess(const EditorProcess&) = delete;
    EditorProcess& operator=(const EditorProcess&) = delete;

    HWND Window() const { return window_; }
    HWND Editor() const { return GetDlgItem(window_, 1000); }
    std::string Caption() const;
    std::string Text() const;
    // The editor's text as it keeps it, in Unicode.
    std::wstring UnicodeText() const;
    // The window that has the keyboard focus in the program.
    HWND Focus() const;
    // Brings the program to the front, so input reaches it.
    void Activate() const;

    // A dialog of the program's with this caption (any caption when it is
    // empty), once it is shown; null when none came.
    HWND WaitForDialog(const std::string& caption) const;
    // A message box with this caption, checked to say this text; null (and a
    // failed test) when none came.
    HWND WaitForMessage(const std::string& caption, const std::string& text) const;
    // Types the path into the file dialog with this caption and confirms it.
    void ChooseInFileDialog(const std::string& caption, const std::string& path) const;
    // True once the program has ended; its exit code goes to exitCode.
    bool WaitForExit(DWORD& exitCode) const;
    bool Running() const;

private:
    PROCESS_INFORMATION process_ = {};
    HWND window_ = nullptr;
};

// Waits, within a generous bound, until the condition holds; answers whether
// it did. Used to let the other process catch up, never to time it.
bool WaitUntil(const std::function<bool()>& condition);

std::string TextOf(HWND window);
// The message of a message box.
std::string MessageOf(HWND box);

// Real input, through the system's input stream to the foreground window.
// Picks File, then the item with this mnemonic.
void PickFromFileMenu(char mnemonic);
void TypeText(const std::string& text);
// Types the characters as a keyboard of any language delivers them: as
// Unicode keys, which the program's message loop turns into characters.
void TypeUnicode(const std::wstring& text);
void PressKey(WORD virtualKey);
// The key that types this character, with Alt held (and Shift where the
// character needs it).
void PressAltCharacter(char c);
void PressWithCtrl(WORD virtualKey);
void ClickAt(POINT screenPoint);
// Clicks the close box in the caption of a window.
void ClickCloseBox(HWND window);
// Puts text on the clipboard, as another program's copy would.
void PutOnClipboard(const std::string& text);
// The same in Unicode, with characters any code page may lack.
void PutOnClipboard(const std::wstring& text);
// Clicks in the middle of a window.
void ClickInside(HWND window);

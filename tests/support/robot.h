// The test robot: answers the modal windows that appear on the test's thread
// from a script queued beforehand, and records what each window showed.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

// What one modal window showed when it appeared.
struct SeenWindow {
    bool fileDialog = false;
    std::string caption;
    std::wstring wideCaption;
    HWND owner = nullptr;
    // Message boxes and other dialogs
    std::string text;           // the message (control 0xFFFF)
    std::wstring wideText;      // the same, as Unicode
    std::vector<int> buttons;   // visible push buttons, in the box's order
    int defaultButton = 0;      // the one Enter presses
    HICON icon = nullptr;       // the icon shown, null for none
    // File dialogs
    std::string fileName;       // the initial file name
    std::wstring wideFileName;  // the same, as Unicode
    std::string folder;         // the folder it starts in
    std::vector<std::string> filters;
    int filterIndex = -1;       // the preselected filter, counted from 0
    bool readOnlyBox = false;   // the "Open as read-only" box is shown
};

// How many dialogs and message boxes the test's thread shows now.
int DialogsOnScreen();

class Robot {
public:
    Robot();
    ~Robot();
    Robot(const Robot&) = delete;
    Robot& operator=(const Robot&) = delete;

    // The next modal window is a message box or dialog: press this button.
    void Press(int button);
    // The next modal window is a file dialog: type the path and confirm it.
    void ChooseFile(const std::string& path);
    // The same with a name typed in Unicode, as the wide dialogs take it.
    void ChooseFile(const std::wstring& path);
    // The next modal window is a file dialog: cancel it.
    void CancelFileDialog();
    // Runs this while the window last scripted is up, before answering it.
    void WhileShown(std::function<void()> action);
    // Answers every message box that no scripted answer awaits with this
    // button, or, a question without it, with No (0: none, the default,
    // where each one is a failure).
    void PressForAnyOther(int button) { anyOther_ = button; }

    const std::vector<SeenWindow>& Seen() const { return seen_; }
    // Lets go of what was seen, so a count of the process's memory leaves
    // the robot's own records out.
    void ForgetSeen() { std::vector<SeenWindow>().swap(seen_); }
    // The last window seen; fails the test when none was.
    const SeenWindow& Last() const;
    // Fails the test for every scripted answer that no window used.
    void ExpectScriptDone();

private:
    struct Answer {
        bool fileDialog;
        int button;
        std::string path;
        std::wstring widePath;
        std::function<void()> whileShown;
    };

    static LRESULT CALLBACK CbtHook(int code, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK MessageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Respond(HWND dialog);

    HHOOK hook_ = nullptr;
    HWND messages_ = nullptr;
    std::vector<HWND> handled_;
    std::deque<Answer> script_;
    std::vector<SeenWindow> seen_;
    int anyOther_ = 0;
};

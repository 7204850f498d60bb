// Starting the real program and working it through real input.
#include "editor_process.h"

#include "built_program.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A visible top-level window of one process, by class and, where given,
// by caption.
struct WindowSearch {
    DWORD processId;
    const char* className;
    // Null accepts a window with any caption.
    const std::string* caption;
    // Must start out null, since WaitForWindow takes anything else as a match.
    HWND found;
};

// EnumWindows calls this for top-level windows in turn. FALSE ends the enumeration at the first
// match, TRUE goes on to the next window.
BOOL CALLBACK MatchWindow(HWND window, LPARAM lParam)
{
    auto* search = reinterpret_cast<WindowSearch*>(lParam);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char className[32] = "";
    GetClassNameA(window, className, sizeof className);
    // The caption is compared last because TextOf sends messages that wait for an answer; by then
    // the window is known to belong to the process sought.
    if (owner == search->processId && lstrcmpA(className, search->className) == 0 && IsWindowVisible(window)
        && (!search->caption || TextOf(window) == *search->caption)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND WaitForWindow(WindowSearch search)
{
    WaitUntil([&] {
        // EnumWindows also returns FALSE when the callback stops it, so success is read from found
        // instead.
        EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
    });
    return search.found;
}

void Send(std::vector<INPUT> inputs)
{
    // One call puts the whole batch into the input stream, so no other input falls between a
    // modifier and its key.
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    // Let the program take the keys before the next ones come.
    Sleep(30);
}

INPUT Key(WORD virtualKey, bool up)
{
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

// Presses the key with the modifiers held, then lets them go.
void PressWith(std::vector<WORD> modifiers, WORD virtualKey)
{
    std::vector<INPUT> inputs;
    for (WORD modifier : modifiers)
        inputs.push_back(Key(modifier, false));
    inputs.push_back(Key(virtualKey, false));
    inputs.push_back(Key(virtualKey, true));
    // Released in reverse order: Ctrl and Shift with S give Ctrl down, Shift down, S down, S up,
    // Shift up, Ctrl up.
    for (auto modifier = modifiers.rbegin(); modifier != modifiers.rend(); ++modifier)
        inputs.push_back(Key(*modifier, true));
    Send(inputs);
}

// The key and modifiers that type a character on the current layout.
void PressCharacter(char c, std::vector<WORD> modifiers)
{
    // The low byte is the virtual key, the high byte the shift state with Shift as bit 1. On a US
    // layout 'A' gives 0x0141: Shift and key 0x41.
    SHORT key = VkKeyScanA(c);
    if (HIBYTE(key) & 1)
        modifiers.push_back(VK_SHIFT);
    PressWith(modifiers, LOBYTE(key));
}

} // namespace

void TypeUnicode(const std::wstring& text)
{
    for (wchar_t c : text) {
        INPUT down = {};
        down.type = INPUT_KEYBOARD;
        // With KEYEVENTF_UNICODE the scan field carries the UTF-16 unit and wVk has to stay 0. A
        // character made of two units goes out as two key pairs.
        down.ki.wScan = c;
        down.ki.dwFlags = KEYEVENTF_UNICODE;
        INPUT up = down;
        up.ki.dwFlags |= KEYEVENTF_KEYUP;
        Send({down, up});
    }
}

bool WaitUntil(const std::function<bool()>& condition)
{
    // 600 rounds of 50 ms make about 30 seconds, plus the time the condition itself takes.
    for (int i = 0; i < 600; ++i) {
        if (condition())
            return true;
        Sleep(50);
    }
    // One last look, for a condition that came true during the final sleep.
    return condition();
}

std::string TextOf(HWND window)
{
    // WM_GETTEXT is carried across processes by the system.
    int length = static_cast<int>(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0));
    std::vector<char> text(length + 1);
    // The count really copied replaces the first one, which may be too large or out of date if the
    // text changed in between.
    length = static_cast<int>(SendMessageA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
    return std::string(text.data(), length);
}

std::string MessageOf(HWND box)
{
    // The message is the box's child control with the id 0xFFFF.
    return TextOf(GetDlgItem(box, 0xFFFF));
}

EditorProcess::EditorProcess() : EditorProcess(BuiltProgramPath()) {}

EditorProcess::EditorProcess(const std::string& program)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    if (!CreateProcessA(program.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process_)) {
        ADD_FAILURE() << "cannot start " << program;
        return;
    }
    window_ = WaitForWindow({process_.dwProcessId, "SCRIVET", nullptr, nullptr});
    EXPECT_NE(window_, nullptr) << "the main window never appeared";
    Activate();
    // Keys reach the editor only once it has the focus, which Wine gives it
    // only after activating the window: on two busy cores a menu's keys
    // sent before that were typed into the text.
    WaitUntil([&] { return Focus() == Editor(); });
}

EditorProcess::~EditorProcess()
{
    if (!process_.hProcess)
        return;
    if (Running()) {
        TerminateProcess(process_.hProcess, 1);
        // TerminateProcess returns before the process is gone, so this gives it up to 10 seconds
        // to end.
        WaitForSingleObject(process_.hProcess, 10000);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
}

std::wstring EditorProcess::UnicodeText() const
{
    // Carried across processes in Unicode when asked for in Unicode.
    HWND editor = Editor();
    int length = static_cast<int>(SendMessageW(editor, WM_GETTEXTLENGTH, 0, 0));
    std::vector<wchar_t> text(static_cast<size_t>(length) + 1);
    length = static_cast<int>(SendMessageW(editor, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
    return std::wstring(text.data(), static_cast<size_t>(length));
}

std::string EditorProcess::Caption() const
{
    return TextOf(window_);
}

std::string EditorProcess::Text() const
{
    return TextOf(Editor());
}

HWND EditorProcess::Focus() const
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    // GetFocus would know only the calling thread's focus. This asks the program's first thread;
    // if the call fails, info stays zeroed and the answer is null.
    GetGUIThreadInfo(process_.dwThreadId, &info);
    return info.hwndFocus;
}

void EditorProcess::Activate() const
{
    SetForegroundWindow(window_);
    // Input sent before the switch has taken effect would go to another window.
    WaitUntil([&] { return GetForegroundWindow() == window_; });
}

HWND EditorProcess::WaitForDialog(const std::string& caption) const
{
    // Message boxes and file dialogs share this window class, so only the caption tells them
    // apart.
    HWND dialog = WaitForWindow({process_.dwProcessId, "#32770", caption.empty() ? nullptr : &caption, nullptr});
    if (dialog) {
        // A dialog takes keys once it is the foreground window.
        WaitUntil([&] { return GetForegroundWindow() == dialog; });
        Sleep(200);
    }
    return dialog;
}

HWND EditorProcess::WaitForMessage(const std::string& caption, const std::string& text) const
{
    HWND box = WaitForDialog(caption);
    EXPECT_NE(box, nullptr) << "no \"" << caption << "\" box saying \"" << text << "\"";
    if (box) {
        // A wrong text fails the test, but the box is still returned so that the caller can close
        // it.
        EXPECT_EQ(MessageOf(box), text);
    }
    return box;
}

void EditorProcess::ChooseInFileDialog(const std::string& caption, const std::string& path) const
{
    if (!WaitForDialog(caption)) {
        ADD_FAILURE() << "no \"" << caption << "\" dialog";
        return;
    }
    TypeText(path);
    PressKey(VK_RETURN);
}

bool EditorProcess::Running() const
{
    // A zero timeout only asks for the state: a process handle is signaled once the process has
    // ended.
    return WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT;
}

bool EditorProcess::WaitForExit(DWORD& exitCode) const
{
    // After 30 seconds without an end, exitCode is left as the caller had it.
    if (WaitForSingleObject(process_.hProcess, 30000) != WAIT_OBJECT_0)
        return false;
    GetExitCodeProcess(process_.hProcess, &exitCode);
    return true;
}

void TypeText(const std::string& text)
{
    for (char c : text) {
        if (c == '\n') {
            PressKey(VK_RETURN);
            continue;
        }
        PressCharacter(c, {});
    }
}

void PressKey(WORD virtualKey)
{
    PressWith({}, virtualKey);
}

void PickFromFileMenu(char mnemonic)
{
    PressAltCharacter('f');
    // The cast works for capitals and digits, whose virtual keys equal their character codes: 'S'
    // is 0x53, the S key, while 's' is 0x73, which is F4.
    PressKey(static_cast<WORD>(mnemonic));
}

void PressAltCharacter(char c)
{
    PressCharacter(c, {VK_MENU});
}

void PressWithCtrl(WORD virtualKey)
{
    PressWith({VK_CONTROL}, virtualKey);
}

void ClickAt(POINT point)
{
    INPUT move = {};
    move.type = INPUT_MOUSE;
    // Absolute coordinates run from 0 to 65535 across the primary screen. On one 1920 pixels wide,
    // x = 1919 gives 65535 and x = 960 gives 32784.
    move.mi.dx = point.x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
    move.mi.dy = point.y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
    move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    INPUT down = move, up = move;
    // Without MOUSEEVENTF_MOVE the button events act where the pointer stands, so the move has to
    // be sent first.
    down.mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
    up.mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
    Send({move});
    Send({down, up});
}

void ClickCloseBox(HWND window)
{
    // Find the close box by asking the window itself what lies under a point,
    // scanning along its caption from the right.
    RECT frame;
    GetWindowRect(window, &frame);
    int captionY = frame.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
    for (int x = frame.right - 1; x > frame.left; --x) {
        LRESULT hit = SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(x, captionY));
        if (hit == HTCLOSE) {
            // The first hit from the right is the box's outermost column, so 4 pixels further left
            // lies inside it.
            ClickAt({x - 4, captionY});
            return;
        }
    }
    ADD_FAILURE() << "no close box found";
}

void PutOnClipboard(const std::string& text)
{
    // Another test's text put there meanwhile would be pasted instead.
    OwnUntilTheEnd("clipboard");
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    lstrcpyA(static_cast<char*>(GlobalLock(block)), text.c_str());
    GlobalUnlock(block);
    // Once this succeeds the system owns the block, so it must not be freed here.
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
}

void ClickInside(HWND window)
{
    RECT area;
    GetWindowRect(window, &area);
    // The click goes to whatever window is on top at that point, so the middle must be uncovered.
    ClickAt({(area.left + area.right) / 2, (area.top + area.bottom) / 2});
}

void PutOnClipboard(const std::wstring& text)
{
    OwnUntilTheEnd("clipboard");
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // The size is in bytes: 5 characters and the terminating null take 12.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    lstrcpyW(static_cast<wchar_t*>(GlobalLock(block)), text.c_str());
    GlobalUnlock(block);
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
}

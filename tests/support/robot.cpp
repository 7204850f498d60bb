// The test robot: a WH_CBT hook on the test's thread notices each modal
// window as it is activated and answers it from the queued script.
#include "robot.h"

#include <gtest/gtest.h>

#include <commdlg.h>

#include <algorithm>

namespace {

// Control ids that Inspect looks up: the first two in message boxes, the other three in file
// dialogs. Whether a FileNameId control exists is also what tells the two kinds of window apart.
constexpr int MessageTextId = 0xFFFF;
constexpr int MessageIconId = 0x440;
constexpr int FileNameId = 0x47C;
constexpr int FileTypeId = 0x470;
constexpr int ReadOnlyBoxId = 0x410;
// Carries a dialog's handle in wParam from CbtHook to MessageProc, which hands it to Respond.
constexpr UINT WM_ROBOT_ANSWER = WM_APP + 1;
const char RobotClass[] = "ScrivetTestRobot";

// The hook and the window procedure are static callbacks with no pointer to the robot, so they
// find it here. There is room for one robot at a time.
Robot* ActiveRobot;

// The buffer starts out empty, so a control that does not exist reads as an empty string. Text
// past 1023 characters is cut.
std::string WindowText(HWND window)
{
    char text[1024] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

std::wstring WideWindowText(HWND window)
{
    wchar_t text[1024] = L"";
    GetWindowTextW(window, text, 1024);
    return text;
}

// The system gives this class name to its dialog boxes, and message boxes and file dialogs have it
// too, so one comparison covers them.
bool IsDialog(HWND window)
{
    char className[32] = "";
    GetClassNameA(window, className, sizeof className);
    return lstrcmpA(className, "#32770") == 0;
}

// Called by EnumChildWindows with the vector to fill in lParam. Check boxes, radio buttons and
// group boxes are of class Button as well; the type bits of the style sort them out. They are a
// number and not separate flags, hence the mask before comparing.
BOOL CALLBACK CollectButton(HWND child, LPARAM lParam)
{
    char className[32] = "";
    GetClassNameA(child, className, sizeof className);
    LONG style = GetWindowLongA(child, GWL_STYLE);
    LONG kind = style & BS_TYPEMASK;
    if (lstrcmpiA(className, "Button") == 0 && (style & WS_VISIBLE)
        && (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON))
        reinterpret_cast<std::vector<int>*>(lParam)->push_back(GetDlgCtrlID(child));
    return TRUE;
}

SeenWindow Inspect(HWND dialog)
{
    SeenWindow seen;
    seen.caption = WindowText(dialog);
    seen.wideCaption = WideWindowText(dialog);
    seen.owner = GetWindow(dialog, GW_OWNER);
    seen.fileDialog = GetDlgItem(dialog, FileNameId) != nullptr;
    if (seen.fileDialog) {
        seen.fileName = WindowText(GetDlgItem(dialog, FileNameId));
        seen.wideFileName = WideWindowText(GetDlgItem(dialog, FileNameId));
        // The program's dialogs are wide ones.
        wchar_t folder[MAX_PATH] = L"";
        SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(folder));
        char ansiFolder[2 * MAX_PATH] = "";
        WideCharToMultiByte(CP_ACP, 0, folder, -1, ansiFolder, sizeof ansiFolder, nullptr, nullptr);
        seen.folder = ansiFolder;
        HWND types = GetDlgItem(dialog, FileTypeId);
        int count = static_cast<int>(SendMessageA(types, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            char name[256] = "";
            SendMessageA(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(name));
            seen.filters.push_back(name);
        }
        seen.filterIndex = static_cast<int>(SendMessageA(types, CB_GETCURSEL, 0, 0));
        HWND readOnly = GetDlgItem(dialog, ReadOnlyBoxId);
        seen.readOnlyBox = readOnly && IsWindowVisible(readOnly);
    } else {
        seen.text = WindowText(GetDlgItem(dialog, MessageTextId));
        seen.wideText = WideWindowText(GetDlgItem(dialog, MessageTextId));
        EnumChildWindows(dialog, CollectButton, reinterpret_cast<LPARAM>(&seen.buttons));
        // The button drawn as the default, which Enter presses.
        for (int id : seen.buttons) {
            if ((GetWindowLongA(GetDlgItem(dialog, id), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                seen.defaultButton = id;
        }
        HWND icon = GetDlgItem(dialog, MessageIconId);
        if (icon && (GetWindowLongA(icon, GWL_STYLE) & WS_VISIBLE))
            seen.icon = reinterpret_cast<HICON>(SendMessageA(icon, STM_GETICON, 0, 0));
    }
    return seen;
}

// Names a window in a failure message. Inspect records no text for a file dialog, so its second
// pair of quotes is empty.
std::string Describe(const SeenWindow& seen)
{
    return (seen.fileDialog ? "file dialog \"" : "dialog \"") + seen.caption + "\" \"" + seen.text + "\"";
}

BOOL CALLBACK CountDialog(HWND window, LPARAM lParam)
{
    if (IsWindowVisible(window) && IsDialog(window))
        ++*reinterpret_cast<int*>(lParam);
    return TRUE;
}

} // namespace

int DialogsOnScreen()
{
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountDialog, reinterpret_cast<LPARAM>(&count));
    return count;
}

// The order matters: the message window and ActiveRobot are in place before the hook, which uses
// both as soon as a window is activated. The result of RegisterClassA is not looked at, because a
// second robot in the same process finds the class still registered and the call fails without
// harm.
Robot::Robot()
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = MessageProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = RobotClass;
    RegisterClassA(&windowClass);
    // A message-only window is never shown, yet its messages are dispatched by whatever loop runs
    // on this thread, a dialog's own modal loop included. That is how the robot gets to run while
    // the test's call is blocked.
    messages_ = CreateWindowA(RobotClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              windowClass.hInstance, nullptr);
    ActiveRobot = this;
    hook_ = SetWindowsHookExA(WH_CBT, CbtHook, nullptr, GetCurrentThreadId());
}

// The hook goes first, so that no activation is posted to a window that has been destroyed.
Robot::~Robot()
{
    UnhookWindowsHookEx(hook_);
    DestroyWindow(messages_);
    ActiveRobot = nullptr;
}

void Robot::Press(int button)
{
    script_.push_back({false, button, "", L"", {}});
}

void Robot::ChooseFile(const std::string& path)
{
    script_.push_back({true, IDOK, path, L"", {}});
}

// Respond goes by widePath being non-empty to choose the Unicode call.
void Robot::ChooseFile(const std::wstring& path)
{
    script_.push_back({true, IDOK, "", path, {}});
}

void Robot::CancelFileDialog()
{
    script_.push_back({true, IDCANCEL, "", L"", {}});
}

// The action goes to the answer queued last, so call this right after Press, ChooseFile or
// CancelFileDialog. A second call for the same answer replaces the first action.
void Robot::WhileShown(std::function<void()> action)
{
    if (script_.empty())
        ADD_FAILURE() << "WhileShown needs a scripted window";
    else
        script_.back().whileShown = std::move(action);
}

// The static empty record gives the reference something to refer to after the failure. Otherwise
// it points into seen_, so it holds until another window is recorded or ForgetSeen is called.
const SeenWindow& Robot::Last() const
{
    static const SeenWindow none;
    EXPECT_FALSE(seen_.empty()) << "no modal window appeared";
    return seen_.empty() ? none : seen_.back();
}

// Clearing the script keeps a second call from reporting the same answers again.
void Robot::ExpectScriptDone()
{
    for (const Answer& answer : script_)
        ADD_FAILURE() << "an expected " << (answer.fileDialog ? "file dialog" : "message box")
                      << " never appeared";
    script_.clear();
}

// A window is noticed when it is first activated; it is answered from its own
// modal loop, once the dialog has finished setting itself up.
LRESULT CALLBACK Robot::CbtHook(int code, WPARAM wParam, LPARAM lParam)
{
    Robot* robot = ActiveRobot;
    HWND window = reinterpret_cast<HWND>(wParam);
    // A window is activated again whenever the user or the program returns to it; handled_ makes
    // sure it is answered once.
    if (robot && code == HCBT_ACTIVATE && IsDialog(window)
        && std::find(robot->handled_.begin(), robot->handled_.end(), window) == robot->handled_.end()) {
        robot->handled_.push_back(window);
        PostMessageA(robot->messages_, WM_ROBOT_ANSWER, wParam, 0);
    }
    // Windows reuses handle values. If a destroyed window stayed in handled_, a later dialog with
    // the same handle would get no answer. The timer in MessageProc also relies on this to tell
    // that a dialog has closed.
    if (robot && code == HCBT_DESTROYWND)
        robot->handled_.erase(std::remove(robot->handled_.begin(), robot->handled_.end(), window),
                              robot->handled_.end());
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK Robot::MessageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ROBOT_ANSWER && ActiveRobot) {
        ActiveRobot->Respond(reinterpret_cast<HWND>(wParam));
        return 0;
    }
    if (message == WM_TIMER && ActiveRobot) {
        // A file dialog that took our path may stay open (a folder's path
        // opens the folder instead); fail rather than wait for ever.
        KillTimer(window, wParam);
        // Respond used the dialog's handle as the timer's id, so wParam says which dialog to
        // check. One that closed in time is no longer in handled_, and nothing is reported.
        HWND dialog = reinterpret_cast<HWND>(wParam);
        std::vector<HWND>& handled = ActiveRobot->handled_;
        if (IsWindow(dialog) && std::find(handled.begin(), handled.end(), dialog) != handled.end()) {
            ADD_FAILURE() << "the file dialog stayed open after the robot's answer";
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        }
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Records the window, then answers it in one of three ways: by the button for any other box, as an
// unexpected window, or by the front of the script.
void Robot::Respond(HWND dialog)
{
    // The dialog may have closed between the post and this call.
    if (!IsWindow(dialog))
        return;
    SeenWindow seen = Inspect(dialog);
    seen_.push_back(seen);

    // Holds once the script has run out, and never for file dialogs, which are then unexpected.
    if (script_.empty() && anyOther_ && !seen.fileDialog) {
        const bool has = std::find(seen.buttons.begin(), seen.buttons.end(), anyOther_) != seen.buttons.end();
        const bool asks = std::find(seen.buttons.begin(), seen.buttons.end(), IDNO) != seen.buttons.end();
        // With anyOther_ at IDOK, a box that has OK gets IDOK; a Yes/No box lacks it but has IDNO,
        // so it gets IDNO; a box with neither is still sent IDOK.
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(!has && asks ? IDNO : anyOther_, BN_CLICKED), 0);
        return;
    }
    // The front answer stays queued when the kind of window does not match, so it waits for a
    // later window or is reported by ExpectScriptDone.
    if (script_.empty() || script_.front().fileDialog != seen.fileDialog) {
        ADD_FAILURE() << "unexpected " << Describe(seen);
        // Dismiss it so the test can go on and report.
        bool canCancel = seen.fileDialog
            || std::find(seen.buttons.begin(), seen.buttons.end(), IDCANCEL) != seen.buttons.end();
        // A box without Cancel gets its last button, and one where no button was found gets IDOK.
        int button = canCancel ? IDCANCEL : (seen.buttons.empty() ? IDOK : seen.buttons.back());
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
        return;
    }
    // Copied and removed before the action runs: the action may queue more answers or bring up
    // another window, whose own Respond must find the next answer in front.
    Answer answer = script_.front();
    script_.pop_front();
    if (answer.whileShown)
        answer.whileShown();
    if (answer.fileDialog && answer.button == IDOK) {
        if (answer.widePath.empty())
            SetDlgItemTextA(dialog, FileNameId, answer.path.c_str());
        else
            SetDlgItemTextW(dialog, FileNameId, answer.widePath.c_str());
        // Fifteen seconds for the dialog to close; MessageProc reports it if it has not.
        SetTimer(messages_, reinterpret_cast<UINT_PTR>(dialog), 15000, nullptr);
    }
    // Posted and not sent, so Respond returns before the dialog begins to close.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(answer.button, BN_CLICKED), 0);
}

// The main window: its class, its creation, and the procedure that owns the
// editor and routes the menu commands. The frame is a Unicode window, so
// that its caption holds and shows the document's name as the user knows
// it: Windows draws an ANSI window's caption again in the code page, by
// "best fit", whenever it is activated (Lódz for Łódź). The editor inside
// is an ANSI control of its own class.
#include "shell.h"

#include "document.h"
#include "resource_ids.h"

HINSTANCE AppInstance;
wchar_t AppTitle[100];
wchar_t WindowClassName[100];

namespace {

// Commands under way, closing and the session's end included. A command's
// questions and dialogs run message loops of their own, in which this
// window still receives messages; none of those may start a second command
// inside the first.
int CommandsRunning;
// Whether the end of the session waits for the user's answer, and has been
// told why.
bool SessionEndHeld;

// Since Windows 10 version 1809 the edit control shows files with Unix (LF)
// and old Mac (CR) line ends as lines, when asked to, keeping each line
// end as it is; pasted lines take the document's own. The headers here
// do not name them yet. Earlier versions ignore the message.
#ifndef EM_SETEXTENDEDSTYLE
#define EM_SETEXTENDEDSTYLE (0x1500 + 10)
#endif
#ifndef ES_EX_ALLOWEOL_ALL
#define ES_EX_ALLOWEOL_CR 0x0001
#define ES_EX_ALLOWEOL_LF 0x0002
#define ES_EX_ALLOWEOL_ALL (ES_EX_ALLOWEOL_CR | ES_EX_ALLOWEOL_LF)
#endif
#ifndef ES_EX_CONVERT_EOL_ON_PASTE
#define ES_EX_CONVERT_EOL_ON_PASTE 0x0004
#endif

// The edit control's own procedure, which the editor's hands each message.
WNDPROC EditControlProc;

// Text put into the editor by anyone but the program itself (another
// program's WM_SETTEXT, as automation tools set a field's value) is a
// change the user is asked about: the editor sends no change notification
// for a text set.
LRESULT CALLBACK EditorProc(HWND editor, UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = CallWindowProcW(EditControlProc, editor, message, wParam, lParam);
    if (message == WM_SETTEXT && result && !SettingEditorText())
        TrackEditorNotification(EN_CHANGE);
    return result;
}

bool CreateEditor(HWND window)
{
    HWND editor = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "",
                                  WS_CHILD | WS_VISIBLE | WS_MAXIMIZE | WS_VSCROLL | WS_HSCROLL
                                      | ES_NOHIDESEL | ES_MULTILINE,
                                  0, 0, 0, 0, window, reinterpret_cast<HMENU>(EDITOR_ID), nullptr,
                                  nullptr);
    if (!editor)
        return false;
    // In Unicode, as the control keeps its text: an ANSI procedure between
    // would turn each typed letter the code page lacks into another.
    WNDCLASSW editClass;
    if (!GetClassInfoW(nullptr, L"EDIT", &editClass))
        return false;
    EditControlProc = editClass.lpfnWndProc;
    SetWindowLongPtrW(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditorProc));
    // Without this the control refuses typing past 30,000 characters and cuts
    // pastes; 0 lifts the limit.
    SendMessageA(editor, EM_SETLIMITTEXT, 0, 0);
    const DWORD lineEnds = ES_EX_ALLOWEOL_ALL | ES_EX_CONVERT_EOL_ON_PASTE;
    SendMessageA(editor, EM_SETEXTENDEDSTYLE, lineEnds, lineEnds);
    // No focus yet: given to a window still hidden, it would make the frame
    // active before it is shown, and the frame would then be drawn inactive
    // until it lost and won the focus again. Once shown, the frame gets the
    // focus and hands it on (WM_SETFOCUS).
    return true;
}

// Exit, the close box and the end of the session all go through here, so
// unsaved text is never dropped without asking.
void CloseIfUserAgrees(HWND window)
{
    if (QuerySaveChanges(window))
        DestroyWindow(window);
}

// Answers false for an identifier that is not ours, which then goes to the
// platform's default handling.
bool RouteCommand(HWND window, int command, int notification)
{
    switch (command) {
    case CMD_FILE_NEW:
        FileNew(window);
        return true;
    case CMD_FILE_OPEN:
        FileOpen(window);
        return true;
    case CMD_FILE_SAVE:
        FileSave(window);
        return true;
    case CMD_FILE_SAVE_AS:
        FileSaveAs(window);
        return true;
    case CMD_FILE_EXIT:
        CloseIfUserAgrees(window);
        return true;
    case CMD_HELP_ABOUT:
        DialogBoxParamA(AppInstance, MAKEINTRESOURCEA(RES_ABOUT_DIALOG), window, AboutDialogProc, 0);
        return true;
    case EDITOR_ID:
        TrackEditorNotification(notification);
        return true;
    }
    return false;
}

// While the session end waits for a question, Windows shows why on its
// shutdown screen, where the question itself is hidden.
void HoldSessionEnd(HWND window)
{
    if (!SessionEndHeld)
        SessionEndHeld = ShutdownBlockReasonCreate(window, L"The text has unsaved changes.") != FALSE;
}

void ReleaseSessionEnd(HWND window)
{
    if (SessionEndHeld)
        ShutdownBlockReasonDestroy(window);
    SessionEndHeld = false;
}

// The commands the user starts. The editor's notifications arrive while a
// command runs too (a load puts text into the editor), and are no command.
bool IsUsersCommand(int command)
{
    switch (command) {
    case CMD_FILE_NEW:
    case CMD_FILE_OPEN:
    case CMD_FILE_SAVE:
    case CMD_FILE_SAVE_AS:
    case CMD_FILE_EXIT:
    case CMD_HELP_ABOUT:
        return true;
    }
    return false;
}

bool RunCommand(HWND window, int command, int notification)
{
    // A command that arrives while another waits for the user (posted by
    // another program, or through a question's own message loop) is
    // dropped, never started inside it.
    if (CommandsRunning && IsUsersCommand(command))
        return true;
    ++CommandsRunning;
    bool routed = RouteCommand(window, command, notification);
    if (--CommandsRunning == 0)
        ReleaseSessionEnd(window);
    return routed;
}

// Whenever the window gets the keyboard (a dialog or message box closed,
// the user came back to the program), typing goes to the text.
void GiveFocusToEditor(HWND window)
{
    HWND editor = GetDlgItem(window, EDITOR_ID);
    if (editor)
        SetFocus(editor);
}

// Nonzero lets the session end. While a command waits for the user, unsaved
// text makes the session wait; otherwise the user may still cancel it here.
int AskBeforeSessionEnd(HWND window)
{
    if (!DocumentModified)
        return 1;
    HoldSessionEnd(window);
    if (CommandsRunning)
        return 0;
    ++CommandsRunning;
    int mayEnd = QuerySaveChanges(window);
    --CommandsRunning;
    ReleaseSessionEnd(window);
    return mayEnd;
}

// The end of the session the user agreed to, and the editor's count of
// changes then: the end that follows (or Restart Manager's close of the
// program) closes without the same question again, unless the text
// changed meanwhile.
bool SessionEndAgreed;
unsigned ChangesWhenAgreed;

int MaySessionEnd(HWND window)
{
    const int mayEnd = AskBeforeSessionEnd(window);
    SessionEndAgreed = mayEnd != 0;
    ChangesWhenAgreed = EditorChanges;
    return mayEnd;
}

// The session ends, or the program is to close for an update: as the user
// agreed. A session that goes on after all leaves the text as it was.
void EndSession(HWND window, bool ending)
{
    const bool agreed = SessionEndAgreed && ChangesWhenAgreed == EditorChanges;
    SessionEndAgreed = false;
    if (!ending)
        return;
    if (agreed || !DocumentModified)
        DestroyWindow(window);
    else
        RunCommand(window, CMD_FILE_EXIT, 0);
}

} // namespace

void RegisterMainWindowClass(HINSTANCE instance)
{
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(RES_ICON_LARGE));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszMenuName = MAKEINTRESOURCEW(RES_MAIN_MENU);
    windowClass.lpszClassName = WindowClassName;
    windowClass.hIconSm = LoadIconW(instance, MAKEINTRESOURCEW(RES_ICON_SMALL));
    RegisterClassExW(&windowClass);
}

HWND CreateMainWindow(HINSTANCE instance, int showCommand)
{
    AppInstance = instance;
    HWND window = CreateWindowExW(0, WindowClassName, AppTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0,
                                  CW_USEDEFAULT, 0, nullptr, nullptr, instance, nullptr);
    if (!window)
        return nullptr;
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    return window;
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        // Without its editor the window would take an empty text for the
        // document, and could save it over the user's file: no window.
        if (!CreateEditor(window))
            return -1;
        RefreshTitle(window);
        return 0;
    case WM_SIZE:
        SetWindowPos(GetDlgItem(window, EDITOR_ID), nullptr, 0, 0, LOWORD(lParam), HIWORD(lParam),
                     SWP_NOZORDER | SWP_NOMOVE);
        return 0;
    case WM_COMMAND:
        if (RunCommand(window, LOWORD(wParam), HIWORD(wParam)))
            return 0;
        break;
    case WM_SETFOCUS:
        GiveFocusToEditor(window);
        return 0;
    case WM_CLOSE:
        // The close box and other programs' requests are Exit; a second one
        // while a question is up is dropped; the first still waits for its answer.
        RunCommand(window, CMD_FILE_EXIT, 0);
        return 0;
    case WM_QUERYENDSESSION:
        return MaySessionEnd(window);
    case WM_ENDSESSION:
        EndSession(window, wParam != FALSE);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

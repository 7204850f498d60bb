// The document: its path and change flag, the caption that names it, the file
// commands with their questions and dialogs, and the transfer between the
// editor and a file on disk.
#pragma once

#include <windows.h>

// The editor's control identifier: the multi-line edit child of the main window.
#define EDITOR_ID 1000

// Full path of the current document; empty while it is untitled. Where the
// code page cannot hold the file's name, its short form: the spelling the
// program reaches the file by, taken anew from the document's name at
// every save.
extern char DocumentPath[MAX_PATH];
// 1 while the editor holds changes that are not saved, else 0.
extern int DocumentModified;
// How many changes the editor has reported: a save knows from it whether
// the text changed after it took it.
extern unsigned EditorChanges;

// The document's name: its full path by its long names, as the user knows
// it, which is what the program knows the document by. Taken from
// DocumentPath when that is set anew (a file chosen in a dialog), and kept
// while DocumentPath is the path it was taken for.
const wchar_t* DocumentName();
// Gives the document the path and the name it belongs to.
void NameDocument(const char* path, const wchar_t* name);
// Set when the editor reports that it could not take all of a text.
extern int EditorRefusedText;

// Caption and change tracking
void RefreshTitle(HWND window);
void TrackEditorNotification(int notificationCode);
// Puts the program's own text into the editor (a load, a store, New):
// no change of the user's.
BOOL SetEditorText(HWND window, int editorId, const char* text);
// Whether the text the editor is given now is the program's own; any other
// (another program's WM_SETTEXT) is a change.
bool SettingEditorText();

// File commands. FileSave and FileSaveAs answer 1 when the text was saved,
// 0 when the user abandoned the command or the save failed.
void FileNew(HWND window);
void FileOpen(HWND window);
int FileSave(HWND window);
int FileSaveAs(HWND window);

// Asks whether to save unsaved changes before they would be dropped.
// Answers 1 to go ahead (saved, or the user chose not to), 0 when abandoned.
int QuerySaveChanges(HWND window);

// Questions and dialogs
int ConfirmReplace(HWND owner, const char* path);
// Asks before a save overwrites a change another program made to the
// document's file; answers 1 to go ahead.
int ConfirmReplaceChanged(HWND window);
// The dialogs: the path takes the chosen file's path as the program reaches
// it, and name (MAX_PATH characters, where given) its long name.
BOOL AskOpenPath(HWND owner, char* path, DWORD length, wchar_t* name = nullptr);
BOOL AskSavePath(HWND owner, char* path, DWORD length, wchar_t* name = nullptr);

// Transfer between the editor and the file named by DocumentPath. Each reports
// its own failures to the user and answers 1 on success, 0 on failure. A
// load that leaves the editor holding anything but its previous text makes
// the document untitled and changed: that text belongs to no file.
int LoadDocument(HWND window, int editorId);
int StoreDocument(HWND window, int editorId);
int FileExists(const char* path);

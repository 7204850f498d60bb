// The editor's text as the transfer hands it over: a file's text put in and
// checked on arrival, and the text taken out for a save.
#pragma once

#include "file_stamp.h"
#include "transfer_support.h"

#include <windows.h>

// The editor's text in a buffer of its own, and how many bytes were copied
// (the control's length is only an upper bound of that); empty when no
// buffer could be had, also when the count with its NUL would not fit the
// control's int.
UniqueBuffer CopyEditorText(HWND window, int editorId, UINT& copied);

// Puts the NUL-terminated text read from DocumentPath into the editor and
// releases it; then reads the editor's text back and compares it with the
// file, read again (the file as the stamp says it was). Answers 1 when the
// editor shows the file, 0 when the editor refused it or the file changed
// meanwhile (both reported); untouched then tells whether the editor still
// holds its previous text.
int ShowInEditor(HWND window, int editorId, UniqueBuffer text, const FileStamp& stamp, bool& untouched);

// The editor's text in the code page's bytes, for a save, and how many
// there are. The control keeps its text as Unicode (pasted and typed text
// as it came): where the code page cannot store some of the characters,
// the user is asked first, and replaced tells that the bytes hold others
// for them. Empty when the user declined, or when no buffer could be had
// (reported).
UniqueBuffer TextToStore(HWND window, int editorId, UINT& length, bool& replaced);

// After a save that stored other characters for some: the editor shows the
// text as stored, the caret as near its place as the text allows, so that
// what the screen shows is what the file holds.
void ShowStoredText(HWND window, int editorId, const char* stored);

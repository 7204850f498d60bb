// What a file was when the program last read or wrote it: its size, its
// last-write time and which file it is (its index on the volume of its
// path). A file that differs in any of them has been changed, or replaced,
// since.
#pragma once

#include "file_identity.h"
#include "transfer_support.h"

#include <windows.h>

struct FileStamp {
    LONGLONG size;
    LONGLONG written;
    ULONGLONG index;
    // What the file held, where its time cannot tell a change within a
    // moment (NoteContent).
    ULONGLONG content = 0;
    bool contentKnown = false;
};

// Whether the file's last-write time tells a change made a moment after
// another: FAT keeps it in steps of two seconds, many shares and drivers
// (exFAT's here) in whole seconds; a time of whole hundredths of a second
// is taken for such a step.
bool TimeTellsMoments(const FileStamp& stamp);

// Keeps in the stamp a hash of what the file holds (the bytes given) where
// its time cannot tell a change of the same length a moment later: no copy
// of the text, and nothing at all where the time can tell.
void NoteContent(FileStamp& stamp, const char* bytes, DWORD length);

// Whether the file still holds what it held when the stamp was taken:
// always where its time tells a moment (the stamp shows a change there),
// else by what it holds now, read from its start.
bool HoldsWhatTheStampSaw(HANDLE file, const FileStamp& stamp);

// The same size and time, and the same file where both indexes mean one.
bool SameStamp(const FileStamp& one, const FileStamp& other);

bool StampOf(HANDLE file, FileStamp& stamp);

// The document's file, by the document's name, as the program last read or
// wrote it. Forgotten while there is none to compare with: a new document,
// or a name just chosen in the Save dialog (whose replace question has been
// asked).
void RememberDocumentFile(const wchar_t* name, const FileStamp& stamp);
// After a save of the bytes: the file now under the name, or, where it
// cannot be asked about, that no file of the program's own is known there.
void RememberDocumentFileAt(const wchar_t* name, const char* bytes, DWORD length);
// After a failed save: what was known of the file stays; where nothing was
// (a name just chosen), no file of the program's own is there, and a file
// found there at the next save is another program's.
void RememberFailedSave(const wchar_t* name);
void ForgetDocumentFile();

// Whether a save may write over the file it holds, reached from the
// document's name: where another program changed or made it since the
// program last read or wrote it, or its stamp cannot be read, the user is
// asked, the file still held (so no other change lands while the question
// is up). Where the file's time cannot tell a moment, the same stamp is
// taken for no change only where the file holds what it held. The version
// the user agreed to replace is asked about no more.
bool MayWriteOver(HWND window, const wchar_t* documentName, HANDLE held);

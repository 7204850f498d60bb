// Which file a handle holds, and what a file was when the program last read
// or wrote it: its size, its last-write time and which file it is (its
// index on the volume of its path). A file that differs in any of them has
// been changed, or replaced, since.
#pragma once

#include "transfer_support.h"

#include <windows.h>

// Which file a handle holds among the files of its volume, whatever its
// name: its file index, from the system's cheap query. Files of one folder,
// or of one path, are on one volume. Some file systems answer 0 ("not
// supported") or all ones ("cannot be established") for every file.
bool FileIndexOf(HANDLE file, ULONGLONG& index);

// Whether two files the program holds open tell themselves apart by their
// indexes: neither answers an index that means nothing, and they differ.
// Where they do not, no index can tell which file a name leads to.
bool IndexesTellApart(HANDLE one, HANDLE other);

// What the name at path leads to now, beside the file the handle holds, as
// far as the system's file ids can tell: the volume's serial and the
// file's 128-bit id where the system gives them for both (a 64-bit index
// may be the same for two files there), else their indexes. Unknown where
// there is no file at path, or the ids mean nothing.
enum class Identity { Same, Other, Unknown };
Identity WhatIsAt(const char* path, HANDLE file);

// Whether the name at path still leads to the file the handle holds: false
// where it leads to another (or to none); true also where no id can tell.
bool StillLeadsTo(const char* path, HANDLE file);

// A path as the system hands it back, which may be longer than MAX_PATH.
using WidePath = wchar_t[2 * MAX_PATH];

// A system that cannot tell a file's final path at all (some network
// redirectors, a volume without a drive letter) answers so every time.
bool CannotBeHad(DWORD error);

// The final path of the file the handle holds, without the "\\?\" that
// marks it ("\\?\UNC\server\..." becomes "\\server\..."); asked again
// where another answer may come.
bool FinalPath(HANDLE file, WidePath& path);

// Where the file the handle holds is: at its path, its final path being
// its folder's final path and its name, or elsewhere (a link leads there);
// unknown where the system did not tell, and GetLastError then says why.
// path reaches the file through the code page, name is its own name in
// full; full, where given, is its whole path in full, which the final path
// mostly is.
enum class Place { AtItsPath, Elsewhere, Unknown };
Place PlaceOf(HANDLE file, const char* path, const wchar_t* name, const wchar_t* full, WidePath& finalFile);

struct FileStamp {
    LONGLONG size;
    LONGLONG written;
    ULONGLONG index;
};

// The same size and time, and the same file where both indexes mean one.
bool SameStamp(const FileStamp& one, const FileStamp& other);

bool StampOf(HANDLE file, FileStamp& stamp);

// The document's file, by the document's name, as the program last read or
// wrote it. Forgotten while there is none to compare with: a new document,
// or a name just chosen in the Save dialog (whose replace question has been
// asked).
void RememberDocumentFile(const wchar_t* name, const FileStamp& stamp);
// After a save: the file now under the name, or, where it cannot be asked
// about, that no file of the program's own is known there.
void RememberDocumentFileAt(const wchar_t* name);
// After a failed save: what was known of the file stays; where nothing was
// (a name just chosen), no file of the program's own is there, and a file
// found there at the next save is another program's.
void RememberFailedSave(const wchar_t* name);
void ForgetDocumentFile();

// Whether a save may write over the file it holds, reached from the
// document's name: where another program changed or made it since the
// program last read or wrote it, or its stamp cannot be read, the user is
// asked, the file still held (so no other change lands while the question
// is up). The version the user agreed to replace is asked about no more.
bool MayWriteOver(HWND window, const wchar_t* documentName, HANDLE held);

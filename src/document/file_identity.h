// Which file a handle holds: its index and id on its volume, and where its
// name leads; whatever the file's name, and whatever happened to it since
// it was opened.
#pragma once

#include "transfer_support.h"

#include <windows.h>

// Which file a handle holds among the files of its volume, whatever its
// name: its file index, from the system's cheap query. Files of one folder,
// or of one path, are on one volume. Some file systems answer 0 ("not
// supported") or all ones ("cannot be established") for every file.
bool FileIndexOf(HANDLE file, ULONGLONG& index);
// An index that names no file in particular.
bool IndexMeansNothing(ULONGLONG index);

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
Identity WhatIsAt(const wchar_t* path, HANDLE file);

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

// Where the file the handle holds is: at its path (a full path), its
// final path being its folder's final path and its name, or elsewhere (a
// link leads there); unknown where the system did not tell, and
// GetLastError then says why.
enum class Place { AtItsPath, Elsewhere, Unknown };
Place PlaceOf(HANDLE file, const wchar_t* path, WidePath& finalFile);


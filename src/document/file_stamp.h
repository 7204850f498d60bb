// What a file was when the program last read or wrote it: its size, its
// last-write time and which file it is (its index on the volume of its
// path). A file that differs in any of them has been changed, or
// replaced, since.
#pragma once

#include "transfer_support.h"

#include <windows.h>

struct FileStamp {
    LONGLONG size;
    LONGLONG written;
    ULONGLONG index;
    bool operator==(const FileStamp& other) const
    {
        return size == other.size && written == other.written && index == other.index;
    }
};

bool StampOf(HANDLE file, FileStamp& stamp);

// The document's file, at path, as the program last read or wrote it.
// Forgotten while there is none to compare with: a new document, or a name
// just chosen in the Save dialog (whose replace question has been asked).
void RememberDocumentFile(const char* path, const FileStamp& stamp);
void RememberDocumentFileAt(const char* path);
void ForgetDocumentFile();

enum class FileSince { Unchanged, Changed, Gone, Unknown };
// What became of the document's file, at path, since it was remembered.
// Unknown where nothing is remembered of that path, or the file cannot be
// asked about.
FileSince DocumentFileSince(const char* path);

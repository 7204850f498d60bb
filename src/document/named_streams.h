// The streams a file may have beside its main one.
#pragma once

// Gives the file at to each named stream of the file at from, by name and
// bytes; false where one exists that could not be copied. The streams are
// opened by the file's name: the caller checks afterwards that the name
// still leads to its file.
bool CarryStreams(const wchar_t* from, const char* to);

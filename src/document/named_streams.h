// The streams a file may have beside its main one.
#pragma once

// Gives the file at to each named stream of the file at from, by name and
// bytes; false where one exists that could not be copied.
bool CarryStreams(const char* from, const char* to);

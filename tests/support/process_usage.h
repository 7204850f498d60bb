// What the test process holds: handles, private memory, heap in use.
#pragma once

#include <cstddef>

size_t HandleCount();
// The handle value the system hands out next. Wine hands out the lowest
// free one, so a handle kept between two readings moves it: a check of a
// few requests, where a count walks the whole table.
size_t NextHandleValue();
size_t PrivateBytes();
// Bytes in use in the process heap, where the transfer buffers live.
size_t HeapBytesInUse();

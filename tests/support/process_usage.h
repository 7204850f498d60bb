// What the test process holds: handles, private memory, heap in use.
#pragma once

#include <cstddef>

size_t HandleCount();
size_t PrivateBytes();
// Bytes in use in the process heap, where the transfer buffers live.
size_t HeapBytesInUse();

// Measured by walking the process's own handle table and address space: the
// counters the system keeps for this are not filled in under Wine.
#include "process_usage.h"

#include <windows.h>

size_t HandleCount()
{
    size_t count = 0;
    DWORD flags;
    for (ULONG_PTR value = 4; value < 0x10000; value += 4) {
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags))
            ++count;
    }
    return count;
}

size_t NextHandleValue()
{
    HANDLE probe = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    CloseHandle(probe);
    return reinterpret_cast<size_t>(probe);
}

size_t PrivateBytes()
{
    size_t committed = 0;
    MEMORY_BASIC_INFORMATION region;
    for (const char* address = nullptr;
         VirtualQuery(address, &region, sizeof region) == sizeof region;
         address = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            committed += region.RegionSize;
    }
    return committed;
}

size_t HeapBytesInUse()
{
    HANDLE heap = GetProcessHeap();
    size_t inUse = 0;
    HeapLock(heap);
    PROCESS_HEAP_ENTRY entry = {};
    while (HeapWalk(heap, &entry)) {
        if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
            inUse += entry.cbData;
    }
    HeapUnlock(heap);
    return inUse;
}

/*
 * Each replaced allocation function hands its return address to note, resolves the C library's own
 * function through dlsym, and forwards the request to it. The note step counts only while the
 * current thread is armed, and credits the plug-in when the address lies in the code range that
 * watch recorded. The binary must therefore be loaded and watched before an armed section can
 * attribute anything to it. The counters and the range are atomics shared by all threads, while
 * the armed flag belongs to one thread.
 */
#include "host/PluginAllocationCounter.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
using MallocFn = void* (*) (size_t);
using CallocFn = void* (*) (size_t, size_t);
using ReallocFn = void* (*) (void*, size_t);
using FreeFn = void (*) (void*);
using AlignedAllocFn = void* (*) (size_t, size_t);
using PosixMemalignFn = int (*) (void**, size_t, size_t);

MallocFn realMalloc = nullptr;
CallocFn realCalloc = nullptr;
ReallocFn realRealloc = nullptr;
FreeFn realFree = nullptr;
AlignedAllocFn realAlignedAlloc = nullptr;
PosixMemalignFn realPosixMemalign = nullptr;

// dlsym may itself ask for memory before the real functions are known.
alignas (16) char bootstrapArena[4096];
size_t bootstrapUsed = 0;

bool isBootstrap (const void* p)
{
    return p >= bootstrapArena && p < bootstrapArena + sizeof (bootstrapArena);
}

// Hands out the arena front to back and never reuses it. Sizes round up to 16 to keep each block
// aligned: 20 bytes take (20 + 15) / 16 * 16 = 32. A request beyond the 4096 bytes aborts, since
// there is no other source of memory at this stage.
void* bootstrapAllocate (size_t size)
{
    const auto rounded = (size + 15) / 16 * 16;
    if (bootstrapUsed + rounded > sizeof (bootstrapArena))
        std::abort();
    void* p = bootstrapArena + bootstrapUsed;
    bootstrapUsed += rounded;
    return p;
}

void resolve()
{
    // An allocation made by dlsym re-enters here; the flag makes that inner call return at once,
    // so malloc and calloc fall back to the arena instead of recursing.
    static bool resolving = false;
    if (realMalloc != nullptr || resolving)
        return;
    resolving = true;
    realCalloc = reinterpret_cast<CallocFn> (dlsym (RTLD_NEXT, "calloc"));
    realRealloc = reinterpret_cast<ReallocFn> (dlsym (RTLD_NEXT, "realloc"));
    realFree = reinterpret_cast<FreeFn> (dlsym (RTLD_NEXT, "free"));
    realAlignedAlloc = reinterpret_cast<AlignedAllocFn> (dlsym (RTLD_NEXT, "aligned_alloc"));
    realPosixMemalign = reinterpret_cast<PosixMemalignFn> (dlsym (RTLD_NEXT, "posix_memalign"));
    // Looked up last because a non-null realMalloc is the sign that every other pointer has been
    // looked up.
    realMalloc = reinterpret_cast<MallocFn> (dlsym (RTLD_NEXT, "malloc"));
    resolving = false;
}

std::atomic<uintptr_t> watchedStart { 0 }, watchedEnd { 0 };
// Work on other threads stays uncounted, even while this one is armed.
thread_local bool armed = false;
std::atomic<int> pluginCount { 0 }, totalCount { 0 };

// Only the immediate caller is tested, so memory that another library requests on the plug-in's
// behalf raises the total alone. Until watch succeeds the range is empty and no address matches.
void note (const void* caller, bool countTotal)
{
    if (! armed)
        return;
    if (countTotal)
        ++totalCount;
    const auto address = reinterpret_cast<uintptr_t> (caller);
    if (address >= watchedStart.load() && address < watchedEnd.load())
        ++pluginCount;
}

// Takes the caller from operator new, because a return address read here would point into this
// file. Calling realMalloc directly avoids a second count in malloc.
void* allocateForNew (size_t size, const void* caller)
{
    note (caller, true);
    resolve();
    if (auto* p = realMalloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
}

extern "C"
{
void* malloc (size_t size)
{
    note (__builtin_return_address (0), true);
    resolve();
    return realMalloc != nullptr ? realMalloc (size) : bootstrapAllocate (size);
}

void* calloc (size_t count, size_t size)
{
    note (__builtin_return_address (0), true);
    resolve();
    if (realCalloc == nullptr)
    {
        auto* p = bootstrapAllocate (count * size);
        std::memset (p, 0, count * size);
        return p;
    }
    return realCalloc (count, size);
}

void* realloc (void* p, size_t size)
{
    note (__builtin_return_address (0), true);
    resolve();
    if (isBootstrap (p))
    {
        auto* q = realMalloc (size);
        std::memcpy (q, p, size);
        return q;
    }
    return realRealloc (p, size);
}

void free (void* p)
{
    // Arena blocks did not come from the real heap, so passing one to realFree would corrupt it.
    if (p == nullptr || isBootstrap (p))
        return;
    resolve();
    realFree (p);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    note (__builtin_return_address (0), true);
    resolve();
    return realAlignedAlloc (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    note (__builtin_return_address (0), true);
    resolve();
    return realPosixMemalign (result, alignment, size);
}
}

void* operator new (size_t size) { return allocateForNew (size, __builtin_return_address (0)); }
void* operator new[] (size_t size) { return allocateForNew (size, __builtin_return_address (0)); }
void* operator new (size_t size, const std::nothrow_t&) noexcept
{
    // The total is left to malloc, which adds its own one; counting it here too would record a
    // single request twice.
    note (__builtin_return_address (0), false);
    return malloc (size == 0 ? 1 : size);
}
void* operator new[] (size_t size, const std::nothrow_t&) noexcept
{
    note (__builtin_return_address (0), false);
    return malloc (size == 0 ? 1 : size);
}
void* operator new (size_t size, std::align_val_t alignment)
{
    note (__builtin_return_address (0), false);
    const auto align = static_cast<size_t> (alignment);
    // aligned_alloc wants a size that is a multiple of the alignment: 100 bytes at 64 become (100
    // + 63) / 64 * 64 = 128.
    if (auto* p = aligned_alloc (align, (size + align - 1) / align * align))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (size_t size, std::align_val_t alignment) { return operator new (size, alignment); }
void operator delete (void* p) noexcept { free (p); }
void operator delete[] (void* p) noexcept { free (p); }
void operator delete (void* p, size_t) noexcept { free (p); }
void operator delete[] (void* p, size_t) noexcept { free (p); }
void operator delete (void* p, std::align_val_t) noexcept { free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { free (p); }
void operator delete (void* p, size_t, std::align_val_t) noexcept { free (p); }
void operator delete[] (void* p, size_t, std::align_val_t) noexcept { free (p); }

namespace PluginAllocationCounter
{
bool watch (const std::string& binaryFileName)
{
    struct Search
    {
        const std::string* name;
        uintptr_t start = UINTPTR_MAX, end = 0;
    } search { &binaryFileName };

    dl_iterate_phdr ([] (dl_phdr_info* info, size_t, void* data) -> int
    {
        auto& s = *static_cast<Search*> (data);
        const std::string path = info->dlpi_name != nullptr ? info->dlpi_name : "";
        // Compares the end of the path, so the bundle may sit in any folder.
        if (path.size() < s.name->size() || path.compare (path.size() - s.name->size(), s.name->size(), *s.name) != 0)
            return 0;
        for (int i = 0; i < info->dlpi_phnum; ++i)
        {
            const auto& header = info->dlpi_phdr[i];
            // Return addresses lie in executable segments, so data segments are ignored. A load
            // base of 0x7000 with a segment at 0x1000 of size 0x500 gives the range 0x8000 up to,
            // but excluding, 0x8500.
            if (header.p_type == PT_LOAD && (header.p_flags & PF_X) != 0)
            {
                const auto begin = info->dlpi_addr + header.p_vaddr;
                s.start = std::min<uintptr_t> (s.start, begin);
                s.end = std::max<uintptr_t> (s.end, begin + header.p_memsz);
            }
        }
        // A non-zero result ends the iteration at the first matching binary.
        return 1;
    }, &search);

    // No executable segment was found; any range from an earlier call stays in place.
    if (search.end == 0)
        return false;
    watchedStart = search.start;
    watchedEnd = search.end;
    return true;
}

Armed::Armed() { armed = true; }
// Clears the flag outright instead of restoring it, so the end of a nested scope also disarms the
// outer one.
Armed::~Armed() { armed = false; }

int fromPlugin() { return pluginCount.load(); }
int total() { return totalCount.load(); }

// Leaves the watched range and the armed flag alone, so one watch serves several measurements.
void reset()
{
    pluginCount = 0;
    totalCount = 0;
}
}

// A counting allocator for the benchmarks and the allocation tests: the program's global operator
// new and delete are replaced by ones that count every allocation, so a benchmark can report heap
// allocations per tick and a test can require none. Include it in exactly one file of a program.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace qel_bench {

inline std::atomic<uint64_t> g_Allocations{0};

// While above 0, allocations are not counted (a test's own bookkeeping, a host's hooks).
inline std::atomic<int> g_Uncounted{0};

// Allocations made by the program so far (every form of operator new).
inline uint64_t Allocations() { return g_Allocations.load(std::memory_order_relaxed); }

// Allocations made while it lives are not counted.
struct Uncounted {
    Uncounted() { g_Uncounted.fetch_add(1, std::memory_order_relaxed); }
    ~Uncounted() { g_Uncounted.fetch_sub(1, std::memory_order_relaxed); }
    Uncounted(const Uncounted&) = delete;
    Uncounted& operator=(const Uncounted&) = delete;
};

inline void* CountedAlloc(std::size_t size, std::size_t alignment) {
    if (g_Uncounted.load(std::memory_order_relaxed) == 0) g_Allocations.fetch_add(1, std::memory_order_relaxed);
    if (size == 0) size = 1;
    void* p = alignment <= alignof(std::max_align_t)
                  ? std::malloc(size)
                  : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

}  // namespace qel_bench

// Every form is replaced, so that each allocation is counted and every block is freed by the
// form that made it (a sanitizer's runtime otherwise supplies the forms left out, and its delete
// would meet this file's malloc, or this file's free its own new).
void* operator new(std::size_t size) { return qel_bench::CountedAlloc(size, alignof(std::max_align_t)); }
void* operator new[](std::size_t size) { return qel_bench::CountedAlloc(size, alignof(std::max_align_t)); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return qel_bench::CountedAlloc(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return qel_bench::CountedAlloc(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return qel_bench::CountedAlloc(size, alignof(std::max_align_t));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return qel_bench::CountedAlloc(size, alignof(std::max_align_t));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return qel_bench::CountedAlloc(size, static_cast<std::size_t>(alignment));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return qel_bench::CountedAlloc(size, static_cast<std::size_t>(alignment));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

#include "assets/gif/tests/heap_counter.h"

#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

// Bytes live and their most since the last HeapPeak, as the allocator counts them (its usable
// size, so that a delete without a size subtracts what its new added).
std::size_t g_live = 0;
std::size_t g_peak = 0;

void* allocate(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (p) {
        g_live += malloc_usable_size(p);
        if (g_live > g_peak) {
            g_peak = g_live;
        }
    }
    return p;
}

void release(void* p) {
    if (p) {
        g_live -= malloc_usable_size(p);
        std::free(p);
    }
}

} // namespace

void* operator new(std::size_t n) {
    if (void* p = allocate(n)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return allocate(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return allocate(n);
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    release(p);
}

namespace selka::gif::testing {

HeapPeak::HeapPeak() : m_base(g_live) {
    g_peak = g_live;
}

std::size_t HeapPeak::bytes() const {
    return g_peak - m_base;
}

} // namespace selka::gif::testing

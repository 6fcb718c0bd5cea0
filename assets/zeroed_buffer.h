#pragma once

// A buffer of plain values in memory that comes zeroed from the allocator.

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

namespace selka {

// `size` elements of T, all zero until written. The memory comes from calloc, which hands out
// large blocks as fresh pages from the system without writing them, so making a buffer of any
// size costs next to nothing and its pages are touched only where something is written. A
// buffer may own `spare` elements behind its last one: scratch for whoever fills it, not part
// of its contents (not counted in size(), compared or copied). Owns its memory; throws
// std::bad_alloc when there is none, as the standard containers do.
template <typename T>
class ZeroedBuffer {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    ZeroedBuffer() = default;
    explicit ZeroedBuffer(std::size_t size, std::size_t spare = 0)
        : m_data(allocate(size + spare)), m_size(size) {}
    explicit ZeroedBuffer(std::span<const T> values) : ZeroedBuffer(values.size()) {
        std::copy(values.begin(), values.end(), begin());
    }
    ZeroedBuffer(std::initializer_list<T> values)
        : ZeroedBuffer(std::span<const T>(values.begin(), values.size())) {}

    ZeroedBuffer(const ZeroedBuffer& other) : ZeroedBuffer(std::span<const T>(other)) {}
    ZeroedBuffer& operator=(const ZeroedBuffer& other) {
        if (this != &other) {
            *this = ZeroedBuffer(other);
        }
        return *this;
    }
    ZeroedBuffer(ZeroedBuffer&& other) noexcept
        : m_data(std::move(other.m_data)), m_size(std::exchange(other.m_size, 0)) {}
    ZeroedBuffer& operator=(ZeroedBuffer&& other) noexcept {
        m_data = std::move(other.m_data);
        m_size = std::exchange(other.m_size, 0);
        return *this;
    }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T* data() { return m_data.get(); }
    const T* data() const { return m_data.get(); }
    T* begin() { return data(); }
    T* end() { return data() + m_size; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + m_size; }
    T& operator[](std::size_t i) { return m_data[i]; }
    const T& operator[](std::size_t i) const { return m_data[i]; }
    operator std::span<const T>() const { return {data(), m_size}; }

    bool operator==(const ZeroedBuffer& other) const {
        return m_size == other.m_size && std::equal(begin(), end(), other.begin());
    }

private:
    struct Free {
        void operator()(T* p) const { std::free(p); }
    };

    static std::unique_ptr<T[], Free> allocate(std::size_t count) {
        if (count == 0) {
            return nullptr;
        }
        void* p = std::calloc(count, sizeof(T));
        if (!p) {
            throw std::bad_alloc();
        }
        return std::unique_ptr<T[], Free>(static_cast<T*>(p));
    }

    std::unique_ptr<T[], Free> m_data;
    std::size_t m_size = 0;
};

} // namespace selka

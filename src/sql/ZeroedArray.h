#pragma once

#include "BigAllocator.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

// An array for the per-row columns of a view's store: a value whose bytes are all zero is the
// element's empty value (a null cell, rowid 0, not deleted). Room never used is kept zero, so
// growing costs nothing until a row is written: large room comes from the system already zero,
// in pages no one has touched, and filling it is where those pages are first written, on
// whichever thread writes them.
template <typename T>
class ZeroedArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    ZeroedArray() = default;
    ~ZeroedArray() { release(); }
    ZeroedArray(ZeroedArray&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr))
        , m_size(std::exchange(other.m_size, 0))
        , m_capacity(std::exchange(other.m_capacity, 0))
    {
    }
    ZeroedArray& operator=(ZeroedArray&& other) noexcept
    {
        if (this != &other) {
            release();
            m_data = std::exchange(other.m_data, nullptr);
            m_size = std::exchange(other.m_size, 0);
            m_capacity = std::exchange(other.m_capacity, 0);
        }
        return *this;
    }
    ZeroedArray(const ZeroedArray&) = delete;
    ZeroedArray& operator=(const ZeroedArray&) = delete;

    size_t size() const { return m_size; }
    size_t capacity() const { return m_capacity; }
    const T* data() const { return m_data; }
    T& operator[](size_t i) { return m_data[i]; }
    const T& operator[](size_t i) const { return m_data[i]; }

    void reserve(size_t capacity)
    {
        if (capacity <= m_capacity)
            return;
        T* room = BigAllocator<T>().allocate(capacity);
        if (!BigAllocator<T>::isMapped(capacity))
            std::memset(static_cast<void*>(room), 0, capacity * sizeof(T));
        if (m_size > 0)
            std::memcpy(static_cast<void*>(room), m_data, m_size * sizeof(T));
        BigAllocator<T>().deallocate(m_data, m_capacity);
        m_data = room;
        m_capacity = capacity;
    }
    // New elements are empty (all zero).
    void resize(size_t size)
    {
        if (size > m_capacity)
            reserve(std::max(size, m_capacity * 2));
        if (size < m_size)
            std::memset(static_cast<void*>(m_data + size), 0, (m_size - size) * sizeof(T));
        m_size = size;
    }
    void push_back(const T& value)
    {
        resize(m_size + 1);
        m_data[m_size - 1] = value;
    }
    // Empties the array and gives its memory back.
    void release()
    {
        BigAllocator<T>().deallocate(m_data, m_capacity);
        m_data = nullptr;
        m_size = m_capacity = 0;
    }

private:
    T* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

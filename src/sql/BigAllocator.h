#pragma once

#include <cstddef>
#include <new>
#include <sys/mman.h>

// The allocator of the arrays a view holds one entry per row in (cells, rowids, sort entries).
// An array of a few megabytes or more gets pages of its own, marked for huge pages, so filling
// it takes one page fault per 2 MiB instead of one per 4 KiB: at a million rows those faults
// are most of the time an open takes. Smaller arrays come from the heap as usual.
template <typename T>
class BigAllocator {
public:
    using value_type = T;

    BigAllocator() = default;
    template <typename U>
    BigAllocator(const BigAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n == 0)
            return nullptr;
        if (n > std::size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kLarge)
            return static_cast<T*>(::operator new(bytes));
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        madvise(p, bytes, MADV_HUGEPAGE); // a failure only means small pages
#endif
        return static_cast<T*>(p);
    }

    void deallocate(T* p, std::size_t n) noexcept
    {
        if (!p)
            return;
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kLarge)
            ::operator delete(p);
        else
            munmap(p, bytes);
    }

    // Whether an array of n elements gets pages of its own (which the system hands over zeroed).
    static bool isMapped(std::size_t n)
    {
        return n * sizeof(T) >= kLarge;
    }

    friend bool operator==(const BigAllocator&, const BigAllocator&)
    {
        return true;
    }

private:
    static constexpr std::size_t kLarge = std::size_t(4) << 20;
};

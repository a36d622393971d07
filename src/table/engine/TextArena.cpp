#include "TextArena.h"

#include <cstring>
#include <new>
#include <sys/mman.h>

namespace {

// From this size on a block is mapped from the system directly: one large page each where the
// system has them, its memory made present at once instead of one page fault at a time.
constexpr size_t kLargeBlock = size_t(2) << 20;

} // namespace

TextArena::~TextArena()
{
    clear();
}

TextArena::TextArena(TextArena&& other) noexcept
    : m_blocks(std::move(other.m_blocks))
    , m_nextSize(other.m_nextSize)
    , m_next(other.m_next)
    , m_free(other.m_free)
{
    other.m_blocks.clear();
    other.m_nextSize = 4096;
    other.m_next = nullptr;
    other.m_free = 0;
}

TextArena& TextArena::operator=(TextArena&& other) noexcept
{
    if (this != &other) {
        clear();
        m_blocks = std::move(other.m_blocks);
        m_nextSize = other.m_nextSize;
        m_next = other.m_next;
        m_free = other.m_free;
        other.m_blocks.clear();
        other.m_nextSize = 4096;
        other.m_next = nullptr;
        other.m_free = 0;
    }
    return *this;
}

char* TextArena::newBlock(size_t size)
{
    if (size >= kLargeBlock) {
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) {
#ifdef MADV_HUGEPAGE
            madvise(p, size, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
            madvise(p, size, MADV_POPULATE_WRITE); // a failure only means page faults later
#endif
            m_blocks.push_back({static_cast<char*>(p), size, true});
            return m_blocks.back().data;
        }
    }
    // Not zeroed: only the bytes stored are ever touched.
    char* p = new char[size];
    m_blocks.push_back({p, size, false});
    return p;
}

const char* TextArena::store(QByteArrayView bytes)
{
    const size_t needed = size_t(bytes.size()) + 1;
    char* target;
    if (needed > kLargeBlock / 4) {
        // A large text gets a block of its own, so the current block's free space is not lost.
        target = newBlock(needed);
    } else {
        if (needed > m_free) {
            while (m_nextSize < needed * 4)
                m_nextSize *= 2;
            m_next = newBlock(m_nextSize);
            m_free = m_nextSize;
            if (m_nextSize < kLargeBlock)
                m_nextSize *= 2;
        }
        target = m_next;
        m_next += needed;
        m_free -= needed;
    }
    if (!bytes.isEmpty())
        std::memcpy(target, bytes.data(), size_t(bytes.size()));
    target[bytes.size()] = '\0';
    return target;
}

void TextArena::clear()
{
    for (const Block& block : m_blocks) {
        if (block.mapped)
            munmap(block.data, block.size);
        else
            delete[] block.data;
    }
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    m_nextSize = 4096;
    m_next = nullptr;
    m_free = 0;
}

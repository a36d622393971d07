#include "TextArena.h"

#include <cstring>

const char* TextArena::store(QByteArrayView bytes)
{
    const qsizetype needed = bytes.size() + 1;
    char* target;
    if (needed > blockSize / 4) {
        // A large text gets a block of its own, so the current block's free space is not lost.
        m_blocks.emplace_back(new char[size_t(needed)]);
        target = m_blocks.back().get();
    } else {
        if (needed > m_free) {
            // Not zeroed: only the bytes stored are ever touched.
            m_blocks.emplace_back(new char[size_t(blockSize)]);
            m_next = m_blocks.back().get();
            m_free = blockSize;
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
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    m_next = nullptr;
    m_free = 0;
}

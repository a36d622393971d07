#pragma once

#include <QByteArrayView>
#include <vector>

// Keeps many texts in a few large blocks instead of one allocation each: no per-text header, and
// texts stored one after another lie side by side, so scanning them reads memory in order.
// Blocks start small, for the many short tables, and double up to a size where they are taken
// from the system whole, backed by large pages where it offers them. A stored text never moves;
// everything is released together by clear().
class TextArena {
public:
    TextArena() = default;
    ~TextArena();
    TextArena(TextArena&& other) noexcept;
    TextArena& operator=(TextArena&& other) noexcept;
    TextArena(const TextArena&) = delete;
    TextArena& operator=(const TextArena&) = delete;

    // Copies the bytes in, followed by a NUL, and returns where they now are.
    const char* store(QByteArrayView bytes);
    void clear();

private:
    struct Block {
        char* data;
        size_t size;
        bool mapped;
    };
    char* newBlock(size_t size);

    std::vector<Block> m_blocks;
    size_t m_nextSize = 4096;
    char* m_next = nullptr;
    size_t m_free = 0;
};

#pragma once

#include <QByteArrayView>
#include <memory>
#include <vector>

// Keeps many texts in a few large blocks instead of one allocation each: no per-text header, and
// texts stored one after another lie side by side, so scanning them reads memory in order.
// A stored text never moves; everything is released together by clear().
class TextArena {
public:
    // Copies the bytes in, followed by a NUL, and returns where they now are.
    const char* store(QByteArrayView bytes);
    void clear();

private:
    static constexpr qsizetype blockSize = qsizetype(1) << 20;

    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_next = nullptr;
    qsizetype m_free = 0;
};

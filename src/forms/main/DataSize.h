#pragma once

#include <QString>

// A file's size as the window's notices give it: "12.5 MB", in steps of 1024 with one decimal
// ("KB", "MB", "GB"); under 1 KB in bytes, "512 字节".
class DataSize {
public:
    static QString text(qint64 bytes);
};

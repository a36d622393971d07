#pragma once

#include "Cell.h"

class TextMatch;

// How SQLite judges a stored value inside a WHERE clause, for work done in memory that must agree
// with the same statement run on the file.
class SqlSemantics {
public:
    // "WHERE x": NULL is false; a number is true unless zero; a text counts as the number its
    // leading part spells (" 2abc" is 2, "abc" is 0), as SQLite converts it.
    static bool isTrue(const Cell& value)
    {
        return value.isInteger() ? value.integer() != 0 : isTrueOther(value);
    }
    // "x = n" on a column of integer affinity: a number equal to n. A text held in such a column
    // is one that does not read as a number, so it never equals one.
    static bool equalsInteger(const Cell& value, qint64 n)
    {
        return value.isInteger() ? value.integer() == n : value.isReal() && value.real() == double(n);
    }
    // "x LIKE '%t%' ESCAPE '\'" with t's %, _ and \ escaped: NULL never matches; numbers match as
    // SQLite writes them out.
    static bool contains(const Cell& value, const TextMatch& match);

private:
    static bool isTrueOther(const Cell& value);
};

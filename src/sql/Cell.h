#pragma once

#include "FieldValue.h"

#include <QByteArrayView>

// One stored value as a view keeps it in memory: 16 bytes, with text pointing at bytes held
// elsewhere (a TextArena, or a statement's current row). Cheap to scan; FieldValue is the owning
// form handed out to callers.
class Cell {
public:
    enum class Kind : quint8 { Null, Integer, Real, Text };

    Cell() = default;
    static Cell fromInteger(qint64 value)
    {
        Cell c;
        c.m_integer = value;
        c.m_kind = Kind::Integer;
        return c;
    }
    static Cell fromReal(double value)
    {
        Cell c;
        c.m_real = value;
        c.m_kind = Kind::Real;
        return c;
    }
    // The bytes must outlive the cell.
    static Cell fromText(const char* data, qint32 size)
    {
        Cell c;
        c.m_text = data;
        c.m_size = size;
        c.m_kind = Kind::Text;
        return c;
    }

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::Null; }
    bool isInteger() const { return m_kind == Kind::Integer; }
    bool isReal() const { return m_kind == Kind::Real; }
    bool isText() const { return m_kind == Kind::Text; }
    qint64 integer() const { return m_kind == Kind::Integer ? m_integer : 0; }
    double real() const { return m_kind == Kind::Real ? m_real : 0.0; }
    // The text's bytes; empty for the other kinds.
    QByteArrayView text() const
    {
        return m_kind == Kind::Text ? QByteArrayView(m_text, m_size) : QByteArrayView();
    }

    // The integer as FieldValue::toInt() reads it, without a copy for the usual kinds.
    qint64 toInt() const { return m_kind == Kind::Integer ? m_integer : toFieldValue().toInt(); }
    FieldValue toFieldValue() const;

private:
    union {
        qint64 m_integer = 0;
        double m_real;
        const char* m_text;
    };
    qint32 m_size = 0;
    Kind m_kind = Kind::Null;
};

/*
 * Copies a cell's number, or the text bytes it only points at, into an owning value.
 */
#include "Cell.h"

FieldValue Cell::toFieldValue() const
{
    switch (m_kind) {
    case Kind::Integer:
        return FieldValue::fromInt(m_integer);
    case Kind::Real:
        return FieldValue::fromDouble(m_real);
    case Kind::Text:
        return FieldValue::fromUtf8(QByteArray(m_text, m_size));
    case Kind::Null:
        break;
    }
    return {};
}

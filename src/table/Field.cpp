/*
 * Forwards reads and writes to the view by field index and stores no value, so each getter asks
 * the view again. The view must outlive the handle.
 */
#include "Field.h"

#include "TableView.h"

QString Field::name() const
{
    return m_view->fields()[size_t(m_index)].name;
}

FieldValue Field::value() const
{
    return m_view->value(m_index);
}

bool Field::isNull() const
{
    return value().isNull();
}

qint64 Field::asInteger() const
{
    return value().toInt();
}

QString Field::asString() const
{
    return value().toString();
}

bool Field::asBoolean() const
{
    return value().toBool();
}

QDate Field::asDate() const
{
    return value().toDate();
}

void Field::setAsInteger(qint64 value)
{
    setValue(FieldValue::fromInt(value));
}

void Field::setAsString(const QString& value)
{
    setValue(FieldValue::fromString(value));
}

void Field::setAsBoolean(bool value)
{
    setValue(FieldValue::fromBool(value));
}

void Field::setAsDate(const QDate& value)
{
    setValue(FieldValue::fromDate(value));
}

void Field::setValue(const FieldValue& value)
{
    // Every typed setter ends here after wrapping its argument in a FieldValue, so the view
    // receives all changes through one call.
    m_view->setValue(m_index, value);
}

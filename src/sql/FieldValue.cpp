#include "FieldValue.h"

#include "IsoDay.h"

#include <cmath>

FieldValue FieldValue::fromInt(qint64 value)
{
    FieldValue v;
    v.m_value = value;
    return v;
}

FieldValue FieldValue::fromDouble(double value)
{
    FieldValue v;
    v.m_value = value;
    return v;
}

FieldValue FieldValue::fromUtf8(QByteArray utf8)
{
    FieldValue v;
    v.m_value = std::move(utf8);
    return v;
}

FieldValue FieldValue::fromDate(const QDate& date)
{
    if (!date.isValid())
        return {};
    return fromUtf8(date.toString(Qt::ISODate).toLatin1());
}

qint64 FieldValue::toInt() const
{
    if (const auto* i = std::get_if<qint64>(&m_value))
        return *i;
    // llround is undefined outside the qint64 range, which ends near 9.22e18, so larger reals,
    // infinities and NaN read as 0. Halves round away from zero: 2.5 gives 3.
    if (const auto* d = std::get_if<double>(&m_value))
        return std::isfinite(*d) && std::fabs(*d) < 9.2e18 ? qint64(std::llround(*d)) : 0;
    if (const auto* t = std::get_if<QByteArray>(&m_value)) {
        bool ok = false;
        // The whole trimmed text must be an integer: " 42 " reads as 42, but "12.5" as 0.
        const qint64 value = t->trimmed().toLongLong(&ok);
        return ok ? value : 0;
    }
    return 0;
}

double FieldValue::toDouble() const
{
    if (const auto* d = std::get_if<double>(&m_value))
        return *d;
    if (const auto* t = std::get_if<QByteArray>(&m_value)) {
        bool ok = false;
        const double value = t->trimmed().toDouble(&ok);
        return ok ? value : 0.0;
    }
    return double(toInt());
}

QString FieldValue::toString() const
{
    if (const auto* t = std::get_if<QByteArray>(&m_value))
        return QString::fromUtf8(*t);
    if (const auto* i = std::get_if<qint64>(&m_value))
        return QString::number(*i);
    if (const auto* d = std::get_if<double>(&m_value))
        return QString::number(*d);
    return {};
}

bool FieldValue::toBool() const
{
    if (const auto* t = std::get_if<QByteArray>(&m_value)) {
        const QByteArray s = t->trimmed().toLower();
        // Text that is no integer converts to 0, so "no" and "0.5" are both false.
        return s == "true" || s == "yes" || s.toLongLong() != 0;
    }
    // Tested before toInt, which would round 0.3 to 0 and make it false.
    if (const auto* d = std::get_if<double>(&m_value))
        return *d != 0.0;
    return toInt() != 0;
}

QDate FieldValue::toDate() const
{
    const auto* t = std::get_if<QByteArray>(&m_value);
    return t ? IsoDay::read(QByteArrayView(*t)) : QDate();
}

const QByteArray& FieldValue::utf8() const
{
    // Static, because the caller gets a reference that must outlive this call.
    static const QByteArray empty;
    const auto* t = std::get_if<QByteArray>(&m_value);
    return t ? *t : empty;
}

#pragma once

#include <QString>
#include <QWidget>

// What a screen reader says for a control: its name, then what it does.
inline void describe(QWidget* control, const QString& name, const QString& description)
{
    control->setAccessibleName(name);
    control->setAccessibleDescription(description);
}

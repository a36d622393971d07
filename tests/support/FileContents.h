#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

// Everything a data file holds: the verdict of PRAGMA integrity_check and every row of the four
// tables, each as its rowid followed by its columns, in stored order.
struct FileContents {
    QString integrity;
    QMap<QString, QList<QVariantList>> tables;

    bool operator==(const FileContents& other) const = default;
};

#pragma once

#include "FileKey.h"

#include <QString>
#include <QTemporaryDir>
#include <QVariant>

// A data file in a temporary folder, made fresh (or not at all), with direct SQL access for
// setting up cases and checking what reached the file.
class TestDataFile {
public:
    // fresh: create the data file as the program would on first start.
    explicit TestDataFile(bool fresh = true);

    // The program path whose data file this is (start-up takes this).
    QString programPath() const;
    QString dataPath() const;
    QString dir() const { return m_dir.path(); }

    // Runs SQL (several statements allowed) on the file with the key.
    void exec(const QString& sql) const;
    // The rows of a query, each as a list of values (NULL as an invalid QVariant), read with key.
    QList<QVariantList> rows(const QString& sql, const FileKey& key = FileKey::builtIn()) const;
    QVariant scalar(const QString& sql) const;
    // Replaces the memos with rows (date, title, content, group), in this stored order.
    void setMemos(const QList<QVariantList>& memos) const;
    QByteArray bytes() const;

private:
    QTemporaryDir m_dir;
};

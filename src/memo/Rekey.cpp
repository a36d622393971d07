/*
 * Leaves the whole key change to a Compactor: the constructor registers the new key together with
 * a step that updates the digest, and run() sets the compactor going.
 */
#include "Rekey.h"

#include "DataFile.h"
#include "Statement.h"

Rekey::Rekey(const QString& dataPath, const FileKey& oldKey, const FileKey& newKey, const QString& newDigest,
             const QString& copyName)
    : m_compactor(dataPath, oldKey, copyName)
{
    // The digest is captured by value, so the callback does not depend on the caller's string
    // still existing when it runs.
    m_compactor.rekeyTo(newKey, [newDigest](Database& db) {
        // The account is the table's first row, as the account view reads it.
        Statement update(db, QStringLiteral("UPDATE OR ABORT compacted.\"%1\" SET \"密码\" = ? WHERE rowid = "
                                            "(SELECT min(rowid) FROM compacted.\"%1\")")
                                 .arg(DataFile::accountTable));
        update.bindText(1, newDigest);
        update.run();
    });
}

void Rekey::run(const Compactor::StepHook& beforeStep)
{
    m_compactor.run(beforeStep);
}

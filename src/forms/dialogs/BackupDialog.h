#pragma once

#include "BackupFolder.h"

#include <QDialog>
#include <functional>
#include <optional>

class QTableWidget;

// "备份与恢复": the automatic backups, newest first, with the time each was taken, its size, the
// number of memos it holds and whether this computer took it ("本机") or another one synced the
// folder with ("其他电脑"); "恢复" chooses the selected one. The folder's place and the last
// automatic backup's failure, if any, are shown above the list. A backup found damaged cannot be
// chosen, nor one that does not open, unless its restore asks for its own password.
class BackupDialog : public QDialog {
    Q_OBJECT
public:
    struct Row {
        BackupFolder::Backup backup;
        std::optional<qint64> memos; // nothing when the backup does not open with a key at hand
        bool damaged = false;        // it opens, but its check found it damaged
        bool asksPassword = false;   // it does not open, and its restore asks for its password
    };

    BackupDialog(QWidget* parent, const QString& folder, const QList<Row>& rows, const QString& notice);

    // The row chosen with "恢复", once the dialog was accepted.
    int chosen() const;

    // Runs on "恢复" with the chosen row while the list is still open, so what it asks and shows
    // opens over the list; the dialog closes once it returns true. Unset, "恢复" closes it at once.
    std::function<bool(int row)> restoreChosen;

    QTableWidget* Table_bf = nullptr;
    QPushButton* Button_hf = nullptr;
    QPushButton* Button_gb = nullptr;

private:
    void selectionChanged();
    void restoreClicked();

    QList<Row> m_rows;
};

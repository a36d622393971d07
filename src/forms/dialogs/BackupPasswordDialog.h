#pragma once

#include <QDialog>
#include <functional>

class PasswordEdit;
class QLabel;
class QPushButton;

// "备份的密码": asks for the password of a backup that opens with neither the data file's key nor
// the built-in one. "确定" hands the typed text to accepts; a password it refuses is answered as
// the login answers a wrong one, and the dialog stays open for another try. "取消" rejects it.
class BackupPasswordDialog : public QDialog {
    Q_OBJECT
public:
    // taken: the backup's time as the list shows it.
    BackupPasswordDialog(QWidget* parent, const QString& taken, std::function<bool(const QString&)> accepts);
    ~BackupPasswordDialog() override;

    QLabel* Label_ts = nullptr;
    PasswordEdit* Edit_mm = nullptr;
    QPushButton* Button_qd = nullptr;
    QPushButton* Button_qx = nullptr;

private:
    void Button_qdClick();

    std::function<bool(const QString&)> m_accepts;
};

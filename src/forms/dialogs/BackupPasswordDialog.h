#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class PasswordEdit;
class QLabel;
class QPushButton;

// "备份的密码": asks for the password of a backup that opens with neither the data file's key nor
// the built-in one; with texts of its own, the same for another file (a copy being merged in).
// "确定" hands the typed text to accepts; a password it refuses is answered as the login answers a
// wrong one, and the dialog stays open for another try. "取消" rejects it.
class BackupPasswordDialog : public QDialog {
    Q_OBJECT
public:
    struct Texts {
        QString objectName;
        QString caption;
        QString prompt;
        QString fieldName;        // the password field's accessible name
        QString fieldDescription; // and description
        QString cancelDescription;
    };

    // taken: the backup's time as the list shows it.
    BackupPasswordDialog(QWidget* parent, const QString& taken, std::function<bool(const QString&)> accepts);
    BackupPasswordDialog(QWidget* parent, const Texts& texts, std::function<bool(const QString&)> accepts);
    ~BackupPasswordDialog() override;

    QLabel* Label_ts = nullptr;
    PasswordEdit* Edit_mm = nullptr;
    QPushButton* Button_qd = nullptr;
    QPushButton* Button_qx = nullptr;

private:
    void Button_qdClick();

    std::function<bool(const QString&)> m_accepts;
};

#include "MessagePresenter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace {
MessagePresenter* installed = nullptr;
}

MessagePresenter& MessagePresenter::instance()
{
    static MessagePresenter real;
    return installed ? *installed : real;
}

void MessagePresenter::install(MessagePresenter* presenter)
{
    installed = presenter;
}

QString MessagePresenter::errorText(const QString& message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

QWidget* MessagePresenter::owner()
{
    QWidget* w = QApplication::activeModalWidget();
    if (!w)
        w = QApplication::activeWindow();
    return w;
}

void MessagePresenter::error(const QString& text)
{
    QMessageBox::critical(owner(), QStringLiteral("Quorrin"), errorText(text));
}

void MessagePresenter::information(const QString& text)
{
    QMessageBox::information(owner(), QStringLiteral("信息"), text);
}

bool MessagePresenter::question(const QString& text)
{
    return QMessageBox::question(owner(), QStringLiteral("Quorrin"), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes) == QMessageBox::Yes;
}

bool MessagePresenter::confirm(const QString& text)
{
    return QMessageBox::question(owner(), QStringLiteral("Confirm"), text,
                                 QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Cancel) == QMessageBox::Ok;
}

bool MessagePresenter::discard(const QString& text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Quorrin"), text, QMessageBox::NoButton, owner());
    QPushButton* discardButton = box.addButton(QStringLiteral("放弃修改"), QMessageBox::DestructiveRole);
    QPushButton* backButton = box.addButton(QStringLiteral("返回"), QMessageBox::RejectRole);
    box.setDefaultButton(backButton);
    box.setEscapeButton(backButton);
    box.exec();
    return box.clickedButton() == discardButton;
}

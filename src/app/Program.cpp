#include "Program.h"

#include "BackupCommands.h"
#include "Fonts.h"
#include "SessionEnd.h"
#include "Startup.h"
#include "Unit_qrn.h"

#include <QApplication>
#include <QLocale>

int Program::run(const QString& programPath, const QString& dataOption)
{
    QApplication::setApplicationName(QStringLiteral("Quorrin"));
    Fonts::install();
    // Without a locale of its own the machine speaks C; the program speaks Simplified Chinese.
    if (QLocale::system().language() == QLocale::C)
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    SessionEnd::install();
    if (const int status = Startup::launch(programPath, dataOption); status != 0)
        return status == Startup::handedOver ? 0 : status;
    // A day's first start backs the data file up once the user is in.
    Form_qrn->backupCommands->backUpAtStart();
    return QApplication::exec();
}

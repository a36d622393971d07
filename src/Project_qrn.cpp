#include "Fonts.h"
#include "Startup.h"

#include <QApplication>
#include <QLocale>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorrin"));
    Fonts::install();
    // Without a locale of its own the machine speaks C; the program speaks Simplified Chinese.
    if (QLocale::system().language() == QLocale::C)
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    if (const int status = Startup::launch(QApplication::applicationFilePath()); status != 0)
        return status;
    return QApplication::exec();
}

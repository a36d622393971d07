#include "ProcessProtection.h"
#include "Program.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    ProcessProtection::apply();
    QApplication app(argc, argv);
    return Program::run(QApplication::applicationFilePath());
}

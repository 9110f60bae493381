#include "app/form1.h"
#include "app/process_setup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    prepareProcess();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tumblegrid"));
    Form1 = new TForm1;
    Form1->showMaximized();
    const int result = QApplication::exec();
    delete Form1; // runs FormDestroy while every control still exists
    return result;
}

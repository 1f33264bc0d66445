// The yardstick: a bare Qt window of the main window's client size, ending as the kelvara probe
// does.

#include <QApplication>
#include <QWidget>

#include "FirstPaintExit.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setFixedSize(648, 340);
    ExitAfterFirstPaint(&window);
    window.show();
    return application.exec();
}

// The yardstick: a bare Qt window of the main window's client size with one line of text, so that
// it loads fonts as the main window does, ending as the kelvara probe does.

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include "FirstPaintExit.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setFixedSize(648, 340);
    QLabel line(QStringLiteral("Disconnect"), &window);
    line.move(8, 8);
    ExitAfterFirstPaint(&window);
    window.show();
    return application.exec();
}

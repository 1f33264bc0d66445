// The program's icon on its windows, compiled into the program so that it shows also when the
// program runs from the build tree, and the desktop entry the windows belong to.

#include <QApplication>
#include <QIcon>

#include "FormFixture.h"

namespace {

using WindowIcon = FormFixture;

TEST_F(WindowIcon, IsTheProgramsIconInEverySizeItCarries)
{
    const QList<QSize> sizes = QApplication::windowIcon().availableSizes();
    for (const int size : {32, 64, 256}) EXPECT_TRUE(sizes.contains(QSize(size, size))) << size << " px missing";
}

TEST_F(WindowIcon, WindowsBelongToTheDesktopEntry)
{
    EXPECT_EQ(QGuiApplication::desktopFileName().toStdString(), "kelvara");
}

} // namespace

/*
 * Sets and reads a tty's speed as a plain number through the kernel's termios2.
 */
#include "LineSpeed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace LineSpeed {

int Set(int Fd, int Speed)
{
    termios2 settings{};
    if (::ioctl(Fd, TCGETS2, &settings) != 0) return errno;
    // The input speed bits sit IBSHIFT higher; BOTHER in both places makes the kernel use c_ispeed
    // and c_ospeed.
    settings.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    settings.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    settings.c_ispeed = static_cast<speed_t>(Speed);
    settings.c_ospeed = static_cast<speed_t>(Speed);
    if (::ioctl(Fd, TCSETS2, &settings) != 0) return errno;
    return 0;
}

int Get(int Fd)
{
    termios2 settings{};
    if (::ioctl(Fd, TCGETS2, &settings) != 0) return -1;
    return static_cast<int>(settings.c_ospeed);
}

} // namespace LineSpeed

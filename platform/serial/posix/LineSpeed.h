#pragma once
// Any speed in bits per second on a Linux line, 74880 included, which the fixed B-constants of
// termios cannot name. Kept apart: the kernel's termios2 and the C library's termios cannot
// share a source file.

namespace LineSpeed {

// Any thread, on an open line: sets both directions to Speed; the errno value, 0 on success.
int Set(int Fd, int Speed);
// Any thread: the line's output speed, -1 when it cannot be read.
int Get(int Fd);

} // namespace LineSpeed

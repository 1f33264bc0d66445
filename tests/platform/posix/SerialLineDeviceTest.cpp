// A serial line on a pseudo-terminal pair: the settings as the other end reads them, every byte
// both ways, the exclusive open, the unplug and the close of a blocked read.

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "ESerialLineError.h"
#include "SerialMessage.h"
#include "TSerialLine.h"
#include "posix/PseudoTerminal.h"

namespace {

using ReadEnd = TSerialLine::ReadEnd;
constexpr auto Bound = std::chrono::seconds(10); // bounds a failure only

std::string OpenMessage(TSerialLine& Line, const std::string& Device, int Speed)
{
    try {
        Line.Open(Device, Device, Speed);
    } catch (const ESerialLineError& e) {
        return e.Message;
    }
    return "";
}

// Reads from Line until Count bytes have come (or the line ends): what came.
std::string ReceiveAll(TSerialLine& Line, size_t Count)
{
    std::string got;
    char buffer[4096];
    while (got.size() < Count) {
        const TSerialLine::ReadResult r = Line.Receive(buffer, sizeof buffer, 10000);
        if (r.End != ReadEnd::Bytes) break;
        got.append(buffer, r.Count);
    }
    return got;
}

std::string EveryByteValue()
{
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += char(b);
    return bytes;
}

// The settings as the other end's ioctl reads them: for a pseudo-terminal's master these are
// the line's own.
termios2 OtherEndSettings(const PseudoTerminal& Pty)
{
    termios2 settings{};
    EXPECT_EQ(::ioctl(Pty.Fd(), TCGETS2, &settings), 0);
    return settings;
}

TEST(SerialLineDeviceTest, SetsTheSpeedAnd8N1RawAsTheOtherEndReadsThem)
{
    for (const int speed : {9600, 74880, 115200, 921600}) {
        SCOPED_TRACE(speed);
        PseudoTerminal pty;
        TSerialLine line;
        ASSERT_EQ(OpenMessage(line, pty.Name(), speed), "");
        const termios2 s = OtherEndSettings(pty);
        EXPECT_EQ(s.c_ospeed, unsigned(speed));
        EXPECT_EQ(s.c_ispeed, unsigned(speed));
        EXPECT_EQ(s.c_cflag & CSIZE, tcflag_t(CS8));
        EXPECT_EQ(s.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
        EXPECT_EQ(s.c_cflag & (CREAD | CLOCAL), tcflag_t(CREAD | CLOCAL));
        EXPECT_EQ(s.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u);
        EXPECT_EQ(s.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | BRKINT | PARMRK | INPCK), 0u);
        EXPECT_EQ(s.c_oflag & OPOST, 0u);
    }
}

// CR, LF, NUL, 255, Ctrl+C, Ctrl+S and Ctrl+Q are bytes like any other, both ways.
TEST(SerialLineDeviceTest, PassesEveryByteValueUnchangedBothWays)
{
    PseudoTerminal pty;
    TSerialLine line;
    ASSERT_EQ(OpenMessage(line, pty.Name(), 115200), "");
    const std::string bytes = EveryByteValue();
    pty.Write(bytes);
    EXPECT_EQ(ReceiveAll(line, bytes.size()), bytes);
    size_t sent = 0;
    while (sent < bytes.size()) {
        const size_t n = line.Send(bytes.data() + sent, bytes.size() - sent, std::chrono::steady_clock::now() + Bound);
        ASSERT_GT(n, 0u);
        sent += n;
    }
    EXPECT_EQ(pty.Read(bytes.size()), bytes);
    char buffer[16];
    EXPECT_EQ(line.Receive(buffer, sizeof buffer, 0).End, ReadEnd::Idle) << "no echo of what was sent";
}

TEST(SerialLineDeviceTest, RefusesASecondOpenUntilTheFirstIsClosed)
{
    PseudoTerminal pty;
    TSerialLine first;
    TSerialLine second;
    ASSERT_EQ(OpenMessage(first, pty.Name(), 115200), "");
    EXPECT_EQ(OpenMessage(second, pty.Name(), 115200), SerialMessage::InUse(pty.Name()));
    EXPECT_FALSE(second.IsOpen());
    EXPECT_TRUE(first.Close());
    EXPECT_EQ(OpenMessage(second, pty.Name(), 115200), "");
}

TEST(SerialLineDeviceTest, RefusesWhatIsNoSerialLine)
{
    TSerialLine line;
    EXPECT_EQ(OpenMessage(line, "/dev/null", 115200), SerialMessage::NotASerialLine("/dev/null"));
    EXPECT_FALSE(line.IsOpen());
}

TEST(SerialLineDeviceTest, AReadWithNothingToReadComesBackIdleAfterItsTime)
{
    PseudoTerminal pty;
    TSerialLine line;
    ASSERT_EQ(OpenMessage(line, pty.Name(), 115200), "");
    char buffer[16];
    EXPECT_EQ(line.Receive(buffer, sizeof buffer, 0).End, ReadEnd::Idle);
    EXPECT_EQ(line.Receive(buffer, sizeof buffer, 20).End, ReadEnd::Idle);
}

// The other end closing is what an unplugged adapter looks like: a read blocked at the time ends
// as gone, and so do the reads and writes after it.
TEST(SerialLineDeviceTest, UnpluggingEndsABlockedReadAsGone)
{
    PseudoTerminal pty;
    TSerialLine line;
    ASSERT_EQ(OpenMessage(line, pty.Name(), 115200), "");
    auto read = std::async(std::launch::async, [&line] {
        char buffer[64];
        return line.Receive(buffer, sizeof buffer, -1).End;
    });
    pty.Unplug();
    ASSERT_EQ(read.wait_for(Bound), std::future_status::ready);
    EXPECT_EQ(read.get(), ReadEnd::Gone);
    char buffer[16];
    EXPECT_EQ(line.Receive(buffer, sizeof buffer, -1).End, ReadEnd::Gone);
    try {
        line.Send("x\n", 2, std::chrono::steady_clock::now() + Bound);
        ADD_FAILURE() << "a write to an unplugged line went through";
    } catch (const ESerialLineError& e) {
        EXPECT_EQ(e.Message, SerialMessage::Gone(pty.Name()));
    }
    EXPECT_TRUE(line.Close());
}

// Whether the close comes before the read has begun to wait or while it waits, the read ends as
// closed, at once, and the line is closed once.
TEST(SerialLineDeviceTest, ACloseEndsABlockedReadAtOnce)
{
    PseudoTerminal pty;
    TSerialLine line;
    ASSERT_EQ(OpenMessage(line, pty.Name(), 115200), "");
    auto read = std::async(std::launch::async, [&line] {
        char buffer[64];
        return line.Receive(buffer, sizeof buffer, -1).End;
    });
    EXPECT_TRUE(line.Close());
    ASSERT_EQ(read.wait_for(Bound), std::future_status::ready);
    EXPECT_EQ(read.get(), ReadEnd::Closed);
    EXPECT_FALSE(line.Close());
    EXPECT_FALSE(line.IsOpen());
    // The line is released: it opens again, and the wake of the last close does not end its reads.
    ASSERT_EQ(OpenMessage(line, pty.Name(), 115200), "");
    char buffer[16];
    EXPECT_EQ(line.Receive(buffer, sizeof buffer, 0).End, ReadEnd::Idle);
    pty.Write("ok");
    EXPECT_EQ(ReceiveAll(line, 2), "ok");
}

TEST(SerialLineDeviceTest, ClosesFromManyThreadsAtOnceExactlyOnce)
{
    PseudoTerminal pty;
    TSerialLine line;
    ASSERT_EQ(OpenMessage(line, pty.Name(), 115200), "");
    std::atomic<int> closed{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back([&] { closed += line.Close() ? 1 : 0; });
    for (auto& t : threads) t.join();
    EXPECT_EQ(closed.load(), 1);
}

TEST(SerialLineDeviceTest, ListsNoPseudoTerminalAsASerialLine)
{
    PseudoTerminal pty;
    for (const std::string& name : TSerialLine::Lines()) EXPECT_NE(name, pty.Name());
}

} // namespace

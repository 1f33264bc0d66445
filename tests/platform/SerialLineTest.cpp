// The serial line's messages, and what a line refuses before it opens anything.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ESerialLineError.h"
#include "PlatformFacts.h"
#include "SerialMessage.h"
#include "TSerialLine.h"

namespace {

using ::testing::StartsWith;

// What Open raised, "" when it raised nothing.
std::string OpenMessage(TSerialLine& Line, const std::string& Device, const std::string& Name, int Speed)
{
    // Only ESerialLineError becomes text here. Another kind of exception passes through and fails
    // the calling test, so a wrong type can't be mistaken for a message.
    try {
        Line.Open(Device, Name, Speed);
    } catch (const ESerialLineError& e) {
        return e.Message;
    }
    return "";
}

// The messages are compared whole, so a change of wording has to be made here too. Two of them
// depend on their arguments: NotFound joins the names with a comma and a space, or says there are
// no lines when the list is empty, and PermissionDenied drops the group and the advice when the
// group is empty.
TEST(SerialMessageTest, EachMessageNamesTheLineAndSaysWhatFailed)
{
    struct Case {
        std::string got, want;
    };
    const Case cases[] = {
        {SerialMessage::SpeedRefused("COM3", 23), "COM3 cannot run at 23 bit/s; the module's console runs at 115200."},
        {SerialMessage::NotFound("COM7", {"COM3", "COM4"}),
         "COM7 was not found. Serial lines on this computer: COM3, COM4."},
        {SerialMessage::NotFound("/dev/ttyUSB0", {}), "/dev/ttyUSB0 was not found. This computer has no serial lines."},
        {SerialMessage::PermissionDenied("/dev/ttyUSB0", "dialout"),
         "Permission denied on /dev/ttyUSB0: it belongs to the group dialout. Join it (sudo usermod -a -G dialout "
         "$USER), then log out and in again: the new group counts from the next login."},
        {SerialMessage::PermissionDenied("/dev/ttyUSB0", ""), "Permission denied on /dev/ttyUSB0."},
        {SerialMessage::InUse("COM3"), "COM3 is in use by another program."},
        {SerialMessage::Gone("/dev/ttyACM0"), "/dev/ttyACM0 is gone: the cable was unplugged or the adapter failed."},
        {SerialMessage::Stalled("COM3"), "COM3 takes no more bytes: the adapter has stopped sending."},
        {SerialMessage::LineTooLong(300, 255),
         "Nothing was sent: the line is 300 bytes long, and the module's serial console takes at most 255."},
        {SerialMessage::NotASerialLine("/dev/null"), "/dev/null is not a serial line."},
        {SerialMessage::OpenFailed("COM3", "The device is not ready."),
         "COM3 could not be opened: The device is not ready."},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(SerialLineTest, TakesTheSpeedsOfSerialAdaptersOnly)
{
    // The speeds are single values, not a range: 115201 lies between the accepted 115200 and
    // 921600 and is still refused, as are zero and a negative speed.
    for (const int speed : {9600, 74880, 115200, 921600}) EXPECT_TRUE(TSerialLine::SpeedSupported(speed)) << speed;
    for (const int speed : {0, -115200, 23, 2323, 115201}) EXPECT_FALSE(TSerialLine::SpeedSupported(speed)) << speed;
}

// The speed is refused before anything is opened: a line that does not exist says so only once
// the speed is one it could take.
TEST(SerialLineTest, RefusesASpeedBeforeLookingForTheLine)
{
    TSerialLine line;
    const std::string absent = AbsentSerialLine();
    // Both the speed and the line are wrong here, so the message shows which check comes first.
    // Looking for the line first would give the NotFound text instead.
    EXPECT_EQ(OpenMessage(line, absent, absent, 23), SerialMessage::SpeedRefused(absent, 23));
    EXPECT_FALSE(line.IsOpen());
}

TEST(SerialLineTest, NamesTheLinesThisComputerHasWhenTheLineIsNotFound)
{
    TSerialLine line;
    const std::string absent = AbsentSerialLine();
    // With a speed that is accepted, Open gets past the speed check and fails on the missing line.
    const std::string message = OpenMessage(line, absent, absent, 115200);
    EXPECT_THAT(message, StartsWith(absent + " was not found. "));
    // Lines() is asked again after Open built its message, so the comparison holds only while the
    // computer's set of serial lines stays the same between the two calls.
    EXPECT_EQ(message, SerialMessage::NotFound(absent, TSerialLine::Lines()));
    EXPECT_FALSE(line.IsOpen());
}

TEST(SerialLineTest, AClosedLineReadsAsClosedAndTakesNothing)
{
    TSerialLine line;
    char buffer[16];
    // The line was never opened. Receive reports that through End and Send by taking 0 of the 1
    // byte offered, so neither has to throw. Close comes last and returns false because there was
    // nothing to close.
    EXPECT_EQ(line.Receive(buffer, sizeof buffer, -1).End, TSerialLine::ReadEnd::Closed);
    EXPECT_EQ(line.Send("x", 1, std::chrono::steady_clock::now()), 0u);
    EXPECT_FALSE(line.Close());
}

} // namespace

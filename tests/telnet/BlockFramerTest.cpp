// The blocks a serial line's bytes make, however they are cut: each case is what the reads
// brought, with the moments the line fell silent, and the blocks the window gets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TIdBlockFramer.h"

namespace {

// A step of a case: the bytes of one read, or (Idle) the line falling silent.
struct Step {
    std::string bytes;
    bool idle = false;
};
// Frame looks at the flag first, so the bytes of this step are not read. It must stand above
// Cases, which copies it while the file's constants are initialised in order.
const Step Idle{"", true};

struct FramerCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> blocks;
};

// Plays the steps through one framer and drains the finished blocks after each step. At a silence
// the flushed block goes in ahead of them. With "abc", Idle, "def\r\n" the first read yields
// nothing, the silence yields "abc", and the last read yields "def\r\n".
std::vector<std::string> Frame(const std::vector<Step>& Steps)
{
    TIdBlockFramer framer;
    std::vector<std::string> blocks;
    for (const Step& step : Steps) {
        if (step.idle) {
            if (auto block = framer.Flush()) blocks.push_back(*block);
        } else {
            framer.Add(step.bytes);
        }
        while (auto block = framer.Next()) blocks.push_back(*block);
    }
    return blocks;
}

// Longer than the largest block of 32768 bytes, so it comes out as 32768 and 7232. Cases is built
// from it and must be defined after it.
const std::string Long(40000, 'x');

// Strings with a zero byte need their length given (7 and 6 here), or they would end at that byte.
// The literal is split after \x00 because the following b would otherwise be read as another hex
// digit.
const std::vector<FramerCase> Cases = {
    {"echo, answer and prompt in one read", {{"print(1)\r\n1\r\n> "}}, {"print(1)\r\n", "1\r\n", "> "}},
    {"a CR LF cut between reads", {{"1\r"}, {"\n> "}}, {"1\r\n", "> "}},
    {"a line in bytes of one", {{"o"}, {"k"}, {"\r"}, {"\n"}}, {"ok\r\n"}},
    {"a prompt cut in two", {{"x\r\n>"}, {" "}}, {"x\r\n", "> "}},
    {"a chunk's prompt cut in three", {{"for i=1,2 do\r\n>"}, {">"}, {" "}}, {"for i=1,2 do\r\n", ">> "}},
    {"a prompt at the very start", {{"> "}}, {"> "}},
    {"the echo after a prompt is a line of its own",
     {{"> print(2)\r\n2\r\n> "}},
     {"> ", "print(2)\r\n", "2\r\n", "> "}},
    {"a prompt's look-alike inside a line stays in it", {{"a> b\r\n"}}, {"a> b\r\n"}},
    {"a line that begins with > but no blank", {{">x\r\n"}}, {">x\r\n"}},
    {"a half prompt shows once the line is silent", {{"\r\n>"}, Idle}, {"\r\n", ">"}},
    {"a line not yet ended shows once the line is silent", {{"abc"}, Idle, {"def\r\n"}}, {"abc", "def\r\n"}},
    {"no prompt is looked for in the middle of a line", {{"abc"}, Idle, {"> \r\n"}}, {"abc", "> \r\n"}},
    {"silence with nothing waiting makes no block", {Idle, {"a\n"}, Idle}, {"a\n"}},
    {"boot noise without a line end",
     {{std::string("\x80\xff\x00\x12 r\xe4", 7)}, Idle},
     {std::string("\x80\xff\x00\x12 r\xe4", 7)}},
    {"bytes 0 and 255 are text",
     {{std::string("a\x00"
                   "b\xff\r\n",
                   6)}},
     {std::string("a\x00"
                  "b\xff\r\n",
                  6)}},
    {"an LF CR ends the line at its LF", {{"a\n\rb\r\n"}}, {"a\n", "\rb\r\n"}},
    {"32768 bytes without a line end", {{Long}, Idle}, {Long.substr(0, 32768), Long.substr(32768)}},
    {"a line end just past the largest block", {{Long.substr(0, 32768) + "\r\n"}}, {Long.substr(0, 32768), "\r\n"}},
    {"a line of exactly the largest block", {{Long.substr(0, 32767) + "\n"}}, {Long.substr(0, 32767) + "\n"}},
};

TEST(BlockFramerTest, CutsTheBytesIntoTheBlocksTheWindowShows)
{
    // The trace names the failing case, and EXPECT lets the remaining cases run.
    for (const FramerCase& c : Cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Frame(c.steps), c.blocks);
    }
}

// However the same bytes are cut into reads, with no silence between them, the blocks are the
// same.
TEST(BlockFramerTest, GivesTheSameBlocksForEveryCutOfTheSameBytes)
{
    // Both prompts follow a line end. The last one ends the stream, so it has to come out as a
    // block without any silence to flush it.
    const std::string bytes = "wifi.setmode(wifi.STATIONAP)\r\n> print(wifi.sta.getip())\r\nnil\r\n> ";
    const std::vector<std::string> want = {"wifi.setmode(wifi.STATIONAP)\r\n", "> ", "print(wifi.sta.getip())\r\n",
                                           "nil\r\n", "> "};
    // Two cuts make three reads: cut 2 and second 5 give reads of 2 bytes, 3 bytes and the rest.
    // Equal cuts and cuts at either end give empty reads, which must change nothing.
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
        // Starting at cut keeps second - cut from wrapping below zero.
        for (size_t second = cut; second <= bytes.size(); ++second) {
            SCOPED_TRACE(std::to_string(cut) + "," + std::to_string(second));
            ASSERT_EQ(Frame({{bytes.substr(0, cut)}, {bytes.substr(cut, second - cut)}, {bytes.substr(second)}}), want);
        }
    }
}

} // namespace

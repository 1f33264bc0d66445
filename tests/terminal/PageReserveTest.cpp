// Fresh memory made ready on the reserve's thread: a block once asked, one at a time, and a
// reserve that goes away while its thread is making one.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "TPageReserve.h"

namespace {

using namespace std::chrono_literals;

// The block the reserve makes ready, waiting for it up to a deadline far beyond its work.
TPageBlock AwaitBlock(TPageReserve& Reserve)
{
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    for (;;) {
        if (TPageBlock block = Reserve.Take()) return block;
        if (std::chrono::steady_clock::now() > deadline) return {};
        std::this_thread::sleep_for(1ms);
    }
}

} // namespace

TEST(PageReserve, MakesABlockReadyOnceAskedAndHandsItOverOnce)
{
    constexpr size_t kBytes = size_t(2) << 20;
    TPageReserve reserve(kBytes);
    EXPECT_FALSE(reserve.Take()) << "nothing before it is asked";
    for (int round = 0; round < 3; ++round) {
        reserve.Prepare();
        reserve.Prepare(); // asked again while the block is under way: nothing more to do
        TPageBlock block = AwaitBlock(reserve);
        ASSERT_TRUE(block) << "round " << round;
        std::memset(block.get(), 'x', kBytes); // the whole block is ours to write
        EXPECT_EQ(block[kBytes - 1], 'x');
        EXPECT_FALSE(reserve.Take()) << "handed over once";
    }
}

TEST(PageReserve, GoesAwayWhileItsThreadMakesABlock)
{
    for (const size_t bytes : {size_t(4096), size_t(64) << 20}) {
        TPageReserve reserve(bytes);
        reserve.Prepare();
    }
    TPageReserve neverAsked(4096);
}

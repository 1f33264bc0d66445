#include <gtest/gtest.h>

#include "HandOffWindow.h"

// The main thread of a suite without a window: hand-offs reach it through the hidden window.
int main(int argc, char** argv)
{
    HandOffWindow handOff;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

/*
 * Checks that a log capture collects only what is logged during its own lifetime, and that its
 * searches match part of a line and can be limited to a level.
 */
#include <gtest/gtest.h>

#include "platform/engine/Log.h"

TEST(Log, CaptureSinkSeesLevelsAndTextsOnlyWhileInstalled) {
    Log::Info("before capture");
    {
        ScopedLogCapture capture;
        Log::Info("lootID not found = x");
        Log::Warning("DoUpgradePassiveBuffByID targetID not found = y");
        EXPECT_TRUE(capture->Contains(LogLevel::Info, "lootID not found = x"));
        EXPECT_FALSE(capture->Contains(LogLevel::Warning, "lootID"));
        EXPECT_EQ(capture->Count(LogLevel::Warning), 1);
        EXPECT_FALSE(capture->Contains("before capture"));
    }
    // Neither the lines before it nor the earlier capture's carry over.
    ScopedLogCapture later;
    Log::Error("after");
    EXPECT_EQ(later->lines().size(), 1u);
}

/*
 * Checks that asking for a date range offscreen, with nobody answering the window, returns false.
 */
#include "ui/ImportDialogs.h"

#include "util/OleDate.h"

#include <gtest/gtest.h>

TEST(ImportDialogsTest, TheProgramRunsWindowsOffscreen) {
    OleDate start;
    OleDate end;
    EXPECT_FALSE(ImportDialogs::AskDateRange(nullptr, start, end));
}

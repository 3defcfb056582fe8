/*
 * Checks that a TDeferredClose attached to a window turns a close made while a
 * CoreHooks::TDeviceBusy scope is alive into a pending close, which the event loop carries out
 * once the scope has ended. A close made while idle goes through at once. Each test resets the
 * hooks before and after.
 */
#include "CoreHooks.h"
#include "DeferredClose.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

TEST(DeferredClose, CloseDuringASequenceWaitsUntilTheLinkIsIdle)
{
    CoreHooks::ResetHooks();
    QWidget window;
    auto* guard = new TDeferredClose(&window);
    window.show();
    {
        CoreHooks::TDeviceBusy sequence;
        EXPECT_FALSE(window.close()); // the operator's close inside a pumped wait
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(guard->ClosePending());
    }
    // Idle again: the window closes from the event loop.
    EXPECT_TRUE(window.isVisible());
    // The pending close runs only when events are processed, not when the busy scope ends.
    QApplication::processEvents();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(guard->ClosePending());
    CoreHooks::ResetHooks();
}

TEST(DeferredClose, CloseWhileIdleIsImmediate)
{
    CoreHooks::ResetHooks();
    QWidget window;
    new TDeferredClose(&window);
    window.show();
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    CoreHooks::ResetHooks();
}

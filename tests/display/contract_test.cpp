// What every platform promises the game, checked on each: this file is
// built against the headless platform, the SDL one (on SDL's dummy video
// driver) and, in the browser build, the page's (run under Node).
#include "ptc/ptc.h"

#include <gtest/gtest.h>

namespace {

struct Toolkit : ::testing::Test {
    ptc::Display display;
    ptc::PixelFormat format{32, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0u};
    ptc::Surface surface{ptc::DisplayWidth, ptc::DisplayHeight, format};

    void open() { display.open("Toolkit contract", format, 0); }
};

TEST_F(Toolkit, WindowCallsNeedAnOpenDisplay) {
    ptc::KeyEvent key;
    // The size and a close are the display's at any time.
    EXPECT_EQ(display.width(), ptc::DisplayWidth);
    EXPECT_EQ(display.height(), ptc::DisplayHeight);
    display.close();
    EXPECT_TRUE(display.option("synchronized update"));
    EXPECT_FALSE(display.option("no such option"));
    EXPECT_THROW(display.update(), ptc::DynamicError);
    EXPECT_THROW(display.keyPressed(), ptc::DynamicError);
    EXPECT_THROW(display.read(key), ptc::DynamicError);
    EXPECT_THROW(surface.copyTo(display), ptc::DynamicError);

    open();
    EXPECT_EQ(display.width(), ptc::DisplayWidth);
    EXPECT_EQ(display.height(), ptc::DisplayHeight);
    surface.copyTo(display);
    display.update();
    EXPECT_EQ(display.keyPressed(), 0);

    display.close();
    EXPECT_THROW(display.update(), ptc::DynamicError);
    EXPECT_THROW(surface.copyTo(display), ptc::DynamicError);
    display.close();
}

TEST_F(Toolkit, ALockedSurfaceIsTheDrawingsUntilUnlocked) {
    open();
    surface.lock();
    EXPECT_THROW(surface.copyTo(display), ptc::DynamicError);
    EXPECT_THROW(surface.clear(), ptc::DynamicError);
    surface.unlock();
    surface.copyTo(display);
    display.update();
    display.close();
}

} // namespace

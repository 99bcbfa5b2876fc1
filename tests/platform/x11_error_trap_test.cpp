// An error trap catches the errors of the requests made while it lives, and
// only those: an error of an earlier request still reaches the handler that
// was there, though nothing was synced when the trap began. Calls that wait
// for a reply need no round trip of the trap's own. Errors kept for later
// are those of the requests sent while they were open, whenever they come.
#include "platform/x11/x11_errors.h"

#include "x11_fixture.h"

#include <X11/Xproto.h>

#include <vector>

namespace {

using sszek::platform::x11::ErrorTrap;
using sszek::platform::x11::LateErrors;
using sszek::test::XServerTest;

class ErrorTrapTest : public XServerTest {
protected:
    void SetUp() override {
        XServerTest::SetUp();
        passedOn.clear();
        before_ = XSetErrorHandler(&recordPassedOn);
    }
    void TearDown() override { XSetErrorHandler(before_); }
    // A window id nobody made.
    static constexpr Window kNoWindow = 0x3FFFFFu;

    static std::vector<int> passedOn;
    static int recordPassedOn(Display*, XErrorEvent* error) {
        passedOn.push_back(error->error_code);
        return 0;
    }

private:
    XErrorHandler before_ = nullptr;
};
std::vector<int> ErrorTrapTest::passedOn;

TEST_F(ErrorTrapTest, CatchesItsOwnRequestsErrorsAndPassesOnEarlierOnes) {
    // Still in Xlib's buffer when the trap begins: not the trap's.
    XMapWindow(dpy(), kNoWindow);
    {
        ErrorTrap trap(dpy());
        EXPECT_FALSE(trap.failed());
        EXPECT_EQ(passedOn, std::vector<int>{BadWindow});
        XUnmapWindow(dpy(), kNoWindow);
        EXPECT_TRUE(trap.failed());
        EXPECT_EQ(trap.firstError(), BadWindow);
    }
    EXPECT_EQ(passedOn, std::vector<int>{BadWindow}) << "the trapped error must not reach the old handler";
    // Once it has ended, errors go where they went before.
    XUnmapWindow(dpy(), kNoWindow);
    XSync(dpy(), False);
    EXPECT_EQ(passedOn, (std::vector<int>{BadWindow, BadWindow}));
}

TEST_F(ErrorTrapTest, AnErrorInAnInnerTrapFailsTheOuterToo) {
    ErrorTrap outer(dpy());
    {
        ErrorTrap inner(dpy());
        XWindowAttributes a;
        EXPECT_FALSE(XGetWindowAttributes(dpy(), kNoWindow, &a));
        EXPECT_TRUE(inner.failed());
    }
    EXPECT_TRUE(outer.failed());
    EXPECT_TRUE(passedOn.empty());
}

TEST_F(ErrorTrapTest, ARequestWithAReplyNeedsNoRoundTripOfItsOwn) {
    XSync(dpy(), False);
    const unsigned long first = NextRequest(dpy());
    {
        ErrorTrap trap(dpy());
        XWindowAttributes a;
        ASSERT_TRUE(XGetWindowAttributes(dpy(), root(), &a));
        EXPECT_FALSE(trap.failed());
    }
    // GetWindowAttributes and GetGeometry: no sync before, between or after.
    EXPECT_EQ(NextRequest(dpy()) - first, 2u);
}

TEST_F(ErrorTrapTest, ErrorsKeptForLaterAreOnlyThoseOfTheirRequestsWheneverTheyCome) {
    {
        auto late = std::make_unique<LateErrors>(dpy());
        XMapWindow(dpy(), kNoWindow);
        late->close();
        // Sent after it closed: not its own.
        XUnmapWindow(dpy(), kNoWindow);
        // Both errors come back during other work, outside any trap.
        XWindowAttributes a;
        ASSERT_TRUE(XGetWindowAttributes(dpy(), root(), &a));
        EXPECT_EQ(passedOn, std::vector<int>{BadWindow}) << "only the error sent after close() is passed on";
        const unsigned long before = NextRequest(dpy());
        EXPECT_TRUE(late->failed());
        EXPECT_EQ(NextRequest(dpy()), before) << "all of its requests were answered: no round trip";
        // A trap meanwhile does not take them either.
        auto late2 = std::make_unique<LateErrors>(dpy());
        ErrorTrap trap(dpy());
        XMapWindow(dpy(), kNoWindow);
        EXPECT_TRUE(trap.failed()) << "the trap was opened last and its request is its own";
        late2->close();
        EXPECT_TRUE(late2->failed()) << "the request lies in both; the later errors note it";
    }
    passedOn.clear();
    {
        LateErrors clean(dpy());
        XMapWindow(dpy(), root());
        EXPECT_FALSE(clean.failed());
    }
    // Once they are gone, errors go where they went before.
    XMapWindow(dpy(), kNoWindow);
    XSync(dpy(), False);
    EXPECT_EQ(passedOn, std::vector<int>{BadWindow});
}

}  // namespace

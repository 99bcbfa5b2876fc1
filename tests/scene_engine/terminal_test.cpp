// The terminal login: the transcript as it stands on the screen after every
// step, and the blinking block behind each prompt.
#include "form_fixture.h"

#include <string>
#include <vector>

namespace sszek::test {
namespace {

using scenes::S;

struct Piece {
    const char* utf8;
    bool lineEnd;
};

const std::string kAsterisks(66, '*');

// Everything the scene prints, cut into the part of each call; the last piece
// of every part but the last is the prompt the next part continues.
std::vector<std::vector<Piece>> transcript() {
    return {
        {{"", true}, {"", true}, {"SumOS UNIX (KIRU Host-1)", true}, {"", true}, {"login: ", false}},
        {{"root", true},
         {"Password: ", true},
         // Step 1 runs at 10 s past 10:00 on 1 March 2021.
         {"Last login: Sat Feb 27 10:00:10 from 257.666.5.57", true},
         {"SumOS Release 4.1.3_U1 (KIRUSUB) #1: Thu Nov 17 13:16:05 JST 1994", true},
         {kAsterisks.c_str(), true},
         {"      毎月第一水曜日の午前中は定期保守のため利用できません。", true},
         {"", true},
         {"                                      　　　　情報システム課", true},
         {kAsterisks.c_str(), true},
         {"root@kiru1[51.2]% ", false}},
        {{"^D", true}, {"Use \"logout\" to logout.", true}, {"root@kiru1[52.2]% ", false}},
        {{"lo", true}, {"lo: Command not found.", true}, {"root@kiru1[53.2]% ", false}},
        {{"man lo", true}, {"No manual entry for lo.", true}, {"root@kiru1[54.2]% ", false}},
        {{"mail", true}, {"No mail for root", true}, {"root@kiru1[55.2]% ", false}},
        {{"logout", true}},
    };
}

// The surface as it must look after `parts` calls: the same text printed in
// one go, on a surface set up as the scene says, with no cursor ever drawn.
struct Reference {
    explicit Reference(std::size_t parts) {
        runtime::PictureBox& p = terminalPicture(x);
        const auto all = transcript();
        for (std::size_t i = 0; i < parts; ++i)
            for (const Piece& piece : all[i]) p.print(S(piece.utf8), piece.lineEnd);
    }
    FormFixture x;
};

// The first row where two surfaces differ, as a line number of the transcript
// (1-based), or 0 when they are the same.
int firstDifferingLine(const platform::Image& a, const platform::Image& b, double lineHeightPx) {
    for (int y = 0; y < a.height; ++y)
        for (int px = 0; px < a.width; ++px)
            if (a.at(px, y) != b.at(px, y)) return static_cast<int>(y / lineHeightPx) + 1;
    return 0;
}

TEST(Terminal, EveryStepLeavesExactlyTheTranscriptSoFar) {
    FormFixture x;
    x.f.OnlyScene = 1;
    const auto all = transcript();
    for (std::size_t call = 0; call < all.size(); ++call) {
        // Calls at 5 s, 10 s, ... 35 s; 2.5 s later the block has blinked
        // twice and more and is off again at a whole second.
        const runtime::Millis t = 5000 + 5000 * static_cast<runtime::Millis>(call);
        ASSERT_TRUE(x.rt.runUntil(t));
        Reference ref(call + 1);
        const runtime::PictureBox& p = x.f.Picture1;
        const double lineHeightPx = ref.x.f.Picture1.textHeight(S(" ")) / 15.0;
        EXPECT_EQ(firstDifferingLine(p.renderedImage(), ref.x.f.Picture1.renderedImage(), lineHeightPx), 0)
            << "after call " << call;
        EXPECT_DOUBLE_EQ(p.currentX(), ref.x.f.Picture1.currentX()) << "after call " << call;
        EXPECT_DOUBLE_EQ(p.currentY(), ref.x.f.Picture1.currentY()) << "after call " << call;
        const bool last = call + 1 == all.size();
        EXPECT_EQ(x.f.Timer1.enabled(), !last) << "the block blinks behind every prompt, after call " << call;
        EXPECT_EQ(x.f.CurrentScene, last ? 0 : 1);
        EXPECT_EQ(x.f.Timer2.interval(), last ? 10 : 5000);
    }
}

TEST(Terminal, EndsAtTheStartOfLine23WithEverythingOnA640By480Screen) {
    FormFixture x;
    x.f.OnlyScene = 1;
    ASSERT_TRUE(x.rt.runUntil(35000));
    runtime::PictureBox& p = x.f.Picture1;
    const double line = p.textHeight(S(" "));
    EXPECT_DOUBLE_EQ(p.currentX(), 0);
    EXPECT_DOUBLE_EQ(p.currentY(), 22 * line);
    EXPECT_LE(22 * line, x.H());
    // "logout" is the last text: line 22 has ink, nothing lies below it.
    const platform::Image shot = x.display.snapshot();
    const int line22 = static_cast<int>(21 * line / 15.0), below = static_cast<int>(22 * line / 15.0);
    int inkOn22 = 0, inkBelow = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int px = 0; px < shot.width; ++px)
            if (shot.at(px, y) != kDarkBluePixel) {
                if (y >= below)
                    ++inkBelow;
                else if (y >= line22)
                    ++inkOn22;
            }
    EXPECT_GT(inkOn22, 0);
    EXPECT_EQ(inkBelow, 0);
    EXPECT_FALSE(x.f.TextCursorOn);
}

TEST(Terminal, LastLoginGoesBackAcrossMonthAndYear) {
    struct Case {
        std::time_t start;  // step 1 comes 10 s later
        const char* line;
    };
    const Case cases[] = {
        {1614592800, "Last login: Sat Feb 27 10:00:10 from 257.666.5.57"},  // 2021-03-01 10:00:00
        {1609459200, "Last login: Wed Dec 30 00:00:10 from 257.666.5.57"},  // 2021-01-01 00:00:00
        {1583020800, "Last login: Fri Feb 28 00:00:10 from 257.666.5.57"},  // 2020-03-01, after 29 February
    };
    for (const Case& c : cases) {
        UtcZone zone;
        platform::HeadlessPlatform display({{640, 480}, 15.0, 15.0});
        runtime::VirtualClock clock(c.start);
        runtime::Runtime rt(display, clock);
        shell::SaverForm f(rt);
        scenes::installSceneEngine(f);
        shell::LoadEnvironment env;
        env.seed = 1;
        shell::Form_Load(f, env);
        f.OnlyScene = 1;
        ASSERT_TRUE(rt.runUntil(10000));

        // The same surface with the third line of step 1 printed by hand.
        FormFixture ref;
        runtime::PictureBox& p = terminalPicture(ref);
        const auto all = transcript();
        for (std::size_t i = 0; i < 2; ++i)
            for (const Piece& piece : all[i]) p.print(S(&piece == &all[1][2] ? c.line : piece.utf8), piece.lineEnd);
        EXPECT_TRUE(f.Picture1.renderedImage().pixels == p.renderedImage().pixels) << c.line;
    }
}

}  // namespace
}  // namespace sszek::test

// The whole show for a virtual day: every scene comes up, memory stays flat
// after the first hour, and no scene leaves its objects behind for the next.
#include "show_fixture.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace sszek::test {
namespace {

// Bytes the program holds from the heap right now.
std::size_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator replaces malloc; glibc's counters see nothing.
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

std::size_t residentBytes() {
    long pages = 0, resident = 0;
    std::ifstream statm("/proc/self/statm");
    if (!(statm >> pages >> resident)) resident = 0;
    return static_cast<std::size_t>(resident) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

platform::Image desktopPicture(platform::PixelSize size) {
    platform::Image img{size.width, size.height,
                        std::vector<std::uint32_t>(static_cast<std::size_t>(size.width) * size.height)};
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            img.pixels[static_cast<std::size_t>(y) * size.width + x] = (x / 16 + y / 16) % 2 ? 0x2040A0 : 0xD0D0D0;
    return img;
}

class Soak : public ::testing::TestWithParam<platform::PixelSize> {};

TEST_P(Soak, TwentyFourVirtualHoursOfTheWholeShow) {
    constexpr runtime::Millis kHour = 3600 * 1000;
    ShowFixture x(GetParam(), 15.0, 20210301, desktopPicture(GetParam()));

    std::map<int, int> started;
    std::vector<std::string> leftovers;
    // The heap as a scene starts that has drawn nothing on the surface yet:
    // what the show keeps between scenes, without a scene's pictures.
    std::vector<std::size_t> between(24, SIZE_MAX);
    bool forcePledge = false;
    x.f.Timer2.onTick = [&] {
        const int before = x.f.CurrentScene;
        const bool forced = before == 0 && forcePledge;
        if (forced) x.f.OnlyScene = 99;
        scenes::Timer2_Timer(x.f);
        if (forced) {
            x.f.OnlyScene = 0;
            forcePledge = false;
        }
        const int after = x.f.CurrentScene;
        if (before == 0) ++started[after];
        if (before == 0 && after != 1 && after != 99) {
            std::size_t& least = between[std::min<std::size_t>(23, x.clock.now() / kHour)];
            least = std::min(least, heapInUse());
        }
        if (before != 0 && after == 0 && leftovers.size() < 20) {
            // What one scene hands to the next: nothing of its own on show.
            const std::string at =
                "scene " + std::to_string(before) + " ending at " + std::to_string(x.clock.now()) + " ms: ";
            if (x.f.Label1.visible()) leftovers.push_back(at + "label visible");
            if (x.f.Shape1.visible()) leftovers.push_back(at + "frame visible");
            if (x.f.Picture2.visible()) leftovers.push_back(at + "figure visible");
            if (x.f.Picture1.picture()) leftovers.push_back(at + "surface keeps a picture");
            if (x.f.Timer1.enabled()) leftovers.push_back(at + "blink timer running");
            if (x.f.TextCursorOn) leftovers.push_back(at + "text cursor drawn");
        }
    };

    std::vector<std::size_t> heap, resident;
    for (int hour = 1; hour <= 24; ++hour) {
        // The rare scene comes about once in two days; make sure it plays.
        if (hour == 12 && started[99] == 0) forcePledge = true;
        ASSERT_TRUE(x.rt.runUntil(hour * kHour)) << "the show ended in hour " << hour;
        heap.push_back(heapInUse());
        resident.push_back(residentBytes());
    }

    int total = 0;
    for (const auto& [scene, n] : started) total += n;
    for (int scene : {1, 2, 3, 4, 5, 6, 99}) EXPECT_GT(started[scene], 0) << "scene " << scene << " never ran";
    EXPECT_GT(total, 2000);
    for (const auto& [scene, n] : started) EXPECT_TRUE(scenes::isSceneNumber(scene)) << scene;
    for (const std::string& l : leftovers) ADD_FAILURE() << l;

    // What the show keeps between scenes is flat from the second hour on:
    // the fonts' caches of glyphs (new words keep coming at many sizes) are
    // dropped now and then. On the hour a scene may be showing its pictures
    // (a full-screen surface image is 8 MB at 1920x1080), but the heap stays
    // bounded throughout. A leak of one label image or surface per scene
    // would pass either limit within hours.
    constexpr std::size_t kFlat = 2u << 20;
    constexpr std::size_t kCacheFill = 8u << 20;
    constexpr std::size_t kBound = 64u << 20;
    const auto [least, most] = std::minmax_element(between.begin() + 1, between.end());
    EXPECT_LE(*most - *least, kFlat) << "heap between scenes from hour 2 on: " << *least << " to " << *most;
    for (int i = 0; i < 24; ++i) {
        EXPECT_LE(heap[i], kBound) << "heap after hour " << i + 1;
        if (i > 11) {
            EXPECT_LE(heap[i], heap[11] + kCacheFill) << "heap after hour " << i + 1 << " vs hour 12";
        }
    }
    std::string scenesLine, memoryLine;
    for (const auto& [scene, n] : started) scenesLine += " " + std::to_string(scene) + ":" + std::to_string(n);
    std::printf("scenes started (number:count):%s, %d in all\n", scenesLine.c_str(), total);
    std::printf("heap in use after hours 1, 2, 12, 24: %zu %zu %zu %zu bytes\n", heap[0], heap[1], heap[11], heap[23]);
    std::printf("heap between scenes, least in each hour:");
    for (int i = 0; i < 24; ++i) std::printf(" %zu", between[i]);
    std::printf(" bytes\n");
    std::printf(
        "resident (not checked: the sanitizers keep freed memory) after hours 1, 2, 12, 24: %zu %zu %zu %zu bytes\n",
        resident[0], resident[1], resident[11], resident[23]);
}

INSTANTIATE_TEST_SUITE_P(Screens, Soak,
                         ::testing::Values(platform::PixelSize{640, 480}, platform::PixelSize{1920, 1080}),
                         [](const auto& info) {
                             return "At" + std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace sszek::test

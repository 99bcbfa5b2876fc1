// Scene 99, the rare one: pledges to work hard fill a black screen.
#include "scenes/scene_engine.h"

#include "runtime/numbers.h"

#include <array>

namespace sszek::scenes {
namespace {

struct Pledge {
    double bound;  // the text when the draw does not exceed this
    const char* text;
};

constexpr std::array<Pledge, 6> kPledges{{
    {0.5, "仕事するぞ"},
    {0.6, "力いっぱい仕事するぞ"},
    {0.7, "寝る間も惜しんで仕事するぞ"},
    {0.8, "倒れるまで仕事するするぞ"},
    {0.9, "おもいっきり仕事するぞぉ！"},
    {0.99, "つらいけど仕事するぞ"},
}};
constexpr const char* kSigh = "でも、ちょっとは休みたいなぁ…";

}  // namespace

void SceneWorkPledge(SaverForm& f, bool FirstCall) {
    const SceneCall call(f);
    runtime::PictureBox& p = f.Picture1;
    if (FirstCall) {
        call.open(99, f.PledgeStep);
        p.cls();
        p.setBackColor(shell::kBlack);
        p.setForeColor(shell::kWhite);
        p.setFontBold(true);
        f.Timer2.setInterval(200);
        f.PledgeStep = 1;
    } else if (f.PledgeStep < 50) {
        p.setCurrentX(runtime::Int((f.rt.screenWidth() - 5000) * f.rt.rnd()));
        p.setCurrentY(runtime::Int((f.rt.screenHeight() - 500) * f.rt.rnd() / 100) * 100);
        p.setFontSize(runtime::Int(30 * f.rt.rnd()) + 8);
        const float PledgeDraw = f.rt.rnd();
        const char* text = nullptr;
        for (const Pledge& pledge : kPledges) {
            if (static_cast<double>(PledgeDraw) <= pledge.bound) {
                text = pledge.text;
                break;
            }
        }
        if (!text) {
            p.setFontSize(8);
            text = kSigh;
        }
        p.print(S(text), true);
        f.PledgeStep = static_cast<std::int16_t>(f.PledgeStep + 1);
    } else {
        // The lines stay until the next scene clears the surface.
        call.close(f.PledgeStep);
    }
}

}  // namespace sszek::scenes

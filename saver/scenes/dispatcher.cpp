/*
 * Runs the show from Timer2's ticks. While CurrentScene is 0 a tick picks a scene and calls its
 * procedure with SceneFirst true; while it is set, ticks call that same scene with false. A number
 * absent from the table runs nothing.
 */
#include "scenes/scene_engine.h"

#include "runtime/numbers.h"

#include <algorithm>
#include <array>

namespace sszek::scenes {

std::span<const SceneEntry> sceneTable() {
    static constexpr std::array<SceneEntry, 7> table{{
        {1, SceneTerminal},
        {2, SceneFigures},
        {3, SceneScrollAphorism},
        {4, SceneFadeAphorism},
        {5, SceneShrinkAphorism},
        {6, SceneClock},
        {99, SceneWorkPledge},
    }};
    return table;
}

bool isSceneNumber(int number) {
    const auto table = sceneTable();
    return std::any_of(table.begin(), table.end(), [&](const SceneEntry& e) { return e.number == number; });
}

void Timer2_Timer(SaverForm& f) {
    std::int16_t ScenePick;
    bool SceneFirst;
    if (f.CurrentScene == 0) {
        const float r1 = f.rt.rnd();
        // With r1 in [0, 1) the sum lies in [1, 7), giving scenes 1 to 6; 0.5 gives 4.
        ScenePick = static_cast<std::int16_t>(runtime::Int(6.0 * r1 + 1.0));
        // Drawn on every new pick, so the sequence does not depend on the pick.
        const float r2 = f.rt.rnd();
        // Scene 99 replaces about one in a thousand picks of scene 1, so roughly one pick in 6000.
        if (ScenePick == 1 && static_cast<double>(r2) >= 0.999) ScenePick = 99;
        // Applied after both draws, so a fixed scene uses up as many random numbers.
        if (f.OnlyScene != 0) ScenePick = f.OnlyScene;
        SceneFirst = true;
    } else {
        ScenePick = f.CurrentScene;
        SceneFirst = false;
    }
    for (const SceneEntry& scene : sceneTable()) {
        if (scene.number == ScenePick) {
            scene.procedure(f, SceneFirst);
            return;
        }
    }
}

void installSceneEngine(SaverForm& f) {
    f.Timer2.onTick = [&f] { Timer2_Timer(f); };
    f.Timer1.onTick = [&f] { Timer1_Timer(f); };
}

runtime::SjisString S(const char* utf8) { return runtime::SjisString::fromUtf8(utf8); }

}  // namespace sszek::scenes

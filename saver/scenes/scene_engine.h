// The scene engine: the dispatcher on the scene timer, the blinking text
// cursor, the aphorism fetch and the scenes it picks from.
#pragma once

#include "shell/form.h"

#include <cstdint>
#include <span>

namespace sszek::scenes {

using shell::SaverForm;
using SceneProcedure = void (*)(SaverForm& f, bool FirstCall);

struct SceneEntry {
    std::int16_t number;
    SceneProcedure procedure;
};

// Every scene that can run, in the order the dispatcher tests them.
std::span<const SceneEntry> sceneTable();
bool isSceneNumber(int number);

// What every scene call shares: the scene timer is off from the start of the
// call until it returns, so it can't tick during a yield, and switching it on
// again restarts its countdown.
class SceneCall {
public:
    explicit SceneCall(SaverForm& f);
    ~SceneCall();
    SceneCall(const SceneCall&) = delete;
    SceneCall& operator=(const SceneCall&) = delete;

    // The first call: the scene runs, its counter at 0, the blinker stopped.
    void open(std::int16_t number, std::int16_t& step) const;
    // The last step: counter and CurrentScene back to 0, the next pick 10 ms
    // after this call.
    void close(std::int16_t& step) const;

private:
    SaverForm& f_;
};

// Connects the two timers to the dispatcher and the blinker.
void installSceneEngine(SaverForm& f);

void Timer2_Timer(SaverForm& f);
void Timer1_Timer(SaverForm& f);
void StopTextCursor(SaverForm& f);

// One sentence from the aphorism library, kept through its first "。".
runtime::SjisString FetchAphorism(SaverForm& f);
// The part of a buffer up to and including its first "。"; empty without one.
runtime::SjisString keepThroughFullStop(std::string_view buffer);

void SceneTerminal(SaverForm& f, bool FirstCall);
void SceneFigures(SaverForm& f, bool FirstCall);
void DrawFigure(SaverForm& f);
void SceneScrollAphorism(SaverForm& f, bool FirstCall);
void SceneFadeAphorism(SaverForm& f, bool FirstCall);
void SceneShrinkAphorism(SaverForm& f, bool FirstCall);
void SceneClock(SaverForm& f, bool FirstCall);
void SceneWorkPledge(SaverForm& f, bool FirstCall);

// Shift-JIS text from a UTF-8 literal.
runtime::SjisString S(const char* utf8);

}  // namespace sszek::scenes

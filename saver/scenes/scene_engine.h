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

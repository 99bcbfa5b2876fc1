/*
 * Keeps Timer2 off for the lifetime of a SceneCall, so its destructor restarts the ticks on every
 * way out; close() clears CurrentScene, which makes the next tick pick anew.
 */
#include "scenes/scene_engine.h"

namespace sszek::scenes {

SceneCall::SceneCall(SaverForm& f) : f_(f) { f_.Timer2.setEnabled(false); }

SceneCall::~SceneCall() { f_.Timer2.setEnabled(true); }

void SceneCall::open(std::int16_t number, std::int16_t& step) const {
    f_.CurrentScene = number;
    step = 0;
    StopTextCursor(f_);
}

void SceneCall::close(std::int16_t& step) const {
    step = 0;
    f_.CurrentScene = 0;
    f_.Timer2.setInterval(10);
}

}  // namespace sszek::scenes

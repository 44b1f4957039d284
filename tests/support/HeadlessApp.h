#pragma once
// Settings for a headless engine App on a fixed 1/60 s step: no window is shown, frames are driven by
// the test.
#include "engine/App.h"

namespace fktest {

inline engine::AppConfig HeadlessConfig(int w = 960, int h = 540) {
    engine::AppConfig c;
    c.headless = true;
    c.width = w;
    c.height = h;
    c.fixedStep = 1.0f / 60.0f;
    return c;
}

}  // namespace fktest

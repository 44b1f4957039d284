/*
 * Repeats a held button's action at shrinking waits, in a routine that runs until the button is
 * released, a round refuses or a newer press takes over.
 */
#include "screens/hero/PropUseRepeater.h"

#include "engine/Node.h"

float PropUseRepeater::WaitAfterUse(int n) {
    float wait = 0.25f;
    float step = 0.01f;
    for (int i = 0; i < n; ++i) {
        if (wait > 0.01f) {
            wait -= step;
            step += 0.01f;
        }
    }
    return wait > 0.0f ? wait : 0.0f;
}

void PropUseRepeater::Press(engine::Node& host, Round round) {
    Stop();
    held_ = true;
    ++presses_;
    handle_ = host.StartRoutine(Repeat(std::move(round), presses_));
    if (!handle_.IsRunning() && !inRound_) held_ = false;
}

void PropUseRepeater::Stop() {
    held_ = false;
    if (!inRound_) handle_.Stop();
}

engine::Routine PropUseRepeater::Repeat(Round round, int press) {
    float wait = 0.25f;
    float step = 0.01f;
    while (held_ && press == presses_) {
        inRound_ = true;
        const bool goOn = round();
        inRound_ = false;
        if (!goOn || !held_ || press != presses_) break;
        if (wait > 0.01f) {
            wait -= step;
            // After the 0.04 s wait, step is 0.07, so wait drops to about -0.03 and the loop goes
            // on frame by frame.
            step += 0.01f;
        }
        if (wait > 0.0f) {
            co_await engine::WaitSeconds(wait);
        } else {
            co_await engine::NextFrame();
        }
    }
    // A round may call Press() itself; the older loop must then leave held_ to the newer one.
    if (press == presses_) held_ = false;
}

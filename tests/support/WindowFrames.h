#pragma once
// Benchmarks of a screen "as a window draws it": a second of frames (60) as the game's window runs
// them. Every frame passes the clock (a whole second at the first frame of each second, so countdowns
// move once a second), runs the frame with the rules' timer routine at its end (the game runs it as an
// end-of-frame routine; the headless scene does not start it), probes what would be drawn and draws
// when that changed or when the last drawing is half a second old (engine::App::PresentIfChanged shows
// a picture again at least twice a second, whatever the probe says).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/App.h"
#include "rules/GameCore.h"
#include "support/ScreenScene.h"

namespace fktest {

class WindowFrames {
public:
    static constexpr int kFramesPerSecond = 60;
    static constexpr int kStaleFrames = kFramesPerSecond / 2;

    explicit WindowFrames(ScreenScene& scene) : scene_(scene) {}

    // One second of frames.
    void RunSecond() {
        engine::App& app = scene_.App();
        for (int i = 0; i < kFramesPerSecond; ++i) {
            scene_.PassSeconds(i == 0 ? 1 : 0);
            app.RunFrame();
            GameCore::CheckTimerOnce();
            app.GetRenderer().BeginProbe();
            app.Draw();
            const std::uint64_t hash = app.GetRenderer().EndProbe();
            ++sinceDrawn_;
            if (hash != last_ || sinceDrawn_ >= kStaleFrames) {
                app.Draw();
                last_ = hash;
                sinceDrawn_ = 0;
                ++drawn_;
            }
        }
    }

    // Items are frames; "frame_us" is the time of one frame, "drawn_per_s" how many frames of a second
    // were drawn.
    void Report(benchmark::State& state) const {
        const double frames = static_cast<double>(state.iterations()) * kFramesPerSecond;
        state.SetItemsProcessed(state.iterations() * kFramesPerSecond);
        state.counters["frame_us"] =
            benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["drawn_per_s"] = static_cast<double>(drawn_) / static_cast<double>(state.iterations());
    }

private:
    ScreenScene& scene_;
    std::uint64_t last_ = 0;
    int drawn_ = 0;
    int sinceDrawn_ = 0;
};

}  // namespace fktest

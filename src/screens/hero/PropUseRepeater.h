#pragma once
// Hold-to-use: while a use button is held, one use at the press and then again and again, faster and
// faster. The waits between uses are 0.24, 0.22, 0.19, 0.15, 0.10 and 0.04 s on the game's (scaled)
// clock, then one frame per use.
//
// Press() stops any repetition still running before it starts the new one, so a second press never
// leaves an earlier repetition going with nobody holding its handle. The repetition is hosted on the
// node given to Press(): hiding or destroying that node (the window closes, the screen is covered)
// ends it. A round that answers false (the prop ran out) ends it too, as do Release() and Stop().
#include <functional>

#include "engine/Routine.h"

namespace engine {
class Node;
}

class PropUseRepeater {
public:
    using Round = std::function<bool()>;  // one use; false ends the repetition

    ~PropUseRepeater() { Stop(); }

    // The wait after use n (1-based) of a repetition; 0 means "the next frame".
    static float WaitAfterUse(int n);

    void Press(engine::Node& host, Round round);
    void Release() { Stop(); }
    // Ends the repetition; safe from inside a round (it then ends when the round returns).
    void Stop();
    bool Running() const { return handle_.IsRunning() && held_; }
    int Presses() const { return presses_; }

private:
    engine::Routine Repeat(Round round, int press);

    engine::RoutineHandle handle_;
    bool held_ = false;
    bool inRound_ = false;
    int presses_ = 0;
};

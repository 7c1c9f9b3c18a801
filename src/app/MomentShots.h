#pragma once
// Pictures of named moments of play, for looking the game over at a window size: the game is
// stepped without drawing until a moment's condition has held for its time, then that frame is
// drawn and written as "<stem>-<moment>.png" beside the --screenshot path. Play goes on until
// every moment named in the "screenshot.moments" setting has its picture.

#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/json/Json.h"

class RenderSystem;

class MomentShots : public EngineSystem {
public:
    // The moments the game knows, in the order a first few runs usually meet them.
    static const std::vector<std::string>& Names();
    // The "screenshot" setting's moments; false with `error` naming an unknown one.
    static bool FromSetting(const Json& screenshot, std::vector<std::string>& moments,
                            std::string& error);

    MomentShots(std::vector<std::string> moments, RenderSystem& renderer);

    void LateFrame() override;
    // The moment the frame just drawn shows, or empty; call after each frame.
    std::string Due() const { return due_; }
    void Taken();
    bool done() const { return pending_.empty(); }
    const std::vector<std::string>& pending() const { return pending_; }
    // "out/540x960.png" and "victory" give "out/540x960-victory.png".
    static std::string PathFor(const std::string& screenshot, const std::string& moment);

private:
    struct Watch {
        double since = -1;  // unscaled time the condition began to hold
    };
    std::vector<std::string> pending_;
    std::vector<Watch> watches_;
    RenderSystem& renderer_;
    std::string due_;
};

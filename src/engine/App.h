#pragma once
// Owns the window (or the headless surface), the renderer, the root canvas, the clock, the input and the
// routine phases, and runs frames.
//
// One frame, in order:
//   1. clock: the frame time (real time in a window, a fixed step headless or when asked)
//   2. input: queued SDL events (window events and injected ones) -> pointer/keyboard handlers
//   3. Update(FrameTime) of every enabled component on active nodes (tree order, parents first)
//   4. routines: resumption of NextFrame / WaitSeconds / WaitUntil waits
//   5. end-of-frame routines (EndOfFrame waits)
//   6. deferred destroys (Node::Destroy) are carried out
//   7. draw (every frame in a window; headless only when asked, e.g. by SaveScreenshot)
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/Canvas.h"
#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/Renderer.h"
#include "engine/Time.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;

namespace engine {

struct AppConfig {
    int width = 1920;   // window or headless surface size in pixels
    int height = 1080;
    bool headless = false;
    std::string title = "App";
    bool resizable = true;
    bool vsync = true;
    // Frame step in seconds for headless runs (and windowed runs with fixedStepInWindow).
    float fixedStep = 1.0f / 60.0f;
    bool fixedStepInWindow = false;
    // Headless runs draw only when asked (screenshots) unless this is set.
    bool drawEveryFrameHeadless = false;
    // In a window, a frame whose picture is the same as the one on the screen is not drawn again
    // (Renderer probe), and the main loop then waits for input or the next tick instead of spinning.
    bool skipUnchangedFrames = true;
    Color clearColor{0.08f, 0.11f, 0.16f, 1.0f};
    Vec2 referenceResolution{1920.0f, 1080.0f};
    float matchWidthOrHeight = 0.0f;
    bool matchByAspect = false;  // see CanvasScaler::matchByAspect
};

class App {
public:
    explicit App(AppConfig config = {});
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The App being run (the most recently made one), or nullptr.
    static App* Current();

    bool Ok() const { return ok_; }
    const std::string& Error() const { return error_; }
    const AppConfig& Config() const { return config_; }

    Node& Root() { return *root_; }  // named "Canvas"
    Canvas& GetCanvas() { return *canvas_; }
    Renderer& GetRenderer() { return *renderer_; }
    InputSystem& Input() { return input_; }
    Clock& GetClock() { return Time::Main(); }
    Vec2 ScreenSize() const;
    // The SDL renderer in use ("software", "opengl", ...) and whether presenting waits for the display's
    // refresh (asked for with vsync and granted by the driver).
    std::string RendererName() const;
    bool VsyncActive() const { return vsyncActive_; }

    void RunFrame();
    // Whether the last frame drew and presented a new picture (windowed runs).
    bool DrewLastFrame() const { return drewLastFrame_; }
    // Frames drawn and frames found unchanged (and not drawn) in a window, since the start.
    std::uint64_t FramesDrawn() const { return framesDrawn_; }
    std::uint64_t FramesSkipped() const { return framesSkipped_; }
    void RunFrames(int n);
    // Called at the start of every frame, before the clock moves (the game waits for network answers
    // there in headless runs). Replaces any earlier hook; an empty function removes it.
    void SetBeforeFrame(std::function<void()> hook) { beforeFrame_ = std::move(hook); }
    // Runs frames until pred() holds (checked before each frame); false when maxFrames ran out first.
    bool RunUntil(const std::function<bool()>& pred, int maxFrames);
    // One frame, then in a window the wait that keeps the loop from spinning: up to the next tick of
    // about 60 frames a second (or the display's refresh with vsync); a frame that drew nothing new
    // waits for input or that tick. Headless: just the frame.
    void RunPacedFrame();
    // Window main loop until Quit() or the window is closed. Returns 0.
    int Run();
    void Quit() { quit_ = true; }
    bool QuitRequested() const { return quit_; }

    // Draws the scene now (into the window's back buffer or the headless surface).
    void Draw();
    // Draws and saves a PNG of the current scene; false on failure.
    bool SaveScreenshot(const std::string& path);
    // Resizes the headless surface / reacts to a window size change.
    void SetScreenSize(int width, int height);

    // ---- test driver: everything goes through the same input queue a player's events use ----
    // Screen point (pixels, y down) at the centre of a node's rect.
    Vec2 ScreenPointOf(const Node& node) const;
    Node* FindPath(std::string_view path);  // "Canvas/Panel/Button" (the leading "Canvas/" is optional)
    // Presses and releases at the centre of the node, running a frame after each. False when the node is
    // missing or hidden.
    bool TapPath(std::string_view path);
    bool Tap(const Node& node);
    void TapScreen(Vec2 screen);
    void PointerDownScreen(Vec2 screen);
    void PointerMoveScreen(Vec2 screen);
    void PointerUpScreen(Vec2 screen);
    // Press at `from`, move in `steps` frames to `to`, release; screen pixels.
    void DragScreen(Vec2 from, Vec2 to, int steps = 8);
    bool DragPath(std::string_view path, Vec2 screenDelta, int steps = 8);
    // Press on a node, keep it down for `seconds` of frames, release.
    bool HoldPath(std::string_view path, float seconds);
    void Wheel(Vec2 screen, float notches);
    void TypeText(const std::string& utf8);
    void Compose(const std::string& composition, int cursor = 0);
    void PressKey(int sdlKeycode);
    void SetApplicationFocus(bool focused);

private:
    void Push(const SDL_Event& e);
    void PumpWindowEvents();
    float NextDelta();

    AppConfig config_;
    bool ok_ = false;
    std::string error_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    SDL_Surface* surface_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<Node> root_;
    Canvas* canvas_ = nullptr;
    InputSystem input_;
    std::vector<Node*> updateList_;
    std::uint64_t lastCounter_ = 0;
    bool quit_ = false;
    bool sdlInitHere_ = false;
    bool vsyncActive_ = false;
    std::function<void()> beforeFrame_;
    // Skipping unchanged frames.
    void PresentIfChanged();
    std::uint64_t lastFrameHash_ = 0;
    bool forceRedraw_ = true;
    bool drewLastFrame_ = false;
    std::uint64_t lastDrawCounter_ = 0;
    std::uint64_t framesDrawn_ = 0, framesSkipped_ = 0;
};

// Keeps the display from blanking while the game runs (when the video system is up).
void KeepScreenAwake();

}  // namespace engine

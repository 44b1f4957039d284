#include "engine/App.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Routine.h"

namespace engine {

namespace {
App* g_current = nullptr;

// Whether the OpenGL the window would draw with rasterises on the processor (Mesa's llvmpipe, softpipe,
// swrast: virtual displays, machines without a graphics driver). SDL's own software renderer is then
// lighter: one thread instead of a pool, and no LLVM loaded, for the same pictures.
bool NoGraphicsDevice() {
    if (const char* soft = SDL_getenv("LIBGL_ALWAYS_SOFTWARE"); soft != nullptr && soft[0] != '\0' && soft[0] != '0') {
        return true;
    }
    for (int i = 128; i < 136; ++i) {
        if (access(("/dev/dri/renderD" + std::to_string(i)).c_str(), F_OK) == 0) return false;
    }
    return true;
}

bool SoftwareGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (renderer == nullptr || SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr) return false;
    if (std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const auto* name = getString ? reinterpret_cast<const char*>(getString(0x1F01 /* GL_RENDERER */)) : nullptr;
    if (name == nullptr) return false;
    const std::string n(name);
    return n.find("llvmpipe") != std::string::npos || n.find("softpipe") != std::string::npos ||
           n.find("swrast") != std::string::npos || n.find("Software") != std::string::npos;
}

void UseSoftwareDrawing() {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

void DrawNode(Node& n, Renderer& r, const Affine2D& parent, const Rect& parentRect, float parentAlpha) {
    if (!n.ActiveSelf() || n.IsDestroyed()) return;
    float alpha = parentAlpha * n.Alpha();
    if (alpha <= 0.0f) return;
    DrawContext ctx;
    ctx.toScreen = parent * n.LocalMatrixIn(parentRect);
    ctx.localRect = n.LocalRectIn(parentRect);
    ctx.alpha = alpha;
    ctx.node = &n;
    const auto& comps = n.Components();
    for (std::size_t i = 0; i < comps.size(); ++i) {
        if (comps[i]->Enabled()) comps[i]->Draw(r, ctx);
    }
    const auto& kids = n.Children();
    for (std::size_t i = 0; i < kids.size(); ++i) DrawNode(*kids[i], r, ctx.toScreen, ctx.localRect, alpha);
    for (std::size_t i = comps.size(); i-- > 0;) {
        if (comps[i]->Enabled()) comps[i]->DrawAfterChildren(r, ctx);
    }
}
}  // namespace

App* App::Current() { return g_current; }

App::App(AppConfig config) : config_(std::move(config)) {
    g_current = this;
    Time::Main().Reset();
    RoutineScheduler::Main().StopAll();
    RoutineScheduler::Main().SyncClock(Time::Main().Frame());
    RegisterBuiltinComponents();
    // A run without a window plays no sound either: the silent audio driver, unless one is named, so
    // the audio library does not probe (and complain about) sound cards that a headless machine lacks.
    if (config_.headless && SDL_getenv("SDL_AUDIODRIVER") == nullptr) SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::uint32_t flags = config_.headless ? SDL_INIT_EVENTS : (SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (SDL_WasInit(flags) != flags) {
        if (SDL_InitSubSystem(flags) != 0) {
            error_ = std::string("SDL could not start: ") + SDL_GetError();
            LogError(error_);
        } else {
            sdlInitHere_ = true;
        }
    }
    if (!TTF_WasInit()) TTF_Init();
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    int w = std::max(1, config_.width), h = std::max(1, config_.height);
    if (error_.empty()) {
        if (config_.headless) {
            surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
            if (surface_) sdlRenderer_ = SDL_CreateSoftwareRenderer(surface_);
        } else {
            // High-density screens get a full-resolution drawing surface; pointer events are scaled from
            // window units to renderer pixels (PumpWindowEvents) and the canvas fits the pixel size.
            std::uint32_t wf =
                SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI | (config_.resizable ? SDL_WINDOW_RESIZABLE : 0);
            // The player (or a test) may name a renderer; otherwise a machine without a graphics device
            // draws with SDL's software renderer from the start.
            const bool rendererNamed = SDL_getenv("SDL_RENDER_DRIVER") != nullptr;
            if (!rendererNamed && NoGraphicsDevice()) UseSoftwareDrawing();
            window_ = SDL_CreateWindow(config_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, wf);
            if (window_) {
                SDL_StopTextInput();  // the input method wakes up only while a text field has the keyboard
                std::uint32_t rf = SDL_RENDERER_ACCELERATED | (config_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
                sdlRenderer_ = SDL_CreateRenderer(window_, -1, rf);
                if (!rendererNamed && SoftwareGl(sdlRenderer_)) {
                    // OpenGL that rasterises on the processor: the same window with the software renderer.
                    SDL_DestroyRenderer(sdlRenderer_);
                    SDL_DestroyWindow(window_);
                    UseSoftwareDrawing();
                    window_ = SDL_CreateWindow(config_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, wf);
                    sdlRenderer_ = window_ ? SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE) : nullptr;
                    if (window_) SDL_StopTextInput();
                }
                if (!sdlRenderer_ && window_) sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
                SDL_RendererInfo info;
                // The software renderer reports vsync when asked but never waits for the display.
                vsyncActive_ = sdlRenderer_ && SDL_GetRendererInfo(sdlRenderer_, &info) == 0 &&
                               (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 &&
                               (info.flags & SDL_RENDERER_SOFTWARE) == 0;
            }
        }
        if (!sdlRenderer_) {
            error_ = std::string("no renderer: ") + SDL_GetError();
            LogError(error_);
        }
    }
    renderer_ = std::make_unique<Renderer>(sdlRenderer_, surface_);
    root_ = Node::Create("Canvas");
    canvas_ = root_->AddComponent<Canvas>();
    canvas_->scaler.referenceResolution = config_.referenceResolution;
    canvas_->scaler.matchWidthOrHeight = config_.matchWidthOrHeight;
    canvas_->scaler.matchByAspect = config_.matchByAspect;
    Vec2 out = sdlRenderer_ ? renderer_->OutputSize() : Vec2{static_cast<float>(w), static_cast<float>(h)};
    canvas_->SetScreenSize(out);
    lastCounter_ = SDL_GetPerformanceCounter();
    ok_ = error_.empty();
}

App::~App() {
    RoutineScheduler::Main().StopAll();
    root_.reset();
    Node::FlushDestroyed();
    renderer_.reset();
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (surface_) SDL_FreeSurface(surface_);
    if (window_) SDL_DestroyWindow(window_);
    if (g_current == this) g_current = nullptr;
}

Vec2 App::ScreenSize() const { return canvas_->ScreenSize(); }

std::string App::RendererName() const {
    SDL_RendererInfo info;
    if (!sdlRenderer_ || SDL_GetRendererInfo(sdlRenderer_, &info) != 0 || !info.name) return {};
    return info.name;
}

void App::SetScreenSize(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    if (config_.headless) {
        if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
        if (surface_) SDL_FreeSurface(surface_);
        renderer_.reset();
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        sdlRenderer_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
        renderer_ = std::make_unique<Renderer>(sdlRenderer_, surface_);
    } else if (window_) {
        SDL_SetWindowSize(window_, width, height);
    }
    Vec2 out = sdlRenderer_ ? renderer_->OutputSize() : Vec2{float(width), float(height)};
    canvas_->SetScreenSize(out);
}

float App::NextDelta() {
    if (config_.headless || config_.fixedStepInWindow) return config_.fixedStep;
    std::uint64_t now = SDL_GetPerformanceCounter();
    double dt = static_cast<double>(now - lastCounter_) / static_cast<double>(SDL_GetPerformanceFrequency());
    lastCounter_ = now;
    return static_cast<float>(std::clamp(dt, 0.0, 0.1));  // a long stall counts as a tenth of a second
}

void App::PumpWindowEvents() {
    if (config_.headless) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_WINDOWEVENT) forceRedraw_ = true;  // shown, exposed, resized ...: draw again
        if (e.type == SDL_WINDOWEVENT &&
            (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)) {
            canvas_->SetScreenSize(renderer_->OutputSize());
        }
        if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP || e.type == SDL_MOUSEMOTION) {
            // Window coordinates to renderer pixels (they differ on high-density screens).
            int ww = 1, wh = 1;
            SDL_GetWindowSize(window_, &ww, &wh);
            Vec2 out = renderer_->OutputSize();
            float sx = out.x / float(std::max(1, ww)), sy = out.y / float(std::max(1, wh));
            if (e.type == SDL_MOUSEMOTION) {
                e.motion.x = int(float(e.motion.x) * sx);
                e.motion.y = int(float(e.motion.y) * sy);
            } else {
                e.button.x = int(float(e.button.x) * sx);
                e.button.y = int(float(e.button.y) * sy);
            }
        }
        input_.Push(e);
    }
}

void App::RunFrame() {
    if (beforeFrame_) beforeFrame_();
    Clock& clock = Time::Main();
    clock.Advance(NextDelta());
    const FrameTime& ft = clock.Frame();
    RoutineScheduler& sched = RoutineScheduler::Main();
    sched.BeginFrame(ft);
    Node::SetFrameRunning(true);

    PumpWindowEvents();
    canvas_->Apply();  // picks up scaler changes (reference resolution, match) made since the last frame
    input_.Process(*root_, *canvas_, ft);
    if (input_.QuitRequested()) quit_ = true;

    updateList_.clear();
    root_->CollectActive(updateList_);
    for (Node* n : updateList_) {
        if (n->IsDestroyed() || !n->ActiveInHierarchy()) continue;
        const auto& comps = n->Components();
        for (std::size_t i = 0; i < comps.size(); ++i) {
            Component* c = comps[i].get();
            if (c->Enabled()) c->Update(ft);
            if (n->IsDestroyed() || !n->ActiveInHierarchy()) break;
        }
    }

    sched.RunResumePhase();
    sched.RunEndOfFramePhase();

    Node::SetFrameRunning(false);
    Node::FlushDestroyed();

    if (!config_.headless) {
        PresentIfChanged();
    } else if (config_.drawEveryFrameHeadless) {
        Draw();
    }
}

void App::PresentIfChanged() {
    if (!sdlRenderer_) return;
    const std::uint64_t now = SDL_GetPerformanceCounter();
    // A picture is shown again at least twice a second, whatever the probe says.
    const bool stale = static_cast<double>(now - lastDrawCounter_) > 0.5 * static_cast<double>(SDL_GetPerformanceFrequency());
    std::uint64_t hash = 0;
    if (config_.skipUnchangedFrames) {
        renderer_->BeginProbe();
        Draw();
        hash = renderer_->EndProbe();
    }
    const bool draw = forceRedraw_ || stale || !config_.skipUnchangedFrames || hash != lastFrameHash_;
    if (!draw) {
        drewLastFrame_ = false;
        ++framesSkipped_;
        return;
    }
    lastFrameHash_ = hash;
    Draw();
    SDL_RenderPresent(sdlRenderer_);
    forceRedraw_ = false;
    drewLastFrame_ = true;
    lastDrawCounter_ = now;
    ++framesDrawn_;
}

void App::RunFrames(int n) {
    for (int i = 0; i < n && !quit_; ++i) RunFrame();
}

bool App::RunUntil(const std::function<bool()>& pred, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (pred()) return true;
        RunFrame();
    }
    return pred();
}

void App::RunPacedFrame() {
    const std::uint64_t start = SDL_GetPerformanceCounter();
    RunFrame();
    if (config_.headless) return;
    const double ms = 1000.0 * static_cast<double>(SDL_GetPerformanceCounter() - start) /
                      static_cast<double>(SDL_GetPerformanceFrequency());
    if (!drewLastFrame_) {
        // Nothing on the screen changed: wait for input (or the next tick, about 60 a second) instead
        // of drawing the same picture again.
        if (ms < 16.0) SDL_WaitEventTimeout(nullptr, static_cast<int>(16.0 - ms));
        return;
    }
    // Without vsync (not asked for, or not granted: software renderers, virtual displays whose driver
    // claims it but returns at once), keep to about 60 frames a second instead of spinning. A frame
    // that waited for the display takes at least a refresh, far more than 3 ms.
    if ((!vsyncActive_ || ms < 3.0) && ms < 16.0) SDL_Delay(static_cast<std::uint32_t>(16.0 - ms));
}

int App::Run() {
    while (!quit_) {
        RunPacedFrame();
    }
    return 0;
}

void App::Draw() {
    if (!sdlRenderer_) return;
    renderer_->ResetStats();
    renderer_->Clear(config_.clearColor);
    Vec2 screen = canvas_->ScreenSize();
    // World (y up) to screen pixels (y down).
    Affine2D flip{1, 0, 0, -1, 0, screen.y};
    DrawNode(*root_, *renderer_, flip, Rect{}, 1.0f);
}

bool App::SaveScreenshot(const std::string& path) {
    if (!sdlRenderer_) return false;
    Draw();
    SDL_Surface* shot = renderer_->ReadPixels();
    if (!shot) {
        LogError(std::string("screenshot failed: ") + SDL_GetError());
        return false;
    }
    // Opaque output: the picture keeps no alpha holes.
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(shot);
    if (!rgb) return false;
    bool ok = IMG_SavePNG(rgb, path.c_str()) == 0;
    if (!ok) LogError("screenshot could not be written: " + path + " (" + IMG_GetError() + ")");
    SDL_FreeSurface(rgb);
    return ok;
}

// ---- test driver ----

void App::Push(const SDL_Event& e) { input_.Push(e); }

Vec2 App::ScreenPointOf(const Node& node) const {
    Rect r = node.LocalRect();
    return canvas_->WorldToScreen(node.LocalToWorld(r.Center()));
}

Node* App::FindPath(std::string_view path) {
    if (path == "Canvas") return root_.get();
    if (path.starts_with("Canvas/")) path.remove_prefix(7);
    return root_->Find(path);
}

namespace {
// A left-button press or release at a screen point, as SDL reports a mouse click.
SDL_Event LeftButtonEvent(Uint32 type, Uint8 state, Vec2 s) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = state;
    e.button.clicks = 1;
    e.button.x = static_cast<int>(std::lround(s.x));
    e.button.y = static_cast<int>(std::lround(s.y));
    return e;
}
}  // namespace

void App::PointerDownScreen(Vec2 s) { Push(LeftButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_PRESSED, s)); }

void App::PointerMoveScreen(Vec2 s) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = static_cast<int>(std::lround(s.x));
    e.motion.y = static_cast<int>(std::lround(s.y));
    Push(e);
}

void App::PointerUpScreen(Vec2 s) { Push(LeftButtonEvent(SDL_MOUSEBUTTONUP, SDL_RELEASED, s)); }

void App::TapScreen(Vec2 s) {
    PointerDownScreen(s);
    RunFrame();
    PointerUpScreen(s);
    RunFrame();
}

bool App::Tap(const Node& node) {
    if (!node.ActiveInHierarchy() || node.IsDestroyed()) return false;
    TapScreen(ScreenPointOf(node));
    return true;
}

bool App::TapPath(std::string_view path) {
    Node* n = FindPath(path);
    if (!n) {
        LogError("TapPath: no node at " + std::string(path));
        return false;
    }
    return Tap(*n);
}

void App::DragScreen(Vec2 from, Vec2 to, int steps) {
    steps = std::max(1, steps);
    PointerDownScreen(from);
    RunFrame();
    for (int i = 1; i <= steps; ++i) {
        PointerMoveScreen(Vec2::Lerp(from, to, static_cast<float>(i) / static_cast<float>(steps)));
        RunFrame();
    }
    PointerUpScreen(to);
    RunFrame();
}

bool App::DragPath(std::string_view path, Vec2 delta, int steps) {
    Node* n = FindPath(path);
    if (!n || !n->ActiveInHierarchy()) return false;
    Vec2 from = ScreenPointOf(*n);
    DragScreen(from, from + delta, steps);
    return true;
}

bool App::HoldPath(std::string_view path, float seconds) {
    Node* n = FindPath(path);
    if (!n || !n->ActiveInHierarchy()) return false;
    Vec2 p = ScreenPointOf(*n);
    PointerDownScreen(p);
    RunFrame();
    double start = Time::unscaledTime();
    while (Time::unscaledTime() - start + 1e-6 < seconds) RunFrame();
    PointerUpScreen(p);
    RunFrame();
    return true;
}

void App::Wheel(Vec2 screen, float notches) {
    PointerMoveScreen(screen);
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = static_cast<int>(notches);
    e.wheel.preciseY = notches;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    Push(e);
    RunFrame();
}

void App::TypeText(const std::string& utf8) {
    // SDL text events carry at most 31 bytes: split on character boundaries.
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t end = std::min(utf8.size(), i + 28);
        while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::copy(utf8.begin() + static_cast<long>(i), utf8.begin() + static_cast<long>(end), e.text.text);
        Push(e);
        i = end;
    }
    RunFrame();
}

void App::Compose(const std::string& composition, int cursor) {
    SDL_Event e{};
    e.type = SDL_TEXTEDITING;
    std::size_t n = std::min(composition.size(), sizeof(e.edit.text) - 1);
    while (n > 0 && n < composition.size() && (static_cast<unsigned char>(composition[n]) & 0xC0) == 0x80) --n;
    std::copy(composition.begin(), composition.begin() + static_cast<long>(n), e.edit.text);
    e.edit.start = cursor;
    Push(e);
    RunFrame();
}

void App::PressKey(int key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    Push(e);
    RunFrame();
}

void App::SetApplicationFocus(bool focused) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = focused ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    Push(e);
    RunFrame();
}

void KeepScreenAwake() {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_DisableScreenSaver();
}

}  // namespace engine

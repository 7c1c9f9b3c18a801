#pragma once
// The game in a window: an SDL window with an OpenGL 3.3 core context whose input feeds the
// engine, and the render system that draws the world through the main camera with the
// canvases on top. Headless runs use none of this.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/ui/UiPointer.h"

struct WindowOptions {
    int width = 540;  // portrait, like a phone
    int height = 960;
    bool fitDisplay = true;  // shrink to fit the display, keeping the proportions
    std::string title = "Vialcaster";
    bool vsync = true;
};

class Window {
public:
    // Opens the window and its GL context; null with one line in `error` when it cannot.
    static std::unique_ptr<Window> Open(const WindowOptions& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Handles what happened since the last call: keys, the pointer and a gamepad's stick and
    // buttons are queued on the engine's UiInput, which hands them on when the next frame
    // starts; focus and minimising go to the engine's focus and pause notifications, F11 to
    // full screen. Call once per frame, before Engine::Frame.
    void PumpEvents(Engine& engine);
    // Closed by the window manager, or the X connection is gone; either way the game was told
    // its focus is gone, so it kept what it keeps when put in the background.
    bool closeRequested() const;
    // Out of focus or minimised: the game does not step (the engine was told it is paused).
    bool suspended() const;
    // Sleeps until something happens while suspended; returns at once otherwise.
    void WaitWhileSuspended();

    // Shows the frame drawn, then waits out the rest of the frame at `fps` (0: no cap).
    void Present(int fps);
    double lastFrameSeconds() const;  // real time between the last two presents

    int width() const;  // of the drawing surface, pixels
    int height() const;
    void ToggleFullscreen();
    // The frame drawn so far (before Present), RGBA rows from the top.
    bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) const;
    const UiPointer& pointer() const;
    std::string rendererName() const;  // the GL renderer's name, for logs

private:
    Window();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Writes RGBA rows from the top as a PNG file.
bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height,
              std::string& error);

struct RenderStats {
    int meshes = 0;     // mesh renderers drawn
    int particles = 0;  // particles drawn
    int widgets = 0;    // screen and world-space widgets drawn
    int drawCalls = 0;
    // GL calls that change what the next draw uses (program, vertex arrays, buffers and their
    // contents, textures, uniforms, switches such as blending), and vertices the draws run.
    int stateChanges = 0;
    long long vertices = 0;
    // Pictures held as textures, and how many of them were uploaded this frame.
    int pictureTextures = 0;
    int pictureUploads = 0;
    // With `measurePasses`, how long each pass took to finish drawing.
    double worldMs = 0, uiMs = 0;
};

class RenderSystem : public EngineSystem {
public:
    // Loads the UI font and builds the GL objects in the window's context; null with one line
    // in `error` when the font or the GL objects are missing.
    static std::unique_ptr<RenderSystem> Create(Window& window, std::string& error);
    ~RenderSystem() override;

    void Render() override;
    const RenderStats& stats() const;
    // Waits for each pass to finish so its time can be told apart (benchmarks only).
    bool measurePasses = false;
    bool drawWorld = true;  // off: nothing is drawn (a benchmark's baseline)
    bool drawUi = true;

private:
    struct Impl;
    explicit RenderSystem(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

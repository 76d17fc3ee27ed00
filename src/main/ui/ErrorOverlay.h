#pragma once
// The tool's error overlay: a small Dear ImGui panel over the picture that shows, for each
// broken file, where the author must look (file, line) and what is wrong. Drawn on the window
// after the canvas, before the buffers swap; it draws nothing while there is nothing to show.
// It brings up Dear ImGui's SDL and OpenGL 3 back ends on the player's window and owns that
// context until exit(). Main thread only.

#include <string>
#include <vector>

class Window;

struct FileErrorReport {
    std::string file;
    int line = 0;  // 0 when no line applies
    std::string message;

    // "file:line: message" (no line part without a line).
    std::string describe() const;
};

class ErrorOverlay {
public:
    ErrorOverlay() = default;
    ~ErrorOverlay();
    ErrorOverlay(const ErrorOverlay&) = delete;
    ErrorOverlay& operator=(const ErrorOverlay&) = delete;

    // False when the window is not an SDL window or the back ends could not start.
    bool init(Window& window);
    void exit();
    bool isInitialized() const { return initialized; }

    void setReports(std::vector<FileErrorReport> reports_);
    const std::vector<FileErrorReport>& getReports() const { return reports; }
    // Draws the panel when there is something to show.
    void draw();
    // The panel as part of a Dear ImGui frame someone else is building (the editor's).
    void drawPanel() const;

private:
    // One Dear ImGui frame with the panel, up to its end.
    void buildFrame();

    std::vector<FileErrorReport> reports;
    bool initialized = false;
    // The panel changed: Dear ImGui measures a window that sizes itself in a frame it does not
    // show, so a new panel takes one frame that is thrown away.
    bool changed = false;
};

#pragma once
// What the tool's timeline shows of a demo's own definitions: where its timeline places each
// scene, and each definition of a scene with its span, layer, kind and the place in the demo's
// script that wrote it. The framework writes it as JSON (Effect.timelineSummary); this reads it.

#include <string>
#include <vector>

struct DefinitionSummary {
    struct Scene {
        std::string effect;
        std::string name;
        int layer = 0;
        double start = 0.0;
        double end = 0.0;
    };
    struct Definition {
        std::string effect;
        std::string scene;
        int layer = 0;
        // Its position in its layer: with effect, scene and layer it names the definition.
        int index = 0;
        // Scene time.
        double start = 0.0;
        double end = 0.0;
        // "image", "text", "model", "shader pass", "frame buffer", "video", "light", "camera"...
        std::string kind;
        std::string label;
        // "path:line" in the demo's script.
        std::string place;
    };

    std::vector<Scene> scenes;
    std::vector<Definition> definitions;

    // An empty summary for text that is not one (a failed script), never an exception.
    static DefinitionSummary fromJson(const std::string& text);
    // The place "path:line" as a path and a line (0 when it names none).
    static void splitPlace(const std::string& place, std::string& path, int& line);
};

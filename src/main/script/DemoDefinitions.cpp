/*
 * Asks the script engine for the framework's definitions and keeps the parsed summary until the
 * framework's generation text changes. Property queries take scene spans from that kept summary,
 * so it has to be fetched before them for scene times to be right.
 */
#include "script/DemoDefinitions.h"

#include "script/ScriptEngine.h"

#include <nlohmann/json.hpp>

namespace {

// A script string literal of any bytes: a name that is not UTF-8 is shown with replacements.
std::string quoted(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

const DefinitionSummary& DemoDefinitions::summary() {
    ScriptEngine& engine = ScriptEngine::getInstance();
    std::string now;
    // The typeof test covers a script without Effect. Forgetting the generation makes the next one
    // that appears count as new.
    if (!engine.evalToString("typeof Effect === 'undefined' ? '' : String(Effect.generation)", now) || now.empty()) {
        cached = DefinitionSummary();
        generation.clear();
        return cached;
    }
    if (now != generation) {
        std::string text;
        cached = engine.evalToString("Effect.timelineSummary()", text) ? DefinitionSummary::fromJson(text) : DefinitionSummary();
        // Recorded even when the summary call failed, so a failure is not retried until the
        // generation changes.
        generation = now;
    }
    return cached;
}

std::string DemoDefinitions::properties(const DefinitionSummary::Definition& definition, double seconds) {
    double sceneStart = 0.0;
    bool found = false;
    for (const DefinitionSummary::Scene& scene : cached.scenes) {
        // The first span of the scene is the fallback, and a span holding `seconds` replaces it.
        // With spans 10-20 and 40-50, second 43 gives scene time 3.
        if (scene.effect == definition.effect && scene.name == definition.scene && (!found || (scene.start <= seconds && seconds < scene.end))) {
            sceneStart = scene.start;
            found = true;
        }
    }
    // Names go in as JSON strings: whatever a demo called its scene stays text.
    std::string call = "Effect.definitionProperties(" + quoted(definition.effect) + ", " +
                       quoted(definition.scene) + ", " + std::to_string(definition.layer) + ", " +
                       std::to_string(definition.index) + ", " + nlohmann::json(seconds - sceneStart).dump() + ")";
    std::string text;
    if (!ScriptEngine::getInstance().evalToString(call.c_str(), text)) {
        return "{}";
    }
    return text;
}

#pragma once
// The demo's scenes and definitions as the script framework holds them, for the tool's timeline:
// the summary is read from the framework when its definitions changed (a load or a reload of
// the demo's script), and one definition's values at a time are read when asked for.
// Main thread only.

#include "script/DefinitionSummary.h"

#include <string>

class DemoDefinitions {
public:
    const DefinitionSummary& summary();
    // The values the framework gives `definition` at demo time `seconds` (scene time is counted
    // from the start of the scene's span that holds `seconds`), as JSON text; "{}" without any.
    std::string properties(const DefinitionSummary::Definition& definition, double seconds);

private:
    std::string generation;
    DefinitionSummary cached;
};

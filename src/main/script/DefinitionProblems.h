#pragma once
// What went wrong with the demo's own definitions, where the author wrote them: a picture named
// in Demo.js that is not there, a code string that throws while drawing, a font that cannot be
// found. The tool shows these on its error overlay beside the broken files. The framework's
// scripts report them; the player reads them each frame. Main thread only.
//
// A problem found while setting the demo up stays until the demo is set up again (its script
// loads anew); one found while drawing also goes when that definition draws without failing.

#include <string>
#include <vector>

struct DefinitionProblem {
    std::string file;  // the script (or, without one, the file the definition names)
    int line = 0;      // 0 when no line applies
    std::string message;
    bool whileDrawing = false;
};

class DefinitionProblems {
public:
    static DefinitionProblems& getInstance();

    // `place` is "path:line", "path" or empty. A problem already on the list is not added again.
    void report(const std::string& place, const std::string& message, bool whileDrawing);
    // The definition at `place` drew without failing: its drawing problems go.
    void solved(const std::string& place);
    // The demo is being set up again: everything it will find again goes.
    void clear();

    const std::vector<DefinitionProblem>& list() const { return problems; }

private:
    DefinitionProblems() = default;

    std::vector<DefinitionProblem> problems;
};

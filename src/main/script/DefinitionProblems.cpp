/*
 * Keeps one list of distinct problems, each with its place split into file and line. Reporting and
 * solving split the place in the same way, which is what lets a later success find the entries an
 * earlier failure left.
 */
#include "script/DefinitionProblems.h"

#include <algorithm>
#include <cstdlib>

namespace {

// A demo with thousands of broken definitions needs the first few, not a panel taller than the
// screen; the log keeps every one.
constexpr size_t MAX_PROBLEMS = 64;

// Without a usable line number the whole text becomes the file and the line is 0. At most nine
// digits are accepted, so atoi stays within int.
void splitPlace(const std::string& place, std::string& file, int& line) {
    file = place;
    line = 0;
    size_t colon = place.rfind(':');
    if (colon == std::string::npos || colon + 1 >= place.size()) {
        return;
    }
    std::string digits = place.substr(colon + 1);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) || digits.size() > 9) {
        return;
    }
    file = place.substr(0, colon);
    line = std::atoi(digits.c_str());
}

}  // namespace

DefinitionProblems& DefinitionProblems::getInstance() {
    static DefinitionProblems instance;
    return instance;
}

void DefinitionProblems::report(const std::string& place, const std::string& message, bool whileDrawing) {
    DefinitionProblem problem;
    splitPlace(place, problem.file, problem.line);
    problem.message = message;
    problem.whileDrawing = whileDrawing;
    // The whileDrawing flag is not compared: a repeated problem keeps the flag of its first
    // report.
    for (const DefinitionProblem& known : problems) {
        if (known.file == problem.file && known.line == problem.line && known.message == problem.message) {
            return;
        }
    }
    if (problems.size() < MAX_PROBLEMS) {
        problems.push_back(std::move(problem));
    }
}

void DefinitionProblems::solved(const std::string& place) {
    std::string file;
    int line = 0;
    splitPlace(place, file, line);
    problems.erase(std::remove_if(problems.begin(), problems.end(),
                                  [&](const DefinitionProblem& problem) {
                                      // Problems found during setup stay, even at the same place.
                                      return problem.whileDrawing && problem.file == file && problem.line == line;
                                  }),
                   problems.end());
}

void DefinitionProblems::clear() {
    problems.clear();
}

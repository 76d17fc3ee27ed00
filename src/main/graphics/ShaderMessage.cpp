#include "graphics/ShaderMessage.h"

#include <climits>
#include <regex>
#include <sstream>

namespace {

int toLine(const std::string& digits) {
    // A number too long for an int names no line the author could find.
    if (digits.empty() || digits.size() > 9) {
        return 0;
    }
    // At most nine digits get here, and 999999999 still fits a 32-bit int.
    return std::stoi(digits);
}

std::string trimmed(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos) {
        return "";
    }
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

}  // namespace

ShaderMessage ShaderMessage::firstError(const std::string& output) {
    static const std::regex forms[] = {
        std::regex(R"(^\s*ERROR:\s*(\d+):(\d+):\s*(.*)$)"),
        std::regex(R"(^\s*(\d+):(\d+)\(\d+\):\s*error:\s*(.*)$)"),
        std::regex(R"(^\s*(\d+)\((\d+)\)\s*:\s*error\s*(.*)$)"),
    };
    ShaderMessage fallback;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        for (const std::regex& form : forms) {
            std::smatch match;
            if (std::regex_match(line, match, form)) {
                return ShaderMessage{toLine(match[2].str()), trimmed(match[3].str()), toLine(match[1].str())};
            }
        }
        if (fallback.text.empty()) {
            fallback.text = trimmed(line);
        }
    }
    return fallback;
}

/*
 * Turns GLSL source into tokens with macros replaced, counting the work as it goes. readLineToken
 * cuts characters into tokens; readTextToken follows directives and passes the other tokens
 * through peekToken and nextToken to run, which hands them to the sink or replaces them. A
 * replacement goes on the pass's frame stack and is read again before the text continues, so
 * macros inside it are found in turn. Arguments get a pass of their own, as substitute calls run
 * again. The passes share the macro table, the token count and the stop reason.
 */
#include "graphics/GlslMacroExpander.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

namespace {

// The cast matters: std::isalpha is undefined for a negative char, which a byte above 127 can be.
bool startsIdentifier(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool continuesIdentifier(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool isIdentifier(const GlslToken& token) {
    return !token.text.empty() && startsIdentifier(token.text[0]);
}

// Longest match first.
constexpr std::string_view PUNCTUATORS[] = {"<<=", ">>=", "++", "--", "<<", ">>", "<=", ">=", "==", "!=", "&&", "||",
                                            "^^",  "+=",  "*=", "-=", "/=", "%=", "&=", "^=", "|=", "##"};

}  // namespace

// Position, line and count are not reset here, so one expander serves one text. The result is NONE
// when the text ran out before a limit or the sink stopped the work.
GlslMacroExpander::Stop GlslMacroExpander::expand(const char* source, size_t sourceLength, const Sink& sink) {
    text = source;
    length = sourceLength;
    Pass pass;
    pass.readsText = true;
    run(pass, sink, 0);
    return stop;
}

// Reaching maxTokens exactly is still allowed; one more sets the stop. The first reason and its
// line are kept, and later calls keep returning false.
bool GlslMacroExpander::count(uint64_t tokens) {
    tokenCount += tokens;
    if (tokenCount > maxTokens && stop == Stop::NONE) {
        stop = Stop::TOKENS;
        stopLine = line;
    }
    return stop == Stop::NONE;
}

// Returns false both at a line end, which it consumes, and at the end of the text; callers tell
// them apart by comparing at with length.
bool GlslMacroExpander::readLineToken(GlslToken& token) {
    while (at < length) {
        char c = text[at];
        if (c == '\n') {
            at++;
            line++;
            lineStart = true;
            return false;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            at++;
        } else if (c == '\\' && at + 1 < length && (text[at + 1] == '\n' || (text[at + 1] == '\r' && at + 2 < length && text[at + 2] == '\n'))) {
            // A backslash before a line break joins two lines: the break is skipped and counted,
            // but lineStart stays as it is, so a directive carries on. The break is two characters
            // with \n and three with \r\n.
            at += text[at + 1] == '\n' ? 2 : 3;
            line++;
        } else if (c == '/' && at + 1 < length && text[at + 1] == '/') {
            // Stops in front of the newline, so that the next turn of the loop ends the line as
            // usual.
            while (at < length && text[at] != '\n') {
                at++;
            }
        } else if (c == '/' && at + 1 < length && text[at + 1] == '*') {
            at += 2;
            while (at < length && !(text[at] == '*' && at + 1 < length && text[at + 1] == '/')) {
                // Newlines inside a block comment move the line number but do not end the logical
                // line.
                line += text[at] == '\n' ? 1 : 0;
                at++;
            }
            // An unclosed comment swallows the rest of the text.
            at = at < length ? at + 2 : length;
        } else {
            break;
        }
    }
    if (at >= length) {
        return false;
    }
    size_t start = at;
    char c = text[at];
    if (startsIdentifier(c)) {
        while (at < length && continuesIdentifier(text[at])) {
            at++;
        }
    } else if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && at + 1 < length && std::isdigit(static_cast<unsigned char>(text[at + 1])))) {
        at++;
        // A sign belongs to the number only right after an e or E: 1.5e-3 is one token, while
        // 1.5-3 is three.
        while (at < length && (continuesIdentifier(text[at]) || text[at] == '.' ||
                               ((text[at] == '+' || text[at] == '-') && (text[at - 1] == 'e' || text[at - 1] == 'E')))) {
            at++;
        }
    } else {
        at++;
        // A character that starts no listed punctuator stays a token by itself. For "<<=" the
        // three-character entry is met before "<<" and "<=", so the whole operator is taken.
        std::string_view rest(text + start, std::min<size_t>(3, length - start));
        for (std::string_view punctuator : PUNCTUATORS) {
            if (rest.substr(0, punctuator.size()) == punctuator) {
                at = start + punctuator.size();
                break;
            }
        }
    }
    token.text = std::string_view(text + start, at - start);
    token.line = line;
    return true;
}

bool GlslMacroExpander::readTextToken(GlslToken& token) {
    while (stop == Stop::NONE) {
        bool first = lineStart;
        if (!readLineToken(token)) {
            if (at >= length) {
                return false;
            }
            continue;
        }
        lineStart = false;
        // A # opens a directive only as the first token of its line. The directive's reading
        // consumes its line end, which sets lineStart again for the next line.
        if (first && token.text == "#") {
            followDirective();
            continue;
        }
        return count(1);
    }
    return false;
}

void GlslMacroExpander::followDirective() {
    std::vector<GlslToken> tokens;
    GlslToken token;
    while (readLineToken(token)) {
        tokens.push_back(token);
    }
    // The extra one is the # itself, already taken by readTextToken. A lone # has no effect beyond
    // being counted.
    if (!count(tokens.size() + 1) || tokens.empty()) {
        return;
    }
    std::string_view name = tokens[0].text;
    if (name == "define" && tokens.size() >= 2 && isIdentifier(tokens[1])) {
        // A redefinition adds a new entry instead of changing the old one, which a frame may still
        // point at. A deque keeps the addresses of its elements when it grows at the end.
        Macro& macro = macros.emplace_back();
        size_t bodyStart = 2;
        // Function-like only when the parenthesis touches the name.
        if (tokens.size() > 2 && tokens[2].text == "(" && tokens[1].text.data() + tokens[1].text.size() == tokens[2].text.data()) {
            macro.functionLike = true;
            for (bodyStart = 3; bodyStart < tokens.size() && tokens[bodyStart].text != ")"; bodyStart++) {
                if (tokens[bodyStart].text != ",") {
                    macro.parameters.push_back(tokens[bodyStart].text);
                }
            }
            // Steps over the closing parenthesis. If there was none, bodyStart is now past the
            // end, and the test below leaves the body empty.
            bodyStart++;
        }
        if (bodyStart < tokens.size()) {
            macro.body.assign(tokens.begin() + static_cast<std::ptrdiff_t>(bodyStart), tokens.end());
        }
        defined[tokens[1].text] = &macro;
    } else if (name == "undef" && tokens.size() >= 2) {
        defined.erase(tokens[1].text);
    } else if (name == "line" && tokens.size() >= 2) {
        // The line after the directive has the number given.
        std::string number(tokens[1].text);
        char* end = nullptr;
        long value = std::strtol(number.c_str(), &end, 10);
        // A number with anything after its digits, such as 12u, is ignored, as are zero and
        // negative values. The upper bound keeps the value well within an int.
        if (end != nullptr && *end == '\0' && value > 0 && value < (1L << 30)) {
            line = static_cast<int>(value);
        }
    }
}

bool GlslMacroExpander::nextToken(Pass& pass, GlslToken& token) {
    if (!peekToken(pass, token)) {
        return false;
    }
    // After a successful peek, a remaining frame is the one that supplied the token; with no frame
    // left it came from the text, and dropping hasPeeked takes it.
    if (!pass.frames.empty()) {
        pass.frames.back().next++;
    } else {
        hasPeeked = false;
    }
    return true;
}

bool GlslMacroExpander::peekToken(Pass& pass, GlslToken& token) {
    while (!pass.frames.empty()) {
        Frame& frame = pass.frames.back();
        if (frame.next < frame.tokens.size()) {
            token = frame.tokens[frame.next];
            return true;
        }
        // The macro's tokens are used up, so its name may be expanded again from here on.
        if (frame.macro != nullptr) {
            frame.macro->active = false;
        }
        pass.frames.pop_back();
    }
    // An argument's pass ends here, so a function-like name at its end cannot find its parenthesis
    // in the text behind the call.
    if (!pass.readsText) {
        return false;
    }
    if (!hasPeeked) {
        hasPeeked = readTextToken(peeked);
        if (!hasPeeked) {
            return false;
        }
    }
    token = peeked;
    return true;
}

bool GlslMacroExpander::run(Pass& pass, const Sink& sink, unsigned nesting) {
    GlslToken token;
    while (stop == Stop::NONE && nextToken(pass, token)) {
        auto found = isIdentifier(token) ? defined.find(token.text) : defined.end();
        Macro* macro = found != defined.end() ? found->second : nullptr;
        GlslToken after;
        // The active test must come before the peek: peeking may drop a finished frame and clear
        // the flag while this token still belongs to that macro. The peek takes nothing, so a
        // token other than "(" is still there for the next turn.
        if (macro == nullptr || macro->active || (macro->functionLike && (!peekToken(pass, after) || after.text != "("))) {
            if (!sink(token)) {
                stop = Stop::SINK;
                stopLine = token.line;
            }
            continue;
        }
        std::vector<GlslToken> replacement;
        if (macro->functionLike) {
            // Takes the opening parenthesis that was just peeked.
            nextToken(pass, after);
            std::vector<std::vector<GlslToken>> arguments;
            if (!collectArguments(pass, arguments) || !substitute(*macro, arguments, token.line, nesting, replacement)) {
                break;
            }
        } else {
            // Counted before the copy, so a body that breaks the limit is never copied.
            if (!count(macro->body.size())) {
                break;
            }
            replacement = macro->body;
            for (GlslToken& placed : replacement) {
                placed.line = token.line;
            }
            paste(replacement);
        }
        // Set only now, after the arguments were expanded: in F(F(1)) the inner call is replaced
        // too, while an F from the body itself is left alone.
        macro->active = true;
        pass.frames.push_back(Frame{std::move(replacement), 0, macro});
    }
    return stop == Stop::NONE;
}

// Splits at commas outside inner parentheses: f(a, g(b, c)) gives the two arguments "a" and "g(b,
// c)". An empty pair gives one empty argument. False means the tokens ended before the closing
// parenthesis.
bool GlslMacroExpander::collectArguments(Pass& pass, std::vector<std::vector<GlslToken>>& arguments) {
    arguments.emplace_back();
    size_t depth = 0;
    GlslToken token;
    while (nextToken(pass, token)) {
        if (token.text == "(") {
            depth++;
        } else if (token.text == ")") {
            if (depth == 0) {
                return true;
            }
            depth--;
        } else if (token.text == "," && depth == 0) {
            arguments.emplace_back();
            continue;
        }
        arguments.back().push_back(token);
    }
    return false;
}

bool GlslMacroExpander::substitute(Macro& macro, const std::vector<std::vector<GlslToken>>& arguments, int callLine, unsigned nesting,
                                   std::vector<GlslToken>& result) {
    // Each argument is expanded once, before it takes its places, as a C preprocessor does.
    if (nesting >= maxNesting) {
        stop = Stop::NESTING;
        stopLine = callLine;
        return false;
    }
    // Stands in for a missing argument, so that its parameter is replaced by nothing.
    const std::vector<GlslToken> none;
    std::vector<std::vector<GlslToken>> expanded(arguments.size());
    std::vector<bool> expandedYet(arguments.size(), false);
    const std::vector<GlslToken>& body = macro.body;
    for (size_t i = 0; i < body.size(); i++) {
        size_t parameter = 0;
        while (parameter < macro.parameters.size() && macro.parameters[parameter] != body[i].text) {
            parameter++;
        }
        if (parameter == macro.parameters.size()) {
            result.push_back(GlslToken{body[i].text, callLine});
            if (!count(1)) {
                return false;
            }
            continue;
        }
        const std::vector<GlslToken>& argument = parameter < arguments.size() ? arguments[parameter] : none;
        const std::vector<GlslToken>* placed = &argument;
        // Beside ## the argument is pasted as written.
        bool pasted = (i > 0 && body[i - 1].text == "##") || (i + 1 < body.size() && body[i + 1].text == "##");
        if (!pasted && parameter < arguments.size()) {
            if (!expandedYet[parameter]) {
                expandedYet[parameter] = true;
                // Copied to be expanded: nested calls copy their arguments once per level.
                if (!count(argument.size())) {
                    return false;
                }
                Pass pass;
                pass.frames.push_back(Frame{argument, 0, nullptr});
                std::vector<GlslToken>& into = expanded[parameter];
                // This sink never refuses a token, so a false result means that a limit was
                // reached.
                if (!run(pass, [&into](const GlslToken& token) { into.push_back(token); return true; }, nesting + 1)) {
                    return false;
                }
            }
            placed = &expanded[parameter];
        }
        // The expansion is kept and reused: a parameter used twice is expanded once, but its
        // tokens are counted at both places. They keep the lines they had in the call.
        result.insert(result.end(), placed->begin(), placed->end());
        if (!count(placed->size())) {
            return false;
        }
    }
    paste(result);
    return true;
}

// Joins from left to right, so a ## b ## c first makes ab and then abc. A ## with nothing on one
// side stays as a token.
void GlslMacroExpander::paste(std::vector<GlslToken>& tokens) {
    bool any = false;
    for (const GlslToken& token : tokens) {
        any = any || token.text == "##";
    }
    if (!any) {
        return;
    }
    std::vector<GlslToken> joined;
    for (size_t i = 0; i < tokens.size(); i++) {
        if (tokens[i].text == "##" && !joined.empty() && i + 1 < tokens.size()) {
            // The token only views its spelling, so the new string needs an owner. Adding to the
            // end of a deque leaves earlier strings where they are, and their views stay valid.
            pasted.push_back(std::string(joined.back().text) + std::string(tokens[i + 1].text));
            joined.back().text = pasted.back();
            i++;
        } else {
            joined.push_back(tokens[i]);
        }
    }
    tokens = std::move(joined);
}

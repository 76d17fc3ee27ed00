/*
 * Works out the value of a constant GLSL expression from its tokens, parsing and calculating in
 * one pass without building a tree. Control descends from conditional() through the binary
 * operator levels to unary() and primary(), which goes back to conditional() for parentheses and,
 * through call(), for function arguments. Each value carries an integer mark beside its number,
 * because that mark decides how division and the bit operators behave. Whatever the parser cannot
 * handle, such as an unknown name, ends the whole evaluation with no value.
 */
#include "graphics/GlslConstantExpression.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Integers divide and shift as integers; a float anywhere makes the result a float.
struct Value {
    // Integers are held as doubles too, which is exact up to 2^53.
    double number = 0.0;
    bool integer = true;
};

// Casting a double outside the int64_t range is undefined, so large values become 0, as does NaN,
// for which the comparison is false. The limit lies just below 2^63, about 9.22e18.
int64_t whole(double number) {
    return std::fabs(number) < 9e18 ? static_cast<int64_t>(number) : 0;
}

// Recursive descent over one token list. Each parsing method starts at `at`, moves it past what it
// has used and returns false to give up; nothing steps back, so after a false neither `at` nor the
// value may be used. It keeps references to the tokens and constants, which must outlive it, and
// an object serves for one parseAll().
class ConstantParser {
public:
    ConstantParser(const std::vector<GlslToken>& tokens, const GlslConstants& constants) : tokens(tokens), constants(constants) {}

    std::optional<double> parseAll() {
        Value value;
        // Tokens left over refuse the expression, as in "2 3", and so does a result that is
        // infinite or NaN, such as pow(10, 400).
        if (!conditional(value) || at != tokens.size() || !std::isfinite(value.number)) {
            return std::nullopt;
        }
        return value.number;
    }

private:
    bool peekIs(const char* text) const { return at < tokens.size() && tokens[at].text == text; }
    bool take(const char* text) {
        if (!peekIs(text)) {
            return false;
        }
        at++;
        return true;
    }

    bool conditional(Value& value) {
        if (!binary(value, 0)) {
            return false;
        }
        if (!take("?")) {
            return true;
        }
        Value whenTrue;
        Value whenFalse;
        // Both branches are parsed and calculated whichever is chosen, so an unknown name or a
        // division by zero in the branch not taken also fails the expression.
        if (!conditional(whenTrue) || !take(":") || !conditional(whenFalse)) {
            return false;
        }
        value = value.number != 0.0 ? whenTrue : whenFalse;
        return true;
    }

    // Precedence climbing over the binary operators, loosest first.
    bool binary(Value& value, size_t level) {
        // An operator added here needs its case in apply() as well. Both sides are always
        // calculated, so && and || do not short-circuit.
        static const std::vector<std::vector<const char*>> LEVELS = {
            {"||"}, {"^^"}, {"&&"}, {"|"}, {"^"}, {"&"}, {"==", "!="}, {"<", ">", "<=", ">="}, {"<<", ">>"}, {"+", "-"}, {"*", "/", "%"}};
        if (level == LEVELS.size()) {
            return unary(value);
        }
        if (!binary(value, level + 1)) {
            return false;
        }
        for (;;) {
            const char* found = nullptr;
            for (const char* op : LEVELS[level]) {
                found = peekIs(op) ? op : found;
            }
            if (found == nullptr) {
                return true;
            }
            at++;
            Value right;
            // The right side is read one level tighter and the loop then goes on with the result,
            // which groups equal operators from the left: 10 - 4 - 3 is (10 - 4) - 3 = 3.
            if (!binary(right, level + 1) || !apply(std::string_view(found), value, right)) {
                return false;
            }
        }
    }

    static bool apply(std::string_view op, Value& left, const Value& right) {
        double a = left.number;
        double b = right.number;
        bool integer = left.integer && right.integer;
        double result = 0.0;
        if (op == "+") {
            result = a + b;
        } else if (op == "-") {
            result = a - b;
        } else if (op == "*") {
            result = a * b;
        } else if (op == "/") {
            if (b == 0.0) {
                return false;
            }
            // Truncates toward zero as integer division does: -7 / 2 gives -3, while -7 / 2.0
            // gives -3.5.
            result = integer ? std::trunc(a / b) : a / b;
        } else if (op == "%" || op == "<<" || op == ">>" || op == "&" || op == "|" || op == "^") {
            int64_t x = whole(a);
            int64_t y = whole(b);
            // Floats are refused for these operators, and so are a remainder by 0 and shift counts
            // outside 0...62, before the C++ operators could meet an undefined case.
            if (!integer || (op == "%" && y == 0) || ((op == "<<" || op == ">>") && (y < 0 || y > 62))) {
                return false;
            }
            if (op == "<<") {
                // Scaling the double by 2^y cannot overflow as shifting a signed integer could: 3
                // << 4 is 3 * 16 = 48.
                result = std::ldexp(static_cast<double>(x), static_cast<int>(y));
            } else {
                result = static_cast<double>(op == "%" ? x % y : op == ">>" ? x >> y : op == "&" ? x & y : op == "|" ? x | y : x ^ y);
            }
        } else {
            // The last arm stands for ^^ and takes any operator not named before it. Truth values
            // are the integers 1 and 0.
            bool truth = op == "==" ? a == b : op == "!=" ? a != b : op == "<" ? a < b : op == ">" ? a > b : op == "<=" ? a <= b
                       : op == ">=" ? a >= b : op == "&&" ? (a != 0.0 && b != 0.0) : op == "||" ? (a != 0.0 || b != 0.0)
                                                                                           : ((a != 0.0) != (b != 0.0));
            result = truth ? 1.0 : 0.0;
            integer = true;
        }
        left = Value{result, integer};
        return true;
    }

    bool unary(Value& value) {
        for (const char* op : {"-", "+", "~", "!"}) {
            if (take(op)) {
                // Calls itself, so signs stack and the one nearest the operand applies first: -~5
                // is -(-6) = 6.
                if (!unary(value)) {
                    return false;
                }
                std::string_view sign(op);
                value.number = sign == "-" ? -value.number : sign == "~" ? static_cast<double>(~whole(value.number))
                             : sign == "!" ? (value.number == 0.0 ? 1.0 : 0.0) : value.number;
                return true;
            }
        }
        return primary(value);
    }

    bool primary(Value& value) {
        if (at >= tokens.size()) {
            return false;
        }
        std::string_view token = tokens[at++].text;
        if (token == "(") {
            return conditional(value) && take(")");
        }
        if (std::isdigit(static_cast<unsigned char>(token[0])) || token[0] == '.') {
            return number(token, value);
        }
        // A name followed by "(" is taken as a function without looking in the constants.
        if (peekIs("(")) {
            return call(token, value);
        }
        auto known = constants.find(token);
        if (known == constants.end()) {
            return false;
        }
        // The map gives bare numbers, so the integer mark comes from the value: 3 counts as an
        // integer, 2.5 as a float.
        value = Value{known->second, std::trunc(known->second) == known->second};
        return true;
    }

    bool call(std::string_view function, Value& value) {
        take("(");
        std::vector<Value> arguments;
        // A comma is required before each argument but the first. Running out of tokens fails both
        // take() calls or the argument, so the loop ends.
        while (!take(")")) {
            if (!arguments.empty() && !take(",")) {
                return false;
            }
            Value argument;
            if (!conditional(argument)) {
                return false;
            }
            arguments.push_back(argument);
        }
        if (arguments.empty() || arguments.size() > 2) {
            return false;
        }
        double a = arguments[0].number;
        double b = arguments.size() > 1 ? arguments[1].number : 0.0;
        bool one = arguments.size() == 1;
        // The conversions set the integer mark: int(7 / 2.0) is the integer 3, and float(7) / 2 is
        // 3.5.
        if ((function == "int" || function == "uint") && one) {
            value = Value{std::trunc(a), true};
        } else if ((function == "float" || function == "double") && one) {
            value = Value{a, false};
        } else if ((function == "min" || function == "max") && !one) {
            // Stays an integer only when both arguments are.
            value = Value{function == "min" ? std::fmin(a, b) : std::fmax(a, b), arguments[0].integer && arguments[1].integer};
        } else if (function == "abs" && one) {
            value = Value{std::fabs(a), arguments[0].integer};
        } else if (function == "pow" && !one) {
            value = Value{std::pow(a, b), false};
        } else if ((function == "exp2" || function == "exp" || function == "sqrt" || function == "floor" || function == "ceil" ||
                    function == "round") && one) {
            double result = function == "exp2" ? std::exp2(a) : function == "exp" ? std::exp(a) : function == "sqrt" ? std::sqrt(a)
                          : function == "floor" ? std::floor(a) : function == "ceil" ? std::ceil(a) : std::round(a);
            // A float even when the result is whole, so floor(7.5) / 2 is 3.5.
            value = Value{result, false};
        } else {
            return false;
        }
        return true;
    }

    static bool number(std::string_view token, Value& value) {
        std::string text(token);
        while (!text.empty() && (text.back() == 'u' || text.back() == 'U' || text.back() == 'f' || text.back() == 'F' ||
                                 text.back() == 'l' || text.back() == 'L')) {
            text.pop_back();
        }
        bool hexadecimal = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        bool floating = !hexadecimal && text.find_first_of(".eE") != std::string::npos;
        char* end = nullptr;
        if (floating) {
            value = Value{std::strtod(text.c_str(), &end), false};
        } else {
            // A leading 0 means octal as in C: "010" is 8, "0x10" is 16 and a lone "0" stays
            // decimal.
            int base = hexadecimal ? 16 : (text.size() > 1 && text[0] == '0' ? 8 : 10);
            value = Value{static_cast<double>(std::strtoull(text.c_str(), &end, base)), true};
        }
        // The conversion must have used the whole text: "08" stops at the 8, which is no octal
        // digit, and is refused.
        return !text.empty() && end != nullptr && *end == '\0';
    }

    const std::vector<GlslToken>& tokens;
    const GlslConstants& constants;
    size_t at = 0;
};

}  // namespace

std::optional<double> evaluateGlslConstant(const std::vector<GlslToken>& tokens, const GlslConstants& constants) {
    return ConstantParser(tokens, constants).parseAll();
}

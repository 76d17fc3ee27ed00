/*
 * Checks a shader's text against the configured limits on size, token count, nesting depth and
 * arrays, and reports the first one passed. The byte length is checked first; then the macro
 * expander feeds its tokens one at a time to a measuring object, which can stop the run. That
 * object keeps a stack of open brackets and, for each block or struct body, the state of the
 * statement being read, and counts depth, array elements and listed values from these without
 * building a tree. Constants and struct weights are remembered as their declarations end, so
 * tokens must arrive in source order.
 */
#include "graphics/ShaderSourceLimits.h"

#include "graphics/GlslConstantExpression.h"
#include "graphics/GlslMacroExpander.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// Longer size expressions or constant initializers are not worked out.
constexpr size_t MAX_CAPTURED_TOKENS = 256;

const char* const DEPTH_SETTING = "limits.maxShaderExpressionDepth";
const char* const DEPTH_ADVICE = "Split long expressions and deep nesting into shorter statements with variables";
const char* const ELEMENTS_SETTING = "limits.maxShaderArrayElements";
const char* const ELEMENTS_ADVICE = "Use smaller arrays, or put large data into a texture";

// Operators that each make an expression (or a statement) one level deeper to a compiler that
// builds a tree of it; a comma or a semicolon starts a new chain.
bool deepens(std::string_view token) {
    // The set holds views of string literals, which live as long as the program, so nothing has to
    // own the text. A sign counts the same whether it is unary or binary.
    static const std::unordered_set<std::string_view> OPERATORS = {
        "+",  "-",  "*",  "/",  "%",  "<",  ">",  "<=", ">=", "==", "!=",  "&&",  "||", "^^", "&",  "|",    "^",     "<<",
        ">>", "=",  "+=", "-=", "*=", "/=", "%=", "&=", "^=", "|=", "<<=", ">>=", "?",  ":",  "!",  "~",    "++",    "--",
        ".",  "[",  "if", "else", "for", "while", "do", "switch"};
    return OPERATORS.count(token) > 0;
}

bool isIdentifier(std::string_view token) {
    // std::isalpha is undefined for negative values, and a plain char may be signed, hence the
    // cast. Keywords pass this test too, so callers check for them first where the difference
    // matters.
    return !token.empty() && (std::isalpha(static_cast<unsigned char>(token[0])) || token[0] == '_');
}

bool isBuiltinType(std::string_view token) {
    static const std::unordered_set<std::string_view> PLAIN = {"void", "bool", "int", "uint", "float", "double", "atomic_uint"};
    if (PLAIN.count(token) > 0) {
        return true;
    }
    if (token.size() > 1 && (token[0] == 'b' || token[0] == 'i' || token[0] == 'u' || token[0] == 'd')) {
        token.remove_prefix(1);
    }
    for (std::string_view family : {"vec", "mat", "sampler", "image"}) {
        if (token.substr(0, family.size()) == family && token.size() > family.size()) {
            return true;
        }
    }
    return false;
}

bool isQualifier(std::string_view token) {
    static const std::unordered_set<std::string_view> QUALIFIERS = {
        "const",     "uniform",   "in",     "out",       "inout",    "attribute", "varying", "buffer", "shared",
        "centroid",  "sample",    "patch",  "flat",      "smooth",   "noperspective", "invariant", "precise", "highp",
        "mediump",   "lowp",      "layout", "coherent",  "volatile", "restrict",  "readonly", "writeonly", "precision",
        "subroutine"};
    return QUALIFIERS.count(token) > 0;
}

bool isStorage(std::string_view token) {
    return token == "uniform" || token == "in" || token == "out" || token == "buffer";
}

bool isScalar(std::string_view token) {
    return token == "int" || token == "uint" || token == "float" || token == "double";
}

// "%.0f" drops the decimals that std::to_string would print for a double. snprintf cuts a number
// of more than 31 digits short, so a huge product of dimensions cannot overrun the buffer.
std::string whole(double number) {
    char text[32];
    snprintf(text, sizeof(text), "%.0f", number);
    return text;
}

// The tokens of the text, in order, fed one at a time.
class SourceMeasure {
public:
    // The bottom level stands for file scope. close() does not pop it, so levels.back() is valid
    // for every token.
    explicit SourceMeasure(const LimitsSettings& limits) : limits(limits) { levels.push_back(Level{Kind::BLOCK}); }

    // False once a limit is passed (see breach()).
    bool take(const GlslToken& token);
    const ShaderLimitBreach& breach() const { return found; }

private:
    // BLOCK is file scope, a function body or a nested block; TYPE_BODY is the body of a struct or
    // an interface block. These two hold statements; in the other kinds a comma separates values
    // or arguments and declares nothing.
    enum class Kind { BLOCK, TYPE_BODY, PAREN, BRACKET, LIST };
    // Where a statement of a block or a struct body has got to, for its declarations.
    enum class Part { START, QUALIFIED, STRUCT_HEAD, BLOCK_HEAD, DECLARATOR, NAMED, INITIALIZER, OTHER };
    // What a bracket's number is.
    enum class Sizing { INDEX, STATEMENT_TYPE, EXPRESSION_TYPE, DECLARATOR, PARAMETER };

    // One statement as far as it has been read. The type fields hold for all its declarators,
    // while name and dims start again at each one: "float[2] a[3], b;" has typeDims 2, so a counts
    // 2 * 3 = 6 elements and b counts 2.
    struct Statement {
        Part part = Part::START;
        // These views outlive the take() call that set them, so the characters behind a token must
        // stay valid while later tokens are measured.
        std::string_view first;
        bool storage = false;
        bool constant = false;
        bool scalar = false;
        std::string_view type;
        // Elements in one value of the type: 1 for a built-in type, vectors and matrices included,
        // and the sum of the members for a struct.
        double typeWeight = 1.0;
        double typeDims = 1.0;
        std::string_view structName;
        std::string_view name;
        double dims = 1.0;
        bool hasDims = false;
        std::vector<GlslToken> initializer;
    };

    struct Level {
        explicit Level(Kind kind) : kind(kind) {}
        Kind kind;
        // The innermost block or struct body, this one or one around it.
        size_t statementLevel = 0;
        uint64_t operators = 0;
        // Of those, "if", "else", "for"...: an if-else chain nests across its statements.
        uint64_t keywordOperators = 0;
        // A statement or a block ended here: the chain goes on only through an "else".
        bool chainEndsUnlessElse = false;
        Statement statement;
        // TYPE_BODY: the members' weight, and the struct's name.
        double bodyWeight = 0.0;
        std::string_view typeName;
        // BRACKET: what it sizes, the product of the dimensions before it, its tokens.
        Sizing sizing = Sizing::INDEX;
        double product = 1.0;
        double parameterWeight = 1.0;
        std::vector<GlslToken> tokens;
        // PAREN after if/for/while/switch: a statement starts after it.
        bool controlHead = false;
        // PAREN or LIST holding an array's values.
        bool countsValues = false;
        uint64_t commas = 0;
        bool holdsValue = false;
    };

    // Returns false so that a check can record its breach and stop the run in a single return
    // statement.
    bool refuse(const char* setting, std::string what, const char* advice) {
        found = ShaderLimitBreach{setting, std::move(what), advice, line};
        return false;
    }
    bool refuseUnknownSize() {
        return refuse(ELEMENTS_SETTING, "an array size that cannot be worked out before compiling",
                      "Write array sizes as numbers, #defines or const int names");
    }
    bool refuseDepth() {
        return refuse(DEPTH_SETTING, "an expression or statement nested more than " + std::to_string(limits.maxShaderExpressionDepth) + " levels deep",
                      DEPTH_ADVICE);
    }
    bool isType(std::string_view token) const { return isBuiltinType(token) || structWeights.count(token) > 0; }
    // Built-in types are not in the map and weigh 1.
    double weightOf(std::string_view type) const {
        auto known = structWeights.find(type);
        return known != structWeights.end() ? known->second : 1.0;
    }
    bool isStatementLevel(const Level& level) const { return level.kind == Kind::BLOCK || level.kind == Kind::TYPE_BODY; }
    // Needs at least two levels, which holds while a bracket is still on the stack.
    Level& enclosing() { return levels[levels.size() - 2]; }

    bool countDepth(std::string_view token);
    bool capture(const GlslToken& token);
    bool open(std::string_view token);
    bool close(std::string_view token);
    bool closeBracket(Level& bracket);
    bool addValues(const Level& list);
    bool statementToken(std::string_view token);
    bool finishDeclarator(Level& level);
    void recordConstant(Statement& statement);

    // Held by reference: the settings must outlive the measure.
    const LimitsSettings& limits;
    ShaderLimitBreach found;
    int line = 0;
    std::vector<Level> levels;
    // Equals the number of open levels plus the operators counted in each of them. Every change to
    // a level's operators or to the stack must change this by the same amount, or later statements
    // start from a wrong depth.
    uint64_t depth = 1;
    std::string_view previous;
    std::string_view beforePrevious;
    // The last bracket closed, for a second dimension right after it and an array constructor.
    Sizing lastSizing = Sizing::INDEX;
    double lastProduct = 1.0;
    double lastParameterWeight = 1.0;
    // The brackets open that hold an array's size, outermost first.
    std::vector<size_t> sizingBrackets;
    // Doubles, so that large dimensions multiplied together grow past the limit instead of
    // wrapping round to a small number.
    double arrayElements = 0.0;
    double arrayValues = 0.0;
    GlslConstants constants;
    std::unordered_map<std::string_view, double> structWeights;
};

bool SourceMeasure::take(const GlslToken& token) {
    std::string_view text = token.text;
    line = token.line;
    // Capturing comes first, while the stack is as it was before this token: an opening "[" is not
    // stored in its own bracket, and the "=" before an initializer is not stored in the
    // initializer.
    if (!capture(token) || !countDepth(text)) {
        return false;
    }
    bool ok = true;
    bool closes = text == ")" || text == "]" || text == "}";
    if (!closes) {
        // An opening bracket also marks the level around it, so a nested list or call counts as a
        // value there. Closing brackets are left out, which keeps "()" at no values.
        levels.back().holdsValue = true;
    }
    if (text == "(" || text == "[" || text == "{") {
        ok = open(text);
    } else if (closes) {
        ok = close(text);
    } else {
        Level& level = levels.back();
        level.commas += text == "," ? 1 : 0;
        if (isStatementLevel(level)) {
            ok = statementToken(text);
        }
    }
    // Updated last, because open() decides what a bracket is from the one or two tokens before it.
    beforePrevious = previous;
    previous = text;
    return ok;
}

// Keeps the depth up to date for one token. "x = a + b * c;" at file scope goes from 1 to 4 and
// the semicolon brings it back to 1. In "if (a) b = 1; else c = 2;" the "if" stays counted past
// the first semicolon, the "else" adds to it, and the next token that is no "else" drops both.
bool SourceMeasure::countDepth(std::string_view token) {
    Level& level = levels.back();
    if (level.chainEndsUnlessElse) {
        level.chainEndsUnlessElse = false;
        if (token != "else") {
            depth -= level.operators;
            level.operators = 0;
            level.keywordOperators = 0;
        }
    }
    if (token == ";" && isStatementLevel(level)) {
        depth -= level.operators - level.keywordOperators;
        level.operators = level.keywordOperators;
        level.chainEndsUnlessElse = true;
    } else if (token == "," || token == ";") {
        // A comma, or a semicolon inside a "for" head, starts a new chain, so the operators before
        // it no longer count.
        depth -= level.operators;
        level.operators = 0;
    } else if (deepens(token)) {
        level.operators++;
        depth++;
        // Of the tokens deepens() accepts, only the keywords begin with a letter.
        level.keywordOperators += isIdentifier(token) ? 1 : 0;
    }
    return depth <= limits.maxShaderExpressionDepth || refuseDepth();
}

// Sizes and constant initializers are worked out from their tokens once they are complete.
bool SourceMeasure::capture(const GlslToken& token) {
    // Sizes can nest, as in "a[int[3](1, 2, 3).length()]", so a token goes to every open sizing
    // bracket. The closing "]" is skipped only for the bracket it closes; the outer one needs it.
    for (size_t index : sizingBrackets) {
        Level& bracket = levels[index];
        if (index == levels.size() - 1 && token.text == "]") {
            continue;
        }
        if (bracket.tokens.size() == MAX_CAPTURED_TOKENS) {
            return refuseUnknownSize();
        }
        bracket.tokens.push_back(token);
    }
    // The declaration may lie several parentheses further out, and statementLevel finds it without
    // a search. A comma or semicolon ends the initializer only at that level: the comma in "max(1,
    // 2)" is part of it.
    size_t index = levels.back().statementLevel;
    Statement& statement = levels[index].statement;
    bool ends = index == levels.size() - 1 && (token.text == "," || token.text == ";");
    // Lets one token more than the maximum in, and that extra token tells recordConstant() that
    // the initializer is too long to work out.
    if (statement.part == Part::INITIALIZER && statement.constant && statement.scalar && !ends &&
        statement.initializer.size() <= MAX_CAPTURED_TOKENS) {
        statement.initializer.push_back(token);
    }
    return true;
}

bool SourceMeasure::open(std::string_view token) {
    Level& outer = levels.back();
    Level level{Kind::PAREN};
    if (token == "(") {
        // "float[3](1, 2, 3)" constructs an array, so its arguments are counted as values; the
        // parentheses of an ordinary call are not.
        level.countsValues = previous == "]" && (lastSizing == Sizing::STATEMENT_TYPE || lastSizing == Sizing::EXPRESSION_TYPE);
        level.controlHead = isStatementLevel(outer) && (previous == "if" || previous == "for" || previous == "while" || previous == "switch");
        if (isStatementLevel(outer)) {
            // QUALIFIED is left alone, so "layout(std140) uniform Lights {" is still read as a
            // block head after its parentheses. INITIALIZER is left alone too, so "const int N =
            // (2 + 3) * 4" keeps collecting.
            Part& part = outer.statement.part;
            // A name and "(": a function, whose parameters are no variables of this scope.
            if (part == Part::START || part == Part::DECLARATOR || part == Part::NAMED) {
                part = Part::OTHER;
            }
        }
    } else if (token == "[") {
        level.kind = Kind::BRACKET;
        // A further dimension goes on from the one before: for "a[2][3]" the second bracket starts
        // with product 2 and ends with 6. After a plain index it stays a plain index.
        if (previous == "]") {
            level.sizing = lastSizing;
            level.product = lastProduct;
            level.parameterWeight = lastParameterWeight;
        } else if (isType(previous)) {
            // "float[3] a;" sizes the type of the statement, for all its names. In "=
            // float[3](...)" the statement is already past its declarator, so the same tokens size
            // only the expression.
            bool statementType = isStatementLevel(outer) && outer.statement.part == Part::DECLARATOR && previous == outer.statement.type;
            level.sizing = statementType ? Sizing::STATEMENT_TYPE : Sizing::EXPRESSION_TYPE;
        } else if (isStatementLevel(outer) && outer.statement.part == Part::NAMED && previous == outer.statement.name) {
            level.sizing = Sizing::DECLARATOR;
        } else if (outer.kind == Kind::PAREN && isIdentifier(previous) && isType(beforePrevious)) {
            level.sizing = Sizing::PARAMETER;
            level.parameterWeight = weightOf(beforePrevious);
        }
        if (level.sizing != Sizing::INDEX) {
            // levels.size() is the index this level gets when it is pushed below.
            sizingBrackets.push_back(levels.size());
        }
    } else if (!isStatementLevel(outer) || previous == "=") {
        // Braces inside other brackets, or after "=", list values. In "{{1, 2}, {3, 4}}" each
        // inner list counts 2 and the outer one 2 more, 6 in all.
        level.kind = Kind::LIST;
        level.countsValues = true;
    } else if (outer.statement.part == Part::STRUCT_HEAD || outer.statement.part == Part::BLOCK_HEAD) {
        level.kind = Kind::TYPE_BODY;
        level.typeName = outer.statement.structName;
    } else {
        // A function's body or a block: whatever stood before it is done.
        level.kind = Kind::BLOCK;
        outer.statement = Statement();
    }
    level.statementLevel = isStatementLevel(level) ? levels.size() : outer.statementLevel;
    // The push may move the whole stack in memory, so the reference to the outer level must not be
    // used after it.
    levels.push_back(std::move(level));
    depth++;
    return depth <= limits.maxShaderExpressionDepth || refuseDepth();
}

bool SourceMeasure::close(std::string_view token) {
    // An unmatched closing bracket is the compiler's to report.
    if (levels.size() < 2) {
        return true;
    }
    Level& level = levels.back();
    bool ok = true;
    // Done while the level is still on the stack, so that capture() is not left with an index to a
    // level that is gone.
    if (!sizingBrackets.empty() && sizingBrackets.back() == levels.size() - 1) {
        sizingBrackets.pop_back();
    }
    if (token == "]" && level.kind == Kind::BRACKET) {
        // Must run before the pop: it writes the dimensions into the level around the bracket.
        ok = closeBracket(level);
    } else if ((token == ")" || token == "}") && level.countsValues) {
        ok = addValues(level);
    }
    Level closed = std::move(levels.back());
    levels.pop_back();
    depth -= 1 + closed.operators;
    Level& outer = levels.back();
    // The keyword had turned the statement into OTHER; without a fresh one, the array in "if (a)
    // float b[3];" would not be seen as a declaration.
    if (closed.controlHead) {
        outer.statement = Statement();
    }
    if (closed.kind == Kind::BLOCK && isStatementLevel(outer)) {
        // The operators before the block are finished, but its "if" or "else" stays counted until
        // the next token shows whether an "else" follows.
        depth -= outer.operators - outer.keywordOperators;
        outer.operators = outer.keywordOperators;
        outer.chainEndsUnlessElse = true;
        outer.statement = Statement();
    } else if (closed.kind == Kind::TYPE_BODY) {
        // A struct of "vec4 a; float b[3];" weighs 1 + 3 = 4, so "lights[4]" after it counts 16
        // elements. An empty body counts as 1, so that arrays of it still count.
        double weight = std::max(1.0, closed.bodyWeight);
        // An interface block leaves this name empty: its body is measured, but there is no type to
        // look up later.
        if (!closed.typeName.empty()) {
            structWeights[closed.typeName] = weight;
        }
        if (weight > static_cast<double>(limits.maxShaderArrayElements)) {
            return refuse(ELEMENTS_SETTING, "a struct of more than " + std::to_string(limits.maxShaderArrayElements) + " elements",
                          ELEMENTS_ADVICE);
        }
        // The instances declared after the body: "} lights[4];".
        Statement after;
        after.part = Part::DECLARATOR;
        after.typeWeight = weight;
        outer.statement = std::move(after);
    }
    return ok;
}

bool SourceMeasure::closeBracket(Level& bracket) {
    // Stored for plain indexes too; otherwise the next "[" or "(" would take over the sizing of an
    // older bracket.
    lastSizing = bracket.sizing;
    lastParameterWeight = bracket.parameterWeight;
    if (bracket.sizing == Sizing::INDEX) {
        return true;
    }
    double size = 1.0;
    // "[]": the size comes from the values listed, which are counted as values.
    if (!bracket.tokens.empty()) {
        std::optional<double> value = evaluateGlslConstant(bracket.tokens, constants);
        // A size that cannot be evaluated is refused rather than guessed, because no count could
        // be made from it.
        if (!value) {
            return refuseUnknownSize();
        }
        // Rounded down and at least 1: 2.7 counts as 2, and 0 or a negative size as 1, so one
        // dimension cannot cancel the others.
        size = std::max(1.0, std::floor(*value));
    }
    lastProduct = bracket.product * size;
    Level& outer = enclosing();
    double elements = lastProduct;
    if (bracket.sizing == Sizing::STATEMENT_TYPE) {
        outer.statement.typeDims *= size;
        elements = outer.statement.typeDims * outer.statement.typeWeight;
    } else if (bracket.sizing == Sizing::DECLARATOR) {
        outer.statement.dims *= size;
        outer.statement.hasDims = true;
        elements = outer.statement.typeDims * outer.statement.dims * outer.statement.typeWeight;
    } else if (bracket.sizing == Sizing::PARAMETER) {
        elements = lastProduct * bracket.parameterWeight;
    }
    if (elements > static_cast<double>(limits.maxShaderArrayElements)) {
        return refuse(ELEMENTS_SETTING, "an array of " + whole(elements) + " elements, more than " + std::to_string(limits.maxShaderArrayElements),
                      ELEMENTS_ADVICE);
    }
    return true;
}

bool SourceMeasure::addValues(const Level& list) {
    // Values are one more than the commas, or none when the brackets are empty. "float[2](max(a,
    // b), c)" counts 2, since the inner comma belongs to the level of the call. The total runs
    // over the whole shader.
    arrayValues += static_cast<double>(list.commas) + (list.holdsValue ? 1.0 : 0.0);
    if (arrayValues > static_cast<double>(limits.maxShaderArrayValues)) {
        return refuse("limits.maxShaderArrayValues",
                      "more than " + std::to_string(limits.maxShaderArrayValues) + " values listed for arrays in all",
                      "Put large tables of data into a texture");
    }
    return true;
}

// Follows one statement through its parts. It sees only the tokens directly in a block or struct
// body: brackets and what they hold are handled by open() and close(), so a comma here separates
// declarators and not arguments.
bool SourceMeasure::statementToken(std::string_view token) {
    Level& level = levels.back();
    Statement& statement = level.statement;
    if (token == ";") {
        bool ok = finishDeclarator(level);
        statement = Statement();
        return ok;
    }
    if (statement.first.empty()) {
        statement.first = token;
    }
    switch (statement.part) {
    case Part::START:
    case Part::QUALIFIED:
        // The order of these tests matters, since qualifiers, "struct" and type names are
        // identifiers too. A name that is none of them heads an interface block only after a
        // storage word; otherwise the statement, such as "x = 1;", declares nothing to measure.
        if (isQualifier(token)) {
            statement.part = Part::QUALIFIED;
            statement.storage = statement.storage || isStorage(token);
            statement.constant = statement.constant || token == "const";
        } else if (token == "struct") {
            statement.part = Part::STRUCT_HEAD;
        } else if (isType(token)) {
            statement.part = Part::DECLARATOR;
            statement.type = token;
            statement.typeWeight = weightOf(token);
            statement.scalar = isScalar(token);
        } else if (isIdentifier(token) && statement.storage) {
            statement.part = Part::BLOCK_HEAD;
        } else {
            statement.part = Part::OTHER;
        }
        break;
    case Part::STRUCT_HEAD:
        statement.structName = isIdentifier(token) ? token : statement.structName;
        break;
    case Part::DECLARATOR:
        if (isIdentifier(token)) {
            statement.part = Part::NAMED;
            statement.name = token;
            // Each name starts with dimensions of its own, or "float a[2], b;" would count b as an
            // array as well.
            statement.dims = 1.0;
            statement.hasDims = false;
        } else {
            statement.part = Part::OTHER;
        }
        break;
    case Part::NAMED:
    case Part::INITIALIZER:
        // The elements are counted at the "=", and the "," or ";" after the initializer then only
        // records the constant, so no name is counted twice.
        if (token == "," || (token == "=" && statement.part == Part::NAMED)) {
            if (!finishDeclarator(level)) {
                return false;
            }
            statement.part = token == "," ? Part::DECLARATOR : Part::INITIALIZER;
        }
        break;
    case Part::BLOCK_HEAD:
    case Part::OTHER:
        break;
    }
    // After "else", "do" or a "case ...:" label a statement starts.
    if (token == "else" || token == "do" || (token == ":" && (statement.first == "case" || statement.first == "default"))) {
        statement = Statement();
    }
    return true;
}

bool SourceMeasure::finishDeclarator(Level& level) {
    Statement& statement = level.statement;
    if (statement.part == Part::INITIALIZER) {
        recordConstant(statement);
        return true;
    }
    if (statement.part != Part::NAMED) {
        return true;
    }
    statement.part = Part::INITIALIZER;
    double elements = statement.typeDims * statement.dims * statement.typeWeight;
    // Members add to the weight of their body, single variables included. They reach the shader's
    // total through the instances declared with that type.
    if (level.kind == Kind::TYPE_BODY) {
        level.bodyWeight += elements;
        return true;
    }
    // Single variables of weight 1 are not arrays and stay out of the total. "Light l;" with a
    // struct of weight 4 does add 4.
    if (!statement.hasDims && statement.typeDims == 1.0 && statement.typeWeight == 1.0) {
        return true;
    }
    arrayElements += elements;
    if (arrayElements > static_cast<double>(limits.maxShaderArrayElements)) {
        return refuse(ELEMENTS_SETTING, "arrays of more than " + std::to_string(limits.maxShaderArrayElements) + " elements in all",
                      ELEMENTS_ADVICE);
    }
    return true;
}

void SourceMeasure::recordConstant(Statement& statement) {
    if (statement.constant && statement.scalar && !statement.hasDims && !statement.name.empty()) {
        // Only single scalar constants get a value that later array sizes can use.
        std::optional<double> value = statement.initializer.size() <= MAX_CAPTURED_TOKENS
                                          ? evaluateGlslConstant(statement.initializer, constants)
                                          : std::nullopt;
        if (value) {
            constants[statement.name] = *value;
        } else {
            // Forgets a value kept from an earlier declaration of the same name, so that a later
            // size is not worked out from it.
            constants.erase(statement.name);
        }
    }
    // The next declarator of the same statement collects its own tokens from empty.
    statement.initializer.clear();
}

}  // namespace

ShaderLimitBreach measureShaderSource(const char* text, size_t length, const LimitsSettings& limits) {
    // Multiplied in 64 bits, so that a large setting does not wrap round to a small limit.
    const uint64_t maxBytes = uint64_t{limits.maxShaderKilobytes} * 1024;
    if (length > maxBytes) {
        return ShaderLimitBreach{"limits.maxShaderKilobytes",
                                 "a text of " + std::to_string((length + 1023) / 1024) + " KB, more than " + std::to_string(limits.maxShaderKilobytes) + " KB",
                                 "Shorten the shader", 0};
    }
    SourceMeasure measure(limits);
    // The depth setting serves twice: for nested macro calls here, and for the expressions and
    // statements of the expanded text in the measure.
    GlslMacroExpander expander(limits.maxShaderTokens, limits.maxShaderExpressionDepth);
    switch (expander.expand(text, length, [&measure](const GlslToken& token) { return measure.take(token); })) {
    case GlslMacroExpander::Stop::TOKENS:
        return ShaderLimitBreach{"limits.maxShaderTokens",
                                 "more than " + std::to_string(limits.maxShaderTokens) + " tokens once its macros are expanded",
                                 "Shorten the shader or expand fewer macros (each level of macros that use another twice doubles the text)",
                                 expander.getStopLine()};
    case GlslMacroExpander::Stop::NESTING:
        return ShaderLimitBreach{DEPTH_SETTING,
                                 "macro calls nested more than " + std::to_string(limits.maxShaderExpressionDepth) + " levels deep",
                                 DEPTH_ADVICE, expander.getStopLine()};
    case GlslMacroExpander::Stop::SINK:
        // The measure stopped the run by returning false and has already recorded which limit was
        // passed and on which line.
        return measure.breach();
    case GlslMacroExpander::Stop::NONE:
        break;
    }
    return ShaderLimitBreach();
}

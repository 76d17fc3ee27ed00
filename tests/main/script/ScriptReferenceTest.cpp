// The script reference covers everything scripts can call, names nothing that is gone, and the
// committed copy in docs/ is what the generator writes now.

#include "Settings.h"
#include "script/NativeFamilies.h"
#include "script/ScriptEngineDuktape.h"
#include "script/ScriptReference.h"
#include "main/script/framework/FrameworkHeap.h"
#include "support/ProjectFolder.h"
#include "support/TestSupport.h"

#include <duktape.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Checks three accounts of what scripts can call against each other: the documentation rows in the
// family and framework tables, the functions found in a live Duktape heap, and the text
// ScriptReference::generate() returns. The helpers turn heaps and tables into sets and maps keyed
// by script name, so the tests can compare in both directions, finding functions without a row and
// rows without a function. The native tests use the shared engine instance, while the framework
// test walks a separate heap. The last two tests compare the generated text with the copy in docs/
// and with what the executable prints.
bool isSet(const char* text) {
    return text != nullptr && text[0] != '\0';
}

// The names of the global properties of a heap.
std::set<std::string> globalNames(duk_context* ctx) {
    std::set<std::string> names;
    duk_push_global_object(ctx);
    // Non-enumerable properties are included because the standard globals, such as Math, are
    // non-enumerable and a plain enumeration would skip them.
    duk_enum(ctx, -1, DUK_ENUM_OWN_PROPERTIES_ONLY | DUK_ENUM_INCLUDE_NONENUMERABLE);
    // With 0 as its last argument duk_next pushes the key without its value, so one pop per round
    // is enough. At the end it pushes nothing, leaving the enumerator and the global object for
    // duk_pop_2. The stack must end as it began, since a caller may be holding values on it.
    while (duk_next(ctx, -1, 0) != 0) {
        names.insert(duk_get_string(ctx, -1));
        duk_pop(ctx);
    }
    duk_pop_2(ctx);
    return names;
}

// What a bare Duktape heap has before anything of ours is added.
std::set<std::string> builtInGlobalNames() {
    duk_context* bare = duk_create_heap_default();
    std::set<std::string> names = globalNames(bare);
    // The names are already copied into std::string here; Duktape's own strings go away with the
    // heap.
    duk_destroy_heap(bare);
    return names;
}

// Every documentation row of the family tables, by script name.
std::map<std::string, const NativeFunction*> documentedNatives() {
    std::map<std::string, const NativeFunction*> rows;
    for (const NativeFamily& family : getNativeFamilies()) {
        NativeFamilyTables tables = family.tables();
        for (size_t i = 0; i < tables.functionCount; i++) {
            // The pointer refers to the array behind the tables, so that array has to outlive this
            // loop. A name listed twice keeps its later row and counts once in the map's size.
            rows[tables.functions[i].name] = &tables.functions[i];
        }
    }
    return rows;
}

// Reads in binary mode, so line endings reach the comparison unchanged. A file that cannot be
// opened gives an empty string, not an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class ScriptReferenceNativesTest : public ::testing::Test {
protected:
    ScriptReferenceNativesTest() {
        Settings::logger.logLevel = 4;
        // The engine is a single instance shared by the tests in this process, so an earlier one
        // may already have initialised it.
        if (!engine.isReady()) {
            engine.init();
        }
    }

    test::SettingsGuard settings;
    test::ProjectFolder project;
    ScriptEngineDuktape& engine = ScriptEngineDuktape::getInstance();
};

}  // namespace

// Walks the engine's own heap, so a native registered any other way than through a documented
// table row is caught too.
TEST_F(ScriptReferenceNativesTest, EveryGlobalFunctionTheEngineRegistersIsDocumented) {
    duk_context* ctx = engine.getContext();
    ASSERT_NE(ctx, nullptr);
    std::set<std::string> builtIn = builtInGlobalNames();
    std::map<std::string, const NativeFunction*> rows = documentedNatives();
    int natives = 0;
    duk_push_global_object(ctx);
    for (const std::string& name : globalNames(ctx)) {
        duk_get_prop_string(ctx, -1, name.c_str());
        // Duktape's own built-ins, such as parseInt, are C functions too, so they are subtracted
        // by name. Constants and functions written in script fail the first check.
        bool native = duk_is_c_function(ctx, -1) != 0 && builtIn.count(name) == 0;
        duk_pop(ctx);
        if (!native) {
            continue;
        }
        natives++;
        auto row = rows.find(name);
        ASSERT_NE(row, rows.end()) << name << " is registered without a row in a family table";
        // Arguments may be an empty string, as for a function that takes none, but not null. The
        // return value and summary must have text.
        EXPECT_NE(row->second->arguments, nullptr) << name << ": arguments not documented";
        EXPECT_TRUE(isSet(row->second->returns)) << name << ": what it returns is not documented";
        EXPECT_TRUE(isSet(row->second->summary)) << name << ": what it does is not documented";
    }
    duk_pop(ctx);
    // Each native counted above has a row, so equal counts prove the reverse as well: 3 rows
    // against 2 natives would mean one row is stale.
    EXPECT_EQ(static_cast<size_t>(natives), rows.size()) << "a table row names no registered global";
}

TEST_F(ScriptReferenceNativesTest, EveryFunctionOfTheImGuiModuleIsNamedInItsEntry) {
    std::string members;
    for (const NativeFamily& family : getNativeFamilies()) {
        NativeFamilyTables tables = family.tables();
        for (size_t i = 0; i < tables.groupCount; i++) {
            ASSERT_TRUE(isSet(tables.groups[i].summary)) << tables.groups[i].name;
            // The added comma ends the last member of each group, so the search below can require
            // one after the name. That way ImGui.Begin is not taken as documented just because
            // ImGui.BeginChild is.
            members += std::string(tables.groups[i].members) + ", ";
        }
    }
    std::vector<std::string> functions = getImGuiFunctionNames();
    // With an empty list the loop below would pass without checking anything.
    ASSERT_FALSE(functions.empty());
    for (const std::string& name : functions) {
        EXPECT_NE(members.find("ImGui." + name + ","), std::string::npos) << "ImGui." << name << " is not documented";
    }
}

TEST(ScriptReferenceTest, EveryConstantBelongsToADocumentedGroup) {
    for (const NativeFamily& family : getNativeFamilies()) {
        NativeFamilyTables tables = family.tables();
        EXPECT_TRUE(isSet(tables.title));
        for (size_t i = 0; i < tables.constantCount; i++) {
            EXPECT_TRUE(isSet(tables.constants[i].group)) << tables.constants[i].name;
        }
    }
}

// The framework is walked in a heap of its own: every method on a constructor's prototype, and
// every function on a framework object or constructor itself, against the framework's table.
TEST(ScriptReferenceTest, FrameworkTableListsEveryMethodAndNothingElse) {
    std::string error;
    std::vector<ScriptReference::FrameworkEntry> entries = ScriptReference::frameworkEntries(error);
    ASSERT_EQ(error, "");
    std::set<std::string> documented;
    for (const ScriptReference::FrameworkEntry& entry : entries) {
        // Builds the same spelling as the walk below, such as Image.prototype.load for a method
        // and Image.load for a static one, because the two sets are compared as text.
        std::string name = entry.object + (entry.isStatic ? "." : ".prototype.") + entry.method;
        EXPECT_TRUE(documented.insert(name).second) << name << " is listed twice";
        // Internal entries need no description, but they stay in the set and must still exist in
        // the framework.
        if (!entry.internal) {
            EXPECT_TRUE(isSet(entry.summary.c_str())) << name << ": what it does is not documented";
            EXPECT_TRUE(isSet(entry.returns.c_str())) << name << ": what it returns is not documented";
        }
    }

    test::FrameworkHeap heap;
    std::set<std::string> builtIn = builtInGlobalNames();
    std::string candidates;
    for (const std::string& name : globalNames(heap.context())) {
        // The framework's objects are capitalised; ImGui is the engine's module (documented with
        // the natives) and stands in here as a test double.
        if (builtIn.count(name) == 0 && name != "ImGui" && name[0] >= 'A' && name[0] <= 'Z') {
            // Builds the inside of a JavaScript array literal, for example "Image", "Player",
            // which is pasted into the script below.
            candidates += (candidates.empty() ? "\"" : ", \"") + name + "\"";
        }
    }
    // Looks at own properties, enumerable or not, so what a constructor inherits from
    // Function.prototype, such as call, is not reported. The constructor key is skipped because a
    // function's default prototype has it. The result is one name per line.
    std::string walk = heap.eval("(function () {\n"
                                 "  var g = new Function('return this')(), found = [];\n"
                                 "  function functionsOf(holder, prefix) {\n"
                                 "    Object.getOwnPropertyNames(holder).forEach(function (key) {\n"
                                 "      if (key !== 'constructor' && typeof holder[key] === 'function') { found.push(prefix + key); }\n"
                                 "    });\n"
                                 "  }\n"
                                 "  [" + candidates + "].forEach(function (name) {\n"
                                 "    var value = g[name];\n"
                                 "    if (value === null || (typeof value !== 'object' && typeof value !== 'function')) { return; }\n"
                                 "    functionsOf(value, name + '.');\n"
                                 "    if (typeof value === 'function' && value.prototype) { functionsOf(value.prototype, name + '.prototype.'); }\n"
                                 "  });\n"
                                 "  return found.join('\\n');\n"
                                 "})()");
    std::set<std::string> present;
    std::istringstream lines(walk);
    for (std::string line; std::getline(lines, line);) {
        present.insert(line);
    }
    ASSERT_GT(present.count("Image.prototype.load"), 0u) << "the walk found no framework";
    for (const std::string& name : present) {
        EXPECT_GT(documented.count(name), 0u) << name << " is missing from src/main/io/embedded/FrameworkReference.json";
    }
    for (const std::string& name : documented) {
        EXPECT_GT(present.count(name), 0u) << name << " in FrameworkReference.json names nothing the framework has";
    }
}

TEST(ScriptReferenceTest, ReferenceHasEveryNativeAndEveryPublicMethodButNoInternalOne) {
    std::string reference = ScriptReference::generate();
    for (const auto& [name, row] : documentedNatives()) {
        // The backtick and the bracket pin both ends of the name, so a longer name containing it
        // does not count.
        EXPECT_NE(reference.find("`" + name + "("), std::string::npos) << name;
    }
    std::string error;
    for (const ScriptReference::FrameworkEntry& entry : ScriptReference::frameworkEntries(error)) {
        std::string shown = "`" + entry.object + (entry.isStatic ? "." : ".prototype.") + entry.method + "(";
        // Checks both directions at once: a public method must appear and an internal one must
        // not.
        EXPECT_EQ(reference.find(shown) != std::string::npos, !entry.internal) << shown;
    }
}

TEST(ScriptReferenceTest, CommittedCopyIsWhatTheGeneratorWrites) {
    std::string committed = readFile(std::string(ENGINE_SOURCE_DIR) + "/docs/script-reference.md");
    // Comparing inside EXPECT_TRUE makes a mismatch print the instruction below instead of both
    // whole texts.
    EXPECT_TRUE(committed == ScriptReference::generate())
        << "docs/script-reference.md is out of date: run scripts/update-script-reference.sh (it writes the output of "
           "`engine --script-reference` there) and commit the result";
}

TEST(EngineExecutableTest, ScriptReferenceGoesToTheTerminalAndWritesNoLog) {
    test::TempDir dir;
    test::ProcessResult result = test::runEngine({"--script-reference"}, dir.path());
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // The match is exact, so a single log line mixed into the captured output would fail it.
    EXPECT_EQ(result.output, ScriptReference::generate());
    EXPECT_FALSE(std::filesystem::exists(dir.file("stdout.log")));
}

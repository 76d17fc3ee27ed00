/*
 * In tool mode a shader's text goes to an external GLSL validator before the driver compiles it,
 * and these tests check that step through the log, the return value and the files left behind. The
 * fixture writes a shader into a test project, loads it through the memory manager and hands back
 * the captured output. Whether the validator works is remembered between loads, so the fixture
 * resets that before and after each test. TMPDIR points into the project, which lets a test see
 * whether temporary files were removed. The commands come from Settings::gui, so a test can put a
 * harmless shell command in the validator's place and watch what is run.
 */
#include "Settings.h"
#include "graphics/ShaderOpenGl.h"
#include "io/MemoryManager.h"
#include "support/ShaderTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

const char* const VALID_SHADER = "#version 330 core\nout vec4 fragColor;\nvoid main() { fragColor = vec4(1.0); }\n";
// An undeclared name: the validator and every driver reject it.
const char* const INVALID_SHADER =
    "#version 330 core\nout vec4 fragColor;\nvoid main() { fragColor = vec4(1.0) + undeclaredThing; }\n";

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
size_t count(const std::string& text, const std::string& word) {
    size_t found = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        found++;
    }
    return found;
}

// Sets an environment variable for the test's lifetime.
class ScopedEnvironment {
public:
    // Only the pointer to the name is kept, so the name must outlive this object; the tests pass
    // string literals. The old value is copied before setenv(), because the pointer from getenv()
    // may no longer be good after the variable changes.
    ScopedEnvironment(const char* name_, const std::string& value) : name(name_) {
        const char* previousValue = getenv(name);
        // A variable that was not set and one that was set to an empty text must be restored
        // differently, so this is kept apart from the value.
        hadValue = previousValue != nullptr;
        if (hadValue) {
            previous = previousValue;
        }
        setenv(name, value.c_str(), 1);
    }
    // Objects of this class can be nested. One made inside a test ends with the test's body and
    // puts back the fixture's folder, before TearDown() puts back the outer value.
    ~ScopedEnvironment() {
        if (hadValue) {
            setenv(name, previous.c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

private:
    const char* name;
    std::string previous;
    bool hadValue = false;
};

class ShaderValidatorTest : public test::ShaderTest {
protected:
    // The base class goes first, and the temporary folder is created before TMPDIR names it,
    // because a missing folder makes the validator step give up with a warning.
    void SetUp() override {
        test::ShaderTest::SetUp();
        // An earlier test may have found the validator missing; without the reset that result
        // would decide this test as well.
        ShaderOpenGl::resetValidatorCheck();
        Settings::gui.tool = true;
        temporaryDirectory = project.root() + "/tmp";
        std::filesystem::create_directories(temporaryDirectory);
        temporary = std::make_unique<ScopedEnvironment>("TMPDIR", temporaryDirectory);
    }
    // Undone in the reverse order of SetUp(), so that TMPDIR no longer names the project's folder
    // when the base class cleans up.
    void TearDown() override {
        temporary.reset();
        ShaderOpenGl::resetValidatorCheck();
        test::ShaderTest::TearDown();
    }

    // Loads a project shader of that text; returns load()'s result and the log.
    bool load(const std::string& name, const std::string& content, std::string& log) {
        writeData(name, content);
        Shader* shader = MemoryManager<Shader>::getInstance().getResource(name, false);
        EXPECT_NE(shader, nullptr) << name;
        // ASSERT cannot be used in a function that returns a value, so a missing shader is
        // reported above and the function returns by hand, with `log` left as it was.
        if (shader == nullptr) {
            return false;
        }
        // The capture starts after the lookup, so the log holds only what load() itself prints.
        // Every start needs the matching GetCapturedStdout() before the next one.
        testing::internal::CaptureStdout();
        bool loaded = shader->load();
        log = testing::internal::GetCapturedStdout();
        return loaded;
    }
    std::vector<std::string> temporaryFiles() const { return test::listFiles(temporaryDirectory, ""); }

    std::string temporaryDirectory;
    // A pointer, since the folder's path is known only once SetUp() has run and the variable must
    // be restored at a set point in TearDown().
    std::unique_ptr<ScopedEnvironment> temporary;
};

TEST_F(ShaderValidatorTest, InvalidShaderIsRejectedWithTheValidatorsOutput) {
    std::string log;
    EXPECT_FALSE(load("bad.fs", INVALID_SHADER, log));
    // The first line names the author's file and line (the terminal shows only that line).
    EXPECT_NE(log.find("WARNING:\nShader not valid GLSL. shader:'data/bad.fs', returnCode:2, first error: data/bad.fs:3: "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(". Validation results:\n"), std::string::npos) << log;
    EXPECT_NE(log.find("ERROR: "), std::string::npos) << log;
    EXPECT_NE(log.find("undeclaredThing"), std::string::npos) << log;
    // Rejected before compiling: the driver never saw it.
    EXPECT_EQ(log.find("Failed to successfully compile shader"), std::string::npos) << log;
    // The temporary copy must be removed after a rejection as well as after a success.
    EXPECT_TRUE(temporaryFiles().empty());

    // A rejected shader must not affect the next one, which has to load without any warning.
    EXPECT_TRUE(load("good.fs", VALID_SHADER, log)) << log;
    EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
    EXPECT_TRUE(temporaryFiles().empty());
}

// Both commands name a program that does not exist. The first load warns and turns validation off,
// and the second must be silent.
TEST_F(ShaderValidatorTest, MissingValidatorWarnsOnceAndValidationTurnsOff) {
    Settings::gui.glslValidatorHealthCommand = "engine-test-no-such-validator -v";
    Settings::gui.glslValidatorCommand = "engine-test-no-such-validator -S <type> <file>";
    std::string first;
    std::string second;
    EXPECT_TRUE(load("one.fs", VALID_SHADER, first));
    EXPECT_TRUE(load("two.fs", VALID_SHADER, second));
    // The two logs are searched as one text, so it does not matter which load warned, only that it
    // happened once.
    EXPECT_EQ(count(first + second, "Could not find GLSL validator. command:'engine-test-no-such-validator -v'"), 1u)
        << first << second;
    EXPECT_EQ(count(first + second, "WARNING"), 1u) << first << second;
    // Loading itself switches this setting off, which is why the shader below goes straight to the
    // driver.
    EXPECT_FALSE(Settings::gui.glslValidator);
    // Without a validator, the driver is the judge.
    std::string log;
    EXPECT_FALSE(load("bad.fs", INVALID_SHADER, log));
    EXPECT_NE(log.find("Failed to successfully compile shader"), std::string::npos) << log;
}

TEST_F(ShaderValidatorTest, HealthCheckRunsOncePerProcess) {
    // The health command counts its runs in a file.
    Settings::gui.glslValidatorHealthCommand = "sh -c 'echo run >> \"$0\"' " + project.root() + "/health.count";
    std::string log;
    EXPECT_TRUE(load("one.fs", VALID_SHADER, log)) << log;
    EXPECT_TRUE(load("two.fs", VALID_SHADER, log)) << log;
    EXPECT_EQ(test::readFile(project.root() + "/health.count"), "run\n");
}

TEST_F(ShaderValidatorTest, NamesWithBlanksQuotesAndSemicolonsValidateAndRunNothingElse) {
    // Both the temporary folder and the shader's own name carry shell syntax.
    std::string hostile = "tmp dir; touch pwned 'q' \"d\" $(touch pwned2) `touch pwned3`";
    std::string hostileTemporary = project.root() + "/" + hostile;
    // The folder must really exist under this odd name, or the validator step would be skipped and
    // nothing would be tested.
    std::filesystem::create_directories(hostileTemporary);
    ScopedEnvironment temporaryFolder("TMPDIR", hostileTemporary);
    // A quoted placeholder in the template is one argument all the same.
    Settings::gui.glslValidatorCommand = "glslangValidator -d -S '<type>' \"<file>\"";

    std::string log;
    // A valid shader that loads without a warning shows that the odd path reached the validator as
    // one whole argument.
    EXPECT_TRUE(load("my shader; touch pwned 'x'.fs", VALID_SHADER, log)) << log;
    EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
    EXPECT_FALSE(load("their shader; touch pwned.fs", INVALID_SHADER, log));
    EXPECT_NE(log.find("Shader not valid GLSL. shader:'data/their shader; touch pwned.fs', returnCode:2"), std::string::npos)
        << log;
    EXPECT_NE(log.find("undeclaredThing"), std::string::npos) << log;

    // A planted file would appear in the working directory of whatever shell ran the command, so
    // each likely folder is searched, the test's own current one included.
    for (const std::string& folder : {project.root(), project.root() + "/data", hostileTemporary, std::string(".")}) {
        for (const char* planted : {"pwned", "pwned2", "pwned3"}) {
            EXPECT_FALSE(test::fileExists(folder + "/" + planted)) << folder << "/" << planted;
        }
    }
    EXPECT_TRUE(test::listFiles(hostileTemporary, "").empty());
}

// A validator command and what loading a valid shader with it must give: the result of load() and
// a text that the log must contain.
struct CommandCase {
    const char* name;
    const char* command;
    bool valid;
    const char* log;
};

// WithParamInterface adds GetParam() to the existing fixture, so these cases share its set-up with
// the plain TEST_F tests.
class ValidatorCommandTest : public ShaderValidatorTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(ValidatorCommandTest, CommandsWithoutPlaceholdersRunAsWritten) {
    Settings::gui.glslValidatorCommand = GetParam().command;
    // One expected text, "Compiled shader", is not a warning, so the log level has to let it
    // through.
    Settings::logger.logLevel = 2;
    std::string log;
    EXPECT_EQ(load("plain.fs", VALID_SHADER, log), GetParam().valid) << log;
    EXPECT_NE(log.find(GetParam().log), std::string::npos) << log;
    // Holds for every command in the table, the one that cannot start included.
    EXPECT_TRUE(temporaryFiles().empty());
}

// The exit code decides: `true` returns 0 and the shader is compiled, `false` returns 1 and it is
// rejected. In the echo case <type> is replaced by "frag", which the expected output shows. The
// function at the end makes the case's name part of the test's name, so names must be unique and
// without blanks.
INSTANTIATE_TEST_SUITE_P(
    Commands, ValidatorCommandTest,
    ::testing::Values(CommandCase{"AlwaysValid", "true", true, "Compiled shader"},
                      CommandCase{"AlwaysInvalid", "false", false, "Shader not valid GLSL. shader:'data/plain.fs', returnCode:1"},
                      // The temporary file's extension names the stage, so no "-S" is needed.
                      CommandCase{"StageFromTheExtension", "glslangValidator <file>", true, "Compiled shader"},
                      CommandCase{"OutputIsCaptured", "sh -c 'echo checked <type>; exit 3'", false,
                                  "returnCode:3, first error: data/plain.fs: checked frag. Validation results:\nchecked frag\n"},
                      // A validator that cannot run is skipped with a warning: the shader is compiled.
                      CommandCase{"CannotStart", "engine-test-no-such-validator <file>", true,
                                  "Could not run validator. command:'engine-test-no-such-validator "}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// A temporary folder that is not there (TMPDIR naming a missing folder) cannot fail the
// shaders, the built-in ones included: one warning, then they compile unvalidated.
TEST_F(ShaderValidatorTest, WithoutAWritableTemporaryFolderShadersCompileUnvalidated) {
    // This folder is never created, so opening a file in it fails.
    ScopedEnvironment missing("TMPDIR", project.root() + "/no-such-folder");
    std::string first;
    std::string second;
    EXPECT_TRUE(load("first.fs", VALID_SHADER, first)) << first;
    EXPECT_TRUE(load("second.fs", VALID_SHADER, second)) << second;
    EXPECT_NE(first.find("WARNING:\nCould not open temporary file for writing. temporaryFile:'" + project.root() +
                         "/no-such-folder/engine_glsl_"),
              std::string::npos)
        << first;
    EXPECT_NE(first.find("shaders are compiled without GLSL validation from now on"), std::string::npos) << first;
    // The first failure turns validation off, so the second shader must not bring the same warning
    // again.
    EXPECT_TRUE(test::logHeaders(second, "WARNING").empty()) << second;
}

TEST_F(ShaderValidatorTest, OutsideToolModeTheValidatorNeverRuns) {
    Settings::gui.tool = false;
    // Either command would create a file if it ran, so a missing file proves that it did not.
    Settings::gui.glslValidatorHealthCommand = "touch " + project.root() + "/health.ran";
    Settings::gui.glslValidatorCommand = "touch " + project.root() + "/validator.ran";
    std::string log;
    EXPECT_TRUE(load("quiet.fs", VALID_SHADER, log)) << log;
    EXPECT_FALSE(test::fileExists(project.root() + "/health.ran"));
    EXPECT_FALSE(test::fileExists(project.root() + "/validator.ran"));

    // Switched off in the settings: skipped with a trace line.
    Settings::gui.tool = true;
    Settings::gui.glslValidator = false;
    Settings::logger.logLevel = 0;
    EXPECT_TRUE(load("quiet.fs", VALID_SHADER, log)) << log;
    EXPECT_NE(log.find("Omitted GLSL validation, validation disabled in settings. file:'data/quiet.fs'"), std::string::npos) << log;
    EXPECT_FALSE(test::fileExists(project.root() + "/health.ran"));
}

}  // namespace

// The code examples of the manuals run as they stand: every ```javascript block of the README
// and of the framework's manual is played as a Demo.js, with the files it names made up, and
// must draw something without an error or a warning. A document example that breaks fails here.

#include "Logger.h"
#include "Settings.h"
#include "support/PlayerRun.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Example {
    std::string document;
    int line;
    std::string code;
};

std::vector<Example> javascriptExamples(const std::string& document) {
    std::vector<Example> examples;
    std::string text = test::readFile(std::string(ENGINE_SOURCE_DIR) + "/" + document);
    std::istringstream in(text);
    std::string line;
    int number = 0;
    bool inside = false;
    Example current;
    while (std::getline(in, line)) {
        number++;
        if (!inside && line == "```javascript") {
            inside = true;
            current = {document, number + 1, ""};
        } else if (inside && line == "```") {
            inside = false;
            examples.push_back(current);
        } else if (inside) {
            current.code += line + "\n";
        }
    }
    return examples;
}

// Every quoted file name of the example, made up: pictures from the bundled demo, fonts from
// DejaVu, shaders as a small Shadertoy shader.
void writeNamedFiles(const test::PlayerRun& run, const std::string& code) {
    const std::string exampleData = std::string(ENGINE_SOURCE_DIR) + "/examples/demo/data/";
    std::regex fileName(R"re(["']([\w./-]+\.(png|ttf|fs))["'])re");
    for (std::sregex_iterator it(code.begin(), code.end(), fileName), end; it != end; ++it) {
        std::string name = (*it)[1];
        std::string type = (*it)[2];
        if (name.rfind("_embedded/", 0) == 0) {
            continue;
        }
        if (type == "png") {
            run.write(name, test::readFile(exampleData + "images/floor.png"));
        } else if (type == "ttf") {
            run.write(name, test::readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        } else {
            run.write(name, "void mainImage(out vec4 c, in vec2 p) { c = vec4(p / iResolution.xy, 0.5, 1.0); }\n");
        }
    }
}

TEST(ManualExamplesTest, EveryJavascriptExampleDrawsWithoutErrors) {
    std::vector<Example> examples;
    for (const char* document : {"README.md", "src/main/io/embedded/README.md"}) {
        std::vector<Example> found = javascriptExamples(document);
        examples.insert(examples.end(), found.begin(), found.end());
    }
    ASSERT_FALSE(examples.empty()) << "the manual lost its examples";

    for (const Example& example : examples) {
        SCOPED_TRACE(example.document + ":" + std::to_string(example.line));
        test::PlayerRun run;
        writeNamedFiles(run, example.code);
        run.write("Demo.js", example.code);
        run.write("script.json", R"({"song": "", "length": 10})");
        Settings::logger.logLevel = LOG_LEVEL_WARNING;
        size_t litFrames = 0;
        std::string log = test::captureOutput([&]() {
            ASSERT_TRUE(run.start(192, 108));
            for (double seconds : {1.0, 5.0, 9.0}) {
                run.renderAt(seconds);
                test::RgbaImage canvas = run.canvas();
                size_t lit = 0;
                for (size_t p = 0; p + 3 < canvas.pixels.size(); p += 4) {
                    lit += canvas.pixels[p] > 16 || canvas.pixels[p + 1] > 16 || canvas.pixels[p + 2] > 16 ? 1 : 0;
                }
                litFrames += lit > canvas.pixels.size() / 4 / 100 ? 1 : 0;
            }
        });
        EXPECT_EQ(litFrames, 3u) << "the example draws black\n" << example.code;
        EXPECT_TRUE(test::logHeaders(log, "ERROR").empty()) << log;
        EXPECT_TRUE(test::logHeaders(log, "WARNING").empty()) << log;
    }
}

}  // namespace

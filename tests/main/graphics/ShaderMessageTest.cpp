// The first error of a GLSL compiler's or validator's output, with the line it names.

#include "graphics/ShaderMessage.h"

#include <gtest/gtest.h>

namespace {

// An expected line of 0 stands for output that gives no usable line number, while text still holds
// what could be read. The source field defaults to 0, so just the rows whose message names source
// string 1 spell it out.
struct MessageCase {
    const char* name;
    const char* output;
    int line;
    const char* text;
    int source = 0;
};

TEST(ShaderMessageTest, FirstErrorOfEachKnownFormAndAnyOther) {
    const MessageCase cases[] = {
        {"glslangValidator", "/tmp/engine_glsl_x.frag\nERROR: 0:3: 'undeclaredThing' : undeclared identifier \nERROR: 0:3: '' : compilation terminated \n",
         3, "'undeclaredThing' : undeclared identifier"},
        {"Mesa", "0:12(5): error: syntax error, unexpected IDENTIFIER\n0:14(1): error: second\n", 12,
         "syntax error, unexpected IDENTIFIER"},
        {"Mesa after a warning", "0:2(1): warning: unused\n0:7(9): error: `x' undeclared\n", 7, "`x' undeclared"},
        {"NVIDIA", "0(21) : error C1008: undefined variable \"foo\"\n", 21, "C1008: undefined variable \"foo\""},
        {"unknown form", "\nsomething went wrong\nmore\n", 0, "something went wrong"},
        {"nothing", "", 0, ""},
        {"line beyond any file", "0:99999999999(1): error: huge\n", 0, "huge"},
        // A Shadertoy common file is source string 1 in front of the shader's own text.
        {"Mesa, common file", "1:4(2): error: `y' undeclared\n", 4, "`y' undeclared", 1},
        {"glslangValidator, common file", "ERROR: 1:6: 'z' : undeclared identifier\n", 6, "'z' : undeclared identifier", 1},
    };
    for (const MessageCase& message : cases) {
        ShaderMessage first = ShaderMessage::firstError(message.output);
        EXPECT_EQ(first.line, message.line) << message.name;
        EXPECT_EQ(first.text, message.text) << message.name;
        EXPECT_EQ(first.source, message.source) << message.name;
    }
}

}  // namespace

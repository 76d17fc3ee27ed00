// Every registered native (and every function of the ImGui module) called with no arguments,
// with nulls, with wrong types, with extreme numbers, with a forged {ptr: 12345} object and with
// forged and stale pointer values: each call returns or throws a script error, never crashes.
// Run in the sanitizer configuration, this is the check that no binding reads or writes outside
// its memory.

#include "EnginePlayer.h"
#include "Logger.h"
#include "graphics/Camera.h"
#include "Settings.h"
#include "graphics/Fbo.h"
#include "graphics/Image.h"
#include "graphics/Shader.h"
#include "graphics/ShaderProgram.h"
#include "graphics/ShaderProgramOpenGl.h"
#include "io/MemoryManager.h"
#include "script/NativeFamilies.h"
#include "script/Script.h"
#include "support/GlTestSupport.h"
#include "support/ProjectFolder.h"
#include "support/ScriptTestSupport.h"
#include "support/TestSupport.h"
#include "ui/Input.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <memory>

namespace {

// testPointer(n): a pointer value with an arbitrary number in it, as no binding hands out.
duk_ret_t duk_testPointer(duk_context* ctx) {
    duk_push_pointer(ctx, reinterpret_cast<void*>(static_cast<uintptr_t>(duk_get_number(ctx, 0))));
    return 1;
}

const char* const ARGUMENT_LISTS[] = {
    "[]",
    "[null]",
    "[null, null, null, null, null, null, null, null]",
    "[undefined, undefined, undefined]",
    "['text', 'text', 'text', 'text', 'text', 'text', 'text', 'text']",
    "[{ptr: 12345}, {ptr: 12345}, {ptr: 12345}, {ptr: 12345}, {ptr: 12345}]",
    "[forged, forged, forged, forged, forged, forged, forged, forged]",
    "[wide, 12345, wide, wide, wide]",
    "[stale, 0, stale, 1, 1, 1, 1, 1]",
    "[-1, -1, -1, -1, -1, -1, -1, -1]",
    "[4294967295, 4294967295, 4294967295, 4294967295, 4294967295]",
    "[1e308, -1e308, NaN, Infinity, -Infinity, 1e308, 1e308, 1e308]",
    "[[], {}, function () {}, true, false, [1, 2], {v: 1, size: 5}, {x: 1, y: 2}]",
    "['', {v: 'abc', size: 4294967295}, '\\u0000\\u0000', 7]",
    "[true, true, true, true]",
};

class NativesFuzzTest : public ::testing::Test {
protected:
    NativesFuzzTest() {
        Settings::logger.logLevel = 5;
        // loggerFatal must not end the test process.
        Settings::logger.exitLevel = 6;
        setLoggerMessageBoxFunction([](int, const std::string&, const std::string&) {});
        savedCamera = *EnginePlayer::getInstance().getActiveCamera();
    }
    ~NativesFuzzTest() override {
        script.engine().garbageCollect();
        MemoryManager<Script>::getInstance().clear();
        Input::getInstance().setUserExit(false);
        setLoggerMessageBoxFunction(nullptr);
        *EnginePlayer::getInstance().getActiveCamera() = savedCamera;
    }

    // Calls every native with every argument list; returns how many calls were made.
    int callEverything() {
        script.engine().registerFunction("testPointer", duk_testPointer, 1);
        EXPECT_TRUE(script.runs("var forged = testPointer(12345); var wide = testPointer(0x7fffffff00000001);"
                                "var stale = imageLoadImage('fuzz.png').ptr; var staleMesh = meshNew().ptr;"
                                "meshDelete(staleMesh); stale = stale || staleMesh;"));
        script.engine().garbageCollect();
        std::vector<std::string> names;
        for (const std::string& name : script.engine().getRegisteredNames()) {
            if (name != "testPointer") {
                names.push_back(name);
            }
        }
        for (const std::string& name : getImGuiFunctionNames()) {
            names.push_back("ImGui." + name);
        }
        EXPECT_GT(names.size(), 160u);
        int calls = 0;
        for (const std::string& name : names) {
            for (const char* arguments : ARGUMENT_LISTS) {
                std::string code = "try { " + name + ".apply(null, " + arguments + "); } catch (e) { }";
                testing::internal::CaptureStdout();
                bool ran = script.runs(code);
                testing::internal::GetCapturedStdout();
                EXPECT_TRUE(ran) << code;
                calls++;
            }
        }
        return calls;
    }

    test::SettingsGuard settings;
    test::ProjectFolder project;
    test::ScriptRunner script;
    Camera savedCamera;
};

TEST_F(NativesFuzzTest, EveryNativeSurvivesBadArgumentsWithoutContext) {
    EXPECT_GT(callEverything(), 0);
}

TEST_F(NativesFuzzTest, EveryNativeSurvivesBadArgumentsOnAGraphicsContextInsideAnImGuiFrame) {
    project.write("data/fuzz.png", test::readFile(std::string(ENGINE_SOURCE_DIR) + "/src/main/io/embedded/defaultWhite.png"));
    test::GlWindow glWindow(64, 64);
    ASSERT_TRUE(glWindow.isOpen());
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(64.0f, 64.0f);
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    ImGui::NewFrame();
    EXPECT_GT(callEverything(), 0);
    if (GImGui->WithinFrameScope) {
        ImGui::ErrorCheckEndFrameRecover(nullptr);
        ImGui::EndFrame();
    }
    ImGui::DestroyContext(context);
    // Everything holding OpenGL objects goes while the context is still there.
    script.engine().garbageCollect();
    while (!ShaderProgramOpenGl::getBindStack().empty()) {
        ShaderProgramOpenGl::getBindStack().back()->unbind();
    }
    MemoryManager<ShaderProgram>::getInstance().clear();
    MemoryManager<Shader>::getInstance().clear();
    MemoryManager<Fbo>::getInstance().clear();
    MemoryManager<Image>::getInstance().clear();
}

}  // namespace

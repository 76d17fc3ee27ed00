// The script natives' argument checks from any bytes, on a real OpenGL context inside an ImGui
// frame. The input is a list of calls: a byte picks a native (or a function of the ImGui
// module), the next how many arguments it gets, then each argument's kind and value: numbers at
// the edges of every integer and float type, text, null, undefined, booleans, arrays, objects
// with forged {ptr: ...} members and raw pointer values. Each call returns or throws a script
// error; none may crash or trip a sanitizer.
//
// Left out: natives that reach outside the process (sockets dial out), write the user's files
// (the settings saves) or run code (evalFile), which test other things than argument checks.

#include "FuzzQuiet.h"
#include "FuzzTarget.h"

#include "Settings.h"
#include "io/File.h"
#include "script/NativeFamilies.h"
#include "script/ScriptEngineDuktape.h"
#include "ui/Input.h"
#include "ui/WindowSdl.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

bool leftOut(const std::string& name) {
    return name.rfind("socket", 0) == 0 || name == "settingsSaveSettings" || name == "settingsDemoSaveDemoSettings" ||
           name == "evalFile";
}

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data(data), size(size) {}
    bool empty() const { return position >= size; }
    uint8_t byte() { return position < size ? data[position++] : 0; }
    uint64_t word() {
        uint64_t value = 0;
        for (int i = 0; i < 8; i++) {
            value = (value << 8) | byte();
        }
        return value;
    }
    std::string text() {
        // The length byte is read first: what is left is counted after it.
        const size_t wanted = byte();
        size_t length = std::min(wanted, size - std::min(position, size));
        std::string value(reinterpret_cast<const char*>(data + position), length);
        position += length;
        return value;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t position = 0;
};

const double EDGE_NUMBERS[] = {0.0,
                               -0.0,
                               -1.0,
                               0.5,
                               255.0,
                               65536.0,
                               2147483647.0,
                               2147483648.0,
                               -2147483649.0,
                               4294967295.0,
                               4294967296.0,
                               9007199254740993.0,
                               1e20,
                               -1e20,
                               1e308,
                               -1e308,
                               std::numeric_limits<double>::denorm_min(),
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()};

void pushArgument(duk_context* ctx, Reader& input, int depth) {
    switch (input.byte() % 11) {
    case 0: duk_push_null(ctx); break;
    case 1: duk_push_undefined(ctx); break;
    case 2: duk_push_boolean(ctx, input.byte() & 1); break;
    case 3: duk_push_int(ctx, static_cast<int8_t>(input.byte())); break;
    case 4: {
        uint64_t bits = input.word();
        double value;
        memcpy(&value, &bits, sizeof(value));
        duk_push_number(ctx, value);
        break;
    }
    case 5: duk_push_number(ctx, EDGE_NUMBERS[input.byte() % (sizeof(EDGE_NUMBERS) / sizeof(EDGE_NUMBERS[0]))]); break;
    case 6: {
        std::string text = input.text();
        duk_push_lstring(ctx, text.data(), text.size());
        break;
    }
    case 7: duk_push_pointer(ctx, reinterpret_cast<void*>(static_cast<uintptr_t>(input.word()))); break;
    case 8: {
        duk_idx_t object = duk_push_object(ctx);
        duk_push_pointer(ctx, reinterpret_cast<void*>(static_cast<uintptr_t>(input.word())));
        duk_put_prop_string(ctx, object, "ptr");
        break;
    }
    case 9: {
        // The shape of arrays passed as {v: ..., size: n}, the size a lie or not.
        duk_idx_t object = duk_push_object(ctx);
        if (depth < 2) {
            pushArgument(ctx, input, depth + 1);
        } else {
            duk_push_null(ctx);
        }
        duk_put_prop_string(ctx, object, "v");
        duk_push_number(ctx, EDGE_NUMBERS[input.byte() % (sizeof(EDGE_NUMBERS) / sizeof(EDGE_NUMBERS[0]))]);
        duk_put_prop_string(ctx, object, "size");
        break;
    }
    default: {
        duk_idx_t array = duk_push_array(ctx);
        unsigned count = depth < 2 ? input.byte() % 5 : 0;
        for (unsigned i = 0; i < count; i++) {
            pushArgument(ctx, input, depth + 1);
            duk_put_prop_index(ctx, array, i);
        }
        break;
    }
    }
}

class Harness {
public:
    Harness() {
        if (getenv("DISPLAY") == nullptr) {
            setenv("SDL_VIDEODRIVER", "offscreen", 0);
        }
        silenceLogger();
        // A FATAL entry must not end the process as if it had crashed.
        Settings::logger.exitLevel = LOG_LEVEL_FATAL + 1;
        project = std::filesystem::temp_directory_path() / ("engine-fuzz-natives-" + std::to_string(getpid()));
        std::filesystem::create_directories(project);
        File::setProjectPath(project.string() + "/");
        window.init();
        window.setDimensions(64, 64);
        window.setFullscreen(false);
        window.open();
        ScriptEngineDuktape& engine = ScriptEngineDuktape::getInstance();
        engine.init();
        for (const std::string& name : engine.getRegisteredNames()) {
            if (!leftOut(name)) {
                natives.push_back(name);
            }
        }
        for (const std::string& name : getImGuiFunctionNames()) {
            natives.push_back("ImGui." + name);
        }
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(64.0f, 64.0f);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        saved = {Settings::demo, Settings::gui, Settings::window, Settings::audio, Settings::logger, Settings::limits};
    }
    ~Harness() {
        std::error_code error;
        std::filesystem::remove_all(project, error);
    }

    void run(const uint8_t* data, size_t size) {
        duk_context* ctx = ScriptEngineDuktape::getInstance().getContext();
        ImGui::NewFrame();
        Reader input(data, size);
        for (int calls = 0; calls < 64 && !input.empty(); calls++) {
            const std::string& name = natives[input.byte() % natives.size()];
            duk_idx_t top = duk_get_top(ctx);
            if (name.rfind("ImGui.", 0) == 0) {
                duk_get_global_string(ctx, "ImGui");
                duk_get_prop_string(ctx, -1, name.c_str() + 6);
                duk_remove(ctx, -2);
            } else {
                duk_get_global_string(ctx, name.c_str());
            }
            duk_idx_t count = input.byte() % 9;
            for (duk_idx_t i = 0; i < count; i++) {
                pushArgument(ctx, input, 0);
            }
            duk_pcall(ctx, count);
            duk_set_top(ctx, top);
            // A settings string may have turned the log on or the exit level down.
            silenceLogger();
            Settings::logger.exitLevel = LOG_LEVEL_FATAL + 1;
        }
        if (GImGui->WithinFrameScope) {
            ImGui::ErrorCheckEndFrameRecover(nullptr);
            ImGui::EndFrame();
        }
        Input::getInstance().setUserExit(false);
        Settings::demo = saved.demo;
        Settings::gui = saved.gui;
        Settings::window = saved.window;
        Settings::audio = saved.audio;
        Settings::logger = saved.logger;
        Settings::limits = saved.limits;
    }

private:
    struct Saved {
        DemoSettings demo;
        GuiSettings gui;
        WindowSettings window;
        AudioSettings audio;
        LoggerSettings logger;
        LimitsSettings limits;
    };

    std::filesystem::path project;
    WindowSdl window;
    std::vector<std::string> natives;
    Saved saved;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness harness;
    harness.run(data, size);
    return 0;
}

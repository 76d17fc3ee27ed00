#pragma once
// The two settings files and the records that hold them in memory.
//   settings.json: the user's and the tool's settings (gui, window, logger, audio, showMenu).
//   script.json:   the demo's own definition (DemoSettings).
// The live values are static members of Settings, read directly by every subsystem.

#include "Logger.h"
#include "base/Color.h"
#include "base/TextureTypes.h"
#include "base/DisplayMode.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct GuiSettings {
    std::string projectPath = "";
    std::string logFile = "stdout.log";
    bool tool = false;
    bool profiler = false;
    bool profilerListener = true;
    bool editor = false;
    int fileModifyGracePeriod = 50;
    int fileRefreshThreadSleep = 150;
    std::string gnuRocketHost = "localhost";
    uint16_t gnuRocketPort = 1338;
    double startPosition = 0.0;
    std::string glslValidatorHealthCommand = "glslangValidator -v";
    std::string glslValidatorCommand = "glslangValidator -d -S <type> <file>";
    bool glslValidator = true;
    // How long a frame, a script call or a shader load may take before the watchdog says what
    // it was doing (a script is then ended). Below 0: 10 s in tool mode, playingWatchdogSeconds
    // otherwise; 0: off.
    double watchdogSeconds = -1.0;
    // The same while playing (not in tool mode) when watchdogSeconds is below 0: long, as a
    // slow compo machine loading a large demo must not be cut short, but a script that never
    // returns still does not leave a frozen screen at a party; 0: off.
    double playingWatchdogSeconds = 60.0;
    // The tool's loop range, kept in the user's settings between runs (never the demo's).
    double loopIn = 0.0;
    double loopOut = 0.0;
    bool loop = false;
    // A packed release at a party: nothing but the demo on screen (no window title, log
    // messages or cursor). Tool mode wins over it.
    bool party = false;

    bool partyMode() const { return party && !tool; }

    // The watchdog's limit in seconds once the mode is known; 0 is off.
    double effectiveWatchdogSeconds() const { return watchdogSeconds < 0.0 ? (tool ? 10.0 : playingWatchdogSeconds) : watchdogSeconds; }
    // The name of the setting effectiveWatchdogSeconds() comes from, for messages.
    const char* effectiveWatchdogSetting() const {
        return watchdogSeconds < 0.0 && !tool ? "gui.playingWatchdogSeconds" : "gui.watchdogSeconds";
    }
};

struct WindowSettings {
    WindowSettings();

    unsigned height = 1080;
    unsigned width = 1920;
    bool fullscreen = true;
    bool verticalSync = true;
    // Computed by fitCanvasToWindow(), never stored.
    unsigned canvasX = 0;
    unsigned canvasY = 0;
    unsigned canvasHeight = 0;
    unsigned canvasWidth = 0;

    void setWindowDimensions(unsigned width, unsigned height);
    // The largest rectangle of the demo's aspect ratio that fits the window, centred.
    void fitCanvasToWindow();
};

struct AudioSettings {
    bool mute = false;
    bool timeSource = false;
};

// How much of the machine one file of a demo may take: a small file can declare a picture of
// gigabytes or a song of days. Checked before anything that large is allocated. They protect
// the user, so a demo's own settings file can lower them but not raise them.
struct LimitsSettings {
    // The largest file read, in megabytes.
    unsigned maxFileMegabytes = 256;
    // The largest script.json, in megabytes. Its "custom" part reaches the scripts as live
    // objects: each megabyte costs about a tenth of a second to load and some ten megabytes of
    // memory, so a demo's bulk data belongs in files of its own.
    unsigned maxDemoSettingsMegabytes = 16;
    // The largest picture decoded (an image, or a video frame), in pixels.
    uint64_t maxImagePixels = uint64_t{8192} * 8192;
    // The most decoded sound a song may have, in megabytes (about 3 hours of 48 kHz stereo at 2047).
    unsigned maxSongMegabytes = 2047;

    // A shader's text is measured before the OpenGL driver sees it (graphics/ShaderSourceLimits.h):
    // a driver's compiler recurses once per level of an expression (Mesa's overflows the stack at
    // about 15,000), expands macros without bound and allocates per array element.
    // The largest shader file, in kilobytes.
    unsigned maxShaderKilobytes = 1024;
    // The most tokens (names, numbers, operators) a shader may have once its macros are expanded.
    uint64_t maxShaderTokens = 250000;
    // How deep expressions and statements may nest, each operator of a chain counting a level.
    unsigned maxShaderExpressionDepth = 1000;
    // The elements of all the arrays a shader declares together (a struct counts its members).
    uint64_t maxShaderArrayElements = 65536;
    // The values a shader lists in array constructors and initializer lists, together: a driver
    // compiles a constant table in time that grows with the square of its length.
    uint64_t maxShaderArrayValues = 4096;

    // The most triangles a model may have, all its meshes together (a face of n corners counts
    // as n - 2, a point or a line as one).
    unsigned maxModelTriangles = 1000000;
    // The most corners one face of a model may have: cutting a face into triangles takes time
    // that grows faster than the square of its corners (30,000 took 19 s).
    unsigned maxModelFaceVertices = 4096;
    // The memory in megabytes (the address space the import may add: what it reserves counts,
    // not only what it touches) and the time in seconds that importing one model may take. The
    // import runs in a helper process: past them the model is refused and the demo goes on.
    unsigned maxModelMegabytes = 2048;
    unsigned maxModelSeconds = 30;

    // Each limit the lower of the two.
    LimitsSettings atMost(const LimitsSettings& other) const;
    bool operator==(const LimitsSettings& other) const;
    bool operator!=(const LimitsSettings& other) const { return !(*this == other); }
};

struct FftSettings {
    bool enable = false;
    double divisor = 25.0;
    double clipMin = 0.0;
    double clipMax = 1.0;
};

struct ModelSettings {
    bool joinIdenticalVertices = true;
    bool triangulate = true;
    bool generateNormals = true;
    bool validate = true;
    bool removeRedundant = true;
    bool fixInvalidData = true;
    bool optimizeMeshes = false;
    bool optimizeGraph = false;
};

struct GraphicsSettings {
    GraphicsSettings();

    std::string shaderProgramDefault = "Default";
    std::string shaderProgramDefaultShadow = "DefaultPlain";
    ModelSettings model;
    std::vector<DisplayMode> displayModes;
    Color clearColor{0.0, 0.0, 0.0, 0.0};
    TextureDataType defaultTextureDataType = TextureDataType::UNSIGNED_BYTE;
    TextureTargetType defaultTextureTargetType = TextureTargetType::TEXTURE_2D;
    TextureType defaultTextureType = TextureType::DIFFUSE;
    TextureFilter defaultTextureFilter = TextureFilter::MIPMAP;
    TextureWrap defaultTextureWrap = TextureWrap::CLAMP_TO_EDGE;
    TextureFormat defaultTextureFormat = TextureFormat::RGBA;
    TextureFilter defaultFboTextureFilter = TextureFilter::MIPMAP;
    TextureWrap defaultFboTextureWrap = TextureWrap::CLAMP_TO_EDGE;
    float canvasHeight = 1080.0f;
    float canvasWidth = 1920.0f;
    float aspectRatio = 1920.0f / 1080.0f;
    unsigned maxTextureUnits = 4;
    unsigned maxActiveLightCount = 4;
    unsigned openGlVersionMajor = 3;
    unsigned openGlVersionMinor = 3;

    void setCanvasDimensions(float width, float height);
    // canvasWidth / canvasHeight; a canvas without area keeps the previous ratio.
    void calculateAspectRatio();
};

struct DemoSettings {
    FftSettings fft;
    GraphicsSettings graphics;
    double length = -1.0;
    std::string song = "music.ogg";
    bool songLoop = false;
    double targetFps = 500.0;
    double beatsPerMinute = 100.0;
    double rowsPerBeat = 8.0;
    std::string title = "AV experience";
    std::string rocketXmlFile = "sync.rocket";
    nlohmann::json custom = nlohmann::json::object();

    static bool loadDemoSettings(std::string path);
    // The same, with what was wrong when it fails (for the tool's error overlay).
    static bool loadDemoSettings(std::string path, std::string& failure);
    static bool loadDemoSettingsFromString(std::string json);
    static bool saveDemoSettings(std::string path);
    // The demo's settings as a JSON document, for the scripts.
    static nlohmann::json document();
    static std::string serialize();

    // Told about every demo settings document read: the player hands the tempo, frame rate,
    // sync rows and clear colour to the services that use them.
    using LoadListener = std::function<void(const DemoSettings&)>;
    static void setLoadListener(LoadListener listener);
};

class Settings {
public:
    static DemoSettings demo;
    static GuiSettings gui;
    static WindowSettings window;
    static AudioSettings audio;
    // The logger owns its settings (it sits below these); this names them with the others.
    static LoggerSettings& logger;
    static LimitsSettings limits;
    static bool showMenu;
    static std::string settingsFile;

    // Who wrote a settings file. A demo folder is downloaded, untrusted input: its own
    // settings.json may not name programs to run or a log file outside the working folder.
    enum class Source { USER, DEMO };

    static bool loadSettings(std::string path, Source source = Source::USER);
    static bool loadSettingsFromString(std::string json);
    static bool saveSettings(std::string path);
    // Saves like saveSettings, leaving the "gui" keys named in `keepStored` as the file has them
    // (absent ones stay absent): what a script may not decide for the user.
    static bool saveSettings(std::string path, const std::vector<std::string>& keepStored);
    // Writes gui.loopIn, gui.loopOut and gui.loop into the file at `path`, leaving the rest of
    // it as it is; a file that is there but not JSON is left alone (false).
    static bool saveLoopRange(const std::string& path);
    // The settings but the demo's as a JSON document, for the scripts.
    static nlohmann::json document();
    static std::string serialize();

    // Back to the built-in defaults (tests).
    static void resetToDefaults();
};

void to_json(nlohmann::json& json, const GuiSettings& settings);
void from_json(const nlohmann::json& json, GuiSettings& settings);
void to_json(nlohmann::json& json, const WindowSettings& settings);
void from_json(const nlohmann::json& json, WindowSettings& settings);
void to_json(nlohmann::json& json, const LoggerSettings& settings);
void from_json(const nlohmann::json& json, LoggerSettings& settings);
void to_json(nlohmann::json& json, const AudioSettings& settings);
void from_json(const nlohmann::json& json, AudioSettings& settings);
void to_json(nlohmann::json& json, const LimitsSettings& settings);
void from_json(const nlohmann::json& json, LimitsSettings& settings);
void to_json(nlohmann::json& json, const FftSettings& settings);
void from_json(const nlohmann::json& json, FftSettings& settings);
void to_json(nlohmann::json& json, const ModelSettings& settings);
void from_json(const nlohmann::json& json, ModelSettings& settings);
void to_json(nlohmann::json& json, const GraphicsSettings& settings);
void from_json(const nlohmann::json& json, GraphicsSettings& settings);
void to_json(nlohmann::json& json, const DemoSettings& settings);
void from_json(const nlohmann::json& json, DemoSettings& settings);

/*
 * Holds the player's settings as global records and moves them between memory, JSON text and
 * files. Reading builds each record from its defaults before it replaces the one in force; saving
 * lays the current records over the stored file and writes the result atomically. The engine's
 * settings go through Settings, the demo's own through DemoSettings, and a settings file that
 * comes with a demo is checked afterwards against the values that held before it. The window's
 * canvas depends on the demo's aspect ratio, so the demo record has to be in place before the
 * window is fitted.
 */
#include "Settings.h"

#include "Logger.h"
#include "base/JsonFields.h"
#include "base/NearestName.h"
// The settings sit below io: the one reach up is script.json, which is looked up like every
// project file (File resolves it against the project path that these settings hold), and the
// shared whole-file read and atomic write, which include nothing of the engine.
#include "io/File.h"
#include "io/FileContents.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <tuple>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

// Definition order is construction order: the window fit reads the demo's aspect ratio.
DemoSettings Settings::demo;
GuiSettings Settings::gui;
WindowSettings Settings::window;
AudioSettings Settings::audio;
// A reference to loggerSettings: assigning to Settings::logger overwrites that object's contents
// and does not rebind the reference, so code that uses loggerSettings directly sees the change.
LoggerSettings& Settings::logger = loggerSettings;
LimitsSettings Settings::limits;
bool Settings::showMenu = true;
// The target of load and save calls with an empty path; a successful load from Source::USER
// changes it, a demo's load does not.
std::string Settings::settingsFile = "settings.json";

namespace {

DemoSettings::LoadListener demoLoadListener;

void requireObject(const nlohmann::json& json, const char* what) {
    if (!json.is_object()) {
        throw std::invalid_argument(std::string(what) + " must be a JSON object");
    }
}

// A texture enumeration is written as its integer; an object carrying the integer under the
// enumeration's own member name is read the same way. Anything else keeps the default.
template <typename Enum>
void readTextureEnum(const nlohmann::json& object, const char* key, const char* memberName, int count, Enum& field) {
    auto member = object.find(key);
    if (member == object.end()) {
        return;
    }
    // Points at the member itself or, for the object form, at the integer inside it, so both forms
    // share the range check below. With the member name "textureWrap", both 2 and {"textureWrap":
    // 2} give 2.
    const nlohmann::json* value = &*member;
    if (value->is_object() && memberName != nullptr) {
        auto inner = value->find(memberName);
        if (inner == value->end()) {
            return;
        }
        value = &*inner;
    }
    if (value->is_number_integer()) {
        int64_t number = value->get<int64_t>();
        // `count` itself is already out: with a count of 4 the integers 0 to 3 are accepted, and 4
        // or -1 goes on to the warning.
        if (number >= 0 && number < count) {
            field = static_cast<Enum>(number);
            return;
        }
    }
    // Read as another value, a typo would change the picture with no word said.
    LOG_WARNING("Setting graphics.%s%s%s is %s, expected a whole number from 0 to %d; keeping %d", key, memberName != nullptr && member->is_object() ? "." : "",
                memberName != nullptr && member->is_object() ? memberName : "", value->dump().substr(0, 64).c_str(), count - 1,
                static_cast<int>(field));
}

// A number outside what it can mean (a negative frame rate, a log level past FATAL) is one
// WARNING naming the key, and the default is kept. `aboveLeast`: the least value itself is out.
template <typename T>
void keepWithin(const char* key, T& value, double least, double most, bool aboveLeast, T fallback) {
    double number = static_cast<double>(value);
    // NaN and the infinities fail the finite test whatever the bounds. With least 0, most 1e6 and
    // aboveLeast set, 0 is refused and 0.5 passes; with aboveLeast unset, 0 would pass.
    bool inRange = std::isfinite(number) && (aboveLeast ? number > least : number >= least) && number <= most;
    if (inRange) {
        return;
    }
    std::ostringstream expected;
    expected << (aboveLeast ? "above " : "from ") << least << " to " << most;
    std::ostringstream given;
    given << number;
    std::ostringstream kept;
    kept << static_cast<double>(fallback);
    LOG_WARNING("Setting %s is %s, expected a value %s; keeping %s", key, given.str().c_str(), expected.str().c_str(),
                kept.str().c_str());
    // An out-of-range value is replaced by the fallback, not moved to the nearest bound: a port of
    // 70000 becomes the default port, not 65535.
    value = fallback;
}

std::string dump(const nlohmann::json& json) {
    // nlohmann's default object type keeps members in ascending key order.
    return json.dump(4) + "\n";
}

// What a save writes: the current settings laid over the file as it stands, so keys this
// version does not know (a newer version's, a note the user added) survive the save. Members
// named in `replacedWhole` are taken as they are now, not merged into the stored ones.
std::string mergedWithStoredFile(const std::string& path, const std::string& current,
                                 std::initializer_list<const char*> replacedWhole) {
    nlohmann::json now = parseJsonDocument(current);
    nlohmann::json merged;
    std::string text;
    if (readWholeFile(path, text)) {
        try {
            merged = parseJsonDocument(text);
        } catch (const std::exception&) {
            // A stored file that does not parse counts like an absent one: the null fails the
            // object test below, and the current settings alone are returned.
            merged = nullptr;
        }
    }
    if (!merged.is_object()) {
        return dump(now);
    }
    // A merge patch descends into objects, replaces arrays and plain values outright, and removes
    // a key whose new value is null. Stored {"a":1,"x":2} with current {"a":3} gives
    // {"a":3,"x":2}.
    merged.merge_patch(now);
    for (const char* key : replacedWhole) {
        if (now.contains(key)) {
            // Merging alone would bring back members that were deleted in memory: stored
            // {"a":1,"b":2} and current {"a":3} would give {"a":3,"b":2}. The assignment leaves
            // {"a":3}.
            merged[key] = now[key];
        }
    }
    return dump(merged);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Records

WindowSettings::WindowSettings() {
    // Reads Settings::demo, so a WindowSettings built at any later time takes the ratio of the
    // demo in force then.
    fitCanvasToWindow();
}

void WindowSettings::setWindowDimensions(unsigned width_, unsigned height_) {
    // A window of 100,000 pixels a side (asked for by a demo's script or settings) would take
    // minutes and gigabytes before the first frame: the size before is kept instead.
    constexpr unsigned MAX_WINDOW_SIDE = 16384;
    // One side beyond the bound refuses both, so the two stay a matching pair: 20000x600 changes
    // neither.
    if (width_ > MAX_WINDOW_SIDE || height_ > MAX_WINDOW_SIDE) {
        LOG_WARNING("Ignoring window size %ux%u: a side can be at most %u pixels; keeping %ux%u", width_, height_, MAX_WINDOW_SIDE,
                    width, height);
    } else {
        width = width_;
        height = height_;
    }
    fitCanvasToWindow();
}

void WindowSettings::fitCanvasToWindow() {
    float aspectRatio = Settings::demo.graphics.aspectRatio;
    // Written as a negated comparison so that NaN, for which `>` is false, is caught along with
    // zero and negative ratios.
    if (!(aspectRatio > 0.0f) || !std::isfinite(aspectRatio)) {
        // Without a usable ratio the canvas takes the whole window.
        canvasX = 0;
        canvasY = 0;
        canvasWidth = width;
        canvasHeight = height;
        return;
    }
    // The canvas is the largest rectangle of the demo's ratio that fits in the window. For
    // 1920x1080 and a ratio of 4/3 the fitted width is 1440.5, cut to 1440, and the fitted height
    // is 1440.5, held to 1080; the added 0.5 makes the cut round to the nearest pixel.
    double fittedWidth = 0.5 + static_cast<double>(static_cast<float>(height) * aspectRatio);
    double fittedHeight = 0.5 + static_cast<double>(static_cast<float>(width) / aspectRatio);
    // The comparison is made in double before the conversion, since converting a double beyond the
    // range of unsigned is undefined. It also keeps the canvas no larger than the window, so the
    // unsigned subtractions below cannot wrap.
    canvasWidth = fittedWidth >= static_cast<double>(width) ? width : static_cast<unsigned>(fittedWidth);
    canvasHeight = fittedHeight >= static_cast<double>(height) ? height : static_cast<unsigned>(fittedHeight);
    // Centres the canvas: in the 1920x1080 case canvasX is (1920 - 1440) / 2 = 240 and canvasY is
    // 0.
    canvasX = (width - canvasWidth) / 2;
    canvasY = (height - canvasHeight) / 2;
}

GraphicsSettings::GraphicsSettings() {
    displayModes = {{1920, 1080}, {1280, 720}, {1024, 768}, {800, 600}, {640, 480}};
    setCanvasDimensions(canvasWidth, canvasHeight);
}

// Updates the ratio with the size, but not the window's canvas rectangle: that follows at the next
// WindowSettings::fitCanvasToWindow call.
void GraphicsSettings::setCanvasDimensions(float width, float height) {
    canvasWidth = width;
    canvasHeight = height;
    calculateAspectRatio();
}

void GraphicsSettings::calculateAspectRatio() {
    // Division by a zero height gives infinity or NaN in floating point, which the test then
    // refuses; an unusable size leaves the earlier ratio in place. 1280 by 720 gives about 1.778.
    float ratio = canvasWidth / canvasHeight;
    if (canvasWidth > 0.0f && canvasHeight > 0.0f && std::isfinite(ratio)) {
        aspectRatio = ratio;
    }
}

// ---------------------------------------------------------------------------------------------
// JSON converters

void to_json(nlohmann::json& json, const GuiSettings& s) {
    // These names do double duty: they are what a save writes, and through the default document
    // they are the keys warnUnknownKeys accepts. A key that from_json reads but this list lacks
    // would be reported as unknown.
    json = nlohmann::json{{"projectPath", s.projectPath},
                          {"logFile", s.logFile},
                          {"tool", s.tool},
                          {"profiler", s.profiler},
                          {"profilerListener", s.profilerListener},
                          {"editor", s.editor},
                          {"fileModifyGracePeriod", s.fileModifyGracePeriod},
                          {"fileRefreshThreadSleep", s.fileRefreshThreadSleep},
                          {"gnuRocketHost", s.gnuRocketHost},
                          {"gnuRocketPort", s.gnuRocketPort},
                          {"startPosition", s.startPosition},
                          {"glslValidatorHealthCommand", s.glslValidatorHealthCommand},
                          {"glslValidatorCommand", s.glslValidatorCommand},
                          {"glslValidator", s.glslValidator},
                          {"watchdogSeconds", s.watchdogSeconds},
                          {"playingWatchdogSeconds", s.playingWatchdogSeconds},
                          {"loopIn", s.loopIn},
                          {"loopOut", s.loopOut},
                          {"loop", s.loop},
                          {"party", s.party}};
}

// Starts from a default record and assigns at the end, so a key missing from the section yields
// its default rather than the value in force, and an exception part-way leaves the target
// untouched. The other section readers follow the same pattern.
void from_json(const nlohmann::json& json, GuiSettings& settings) {
    requireObject(json, "\"gui\"");
    GuiSettings s;
    readJsonField(json, "projectPath", s.projectPath);
    readJsonField(json, "logFile", s.logFile);
    readJsonField(json, "tool", s.tool);
    readJsonField(json, "profiler", s.profiler);
    readJsonField(json, "profilerListener", s.profilerListener);
    readJsonField(json, "editor", s.editor);
    readJsonField(json, "fileModifyGracePeriod", s.fileModifyGracePeriod);
    readJsonField(json, "fileRefreshThreadSleep", s.fileRefreshThreadSleep);
    readJsonField(json, "gnuRocketHost", s.gnuRocketHost);
    readJsonField(json, "gnuRocketPort", s.gnuRocketPort);
    readJsonField(json, "startPosition", s.startPosition);
    readJsonField(json, "glslValidatorHealthCommand", s.glslValidatorHealthCommand);
    readJsonField(json, "glslValidatorCommand", s.glslValidatorCommand);
    readJsonField(json, "glslValidator", s.glslValidator);
    readJsonField(json, "watchdogSeconds", s.watchdogSeconds);
    readJsonField(json, "playingWatchdogSeconds", s.playingWatchdogSeconds);
    readJsonField(json, "loopIn", s.loopIn);
    readJsonField(json, "loopOut", s.loopOut);
    readJsonField(json, "loop", s.loop);
    readJsonField(json, "party", s.party);
    const GuiSettings defaults;
    // A grace period of 0 is accepted, a refresh sleep of 0 is not; the port may be any TCP port
    // number except 0.
    keepWithin("gui.fileModifyGracePeriod", s.fileModifyGracePeriod, 0, 60000, false, defaults.fileModifyGracePeriod);
    keepWithin("gui.fileRefreshThreadSleep", s.fileRefreshThreadSleep, 1, 60000, false, defaults.fileRefreshThreadSleep);
    keepWithin("gui.gnuRocketPort", s.gnuRocketPort, 1, 65535, false, defaults.gnuRocketPort);
    settings = s;
}

void to_json(nlohmann::json& json, const WindowSettings& s) {
    json = nlohmann::json{{"height", s.height}, {"width", s.width}, {"fullscreen", s.fullscreen}, {"verticalSync", s.verticalSync}};
}

void from_json(const nlohmann::json& json, WindowSettings& settings) {
    requireObject(json, "\"window\"");
    WindowSettings s;
    // Read into locals first, so that the side limit is applied before either number reaches the
    // record. A refused size leaves the defaults of the new record, not the size of the window in
    // force.
    unsigned height = s.height;
    unsigned width = s.width;
    readJsonField(json, "height", height);
    readJsonField(json, "width", width);
    readJsonField(json, "fullscreen", s.fullscreen);
    readJsonField(json, "verticalSync", s.verticalSync);
    s.setWindowDimensions(width, height);
    settings = s;
}

void to_json(nlohmann::json& json, const LoggerSettings& s) {
    json = nlohmann::json{{"logLevel", s.logLevel}, {"duplicateLogGracePeriod", s.duplicateLogGracePeriod}};
}

void from_json(const nlohmann::json& json, LoggerSettings& settings) {
    requireObject(json, "\"logger\"");
    LoggerSettings s;
    readJsonField(json, "logLevel", s.logLevel);
    readJsonField(json, "duplicateLogGracePeriod", s.duplicateLogGracePeriod);
    // Past FATAL nothing at all would be logged, not even why the program ends.
    keepWithin("logger.logLevel", s.logLevel, LOG_LEVEL_TRACE, LOG_LEVEL_FATAL, false, LoggerSettings().logLevel);
    settings = s;
}

void to_json(nlohmann::json& json, const AudioSettings& s) {
    json = nlohmann::json{{"mute", s.mute}, {"timeSource", s.timeSource}};
}

void from_json(const nlohmann::json& json, AudioSettings& settings) {
    requireObject(json, "\"audio\"");
    AudioSettings s;
    readJsonField(json, "mute", s.mute);
    readJsonField(json, "timeSource", s.timeSource);
    settings = s;
}

namespace {

// The limits one by one, for reading, writing, comparing and capping them alike.
template <typename Visit>
void forEachLimit(Visit visit) {
    // The arguments are the JSON key, a pointer to the member, and the least and greatest value
    // accepted. A limit missing from this list would be ignored by all four uses, so a new member
    // needs a line here. The ceiling of 1 << 20 megabytes is 2^40 bytes.
    visit("maxFileMegabytes", &LimitsSettings::maxFileMegabytes, 1.0, double(1 << 20));
    visit("maxDemoSettingsMegabytes", &LimitsSettings::maxDemoSettingsMegabytes, 1.0, double(1 << 20));
    visit("maxImagePixels", &LimitsSettings::maxImagePixels, 1.0, 65536.0 * 65536.0);
    // Song sizes are counted in 32-bit bytes.
    visit("maxSongMegabytes", &LimitsSettings::maxSongMegabytes, 1.0, 2047.0);
    visit("maxShaderKilobytes", &LimitsSettings::maxShaderKilobytes, 1.0, double(1 << 20));
    visit("maxShaderTokens", &LimitsSettings::maxShaderTokens, 1.0, 1e9);
    // Deeper than this the measure's own recursion (macro arguments) could outgrow the stack.
    visit("maxShaderExpressionDepth", &LimitsSettings::maxShaderExpressionDepth, 1.0, 10000.0);
    visit("maxShaderArrayElements", &LimitsSettings::maxShaderArrayElements, 1.0, 1e9);
    visit("maxShaderArrayValues", &LimitsSettings::maxShaderArrayValues, 1.0, 1e9);
    visit("maxModelTriangles", &LimitsSettings::maxModelTriangles, 1.0, double(1 << 30));
    // Assimp's own limit of a face.
    visit("maxModelFaceVertices", &LimitsSettings::maxModelFaceVertices, 3.0, 32767.0);
    // The least value is 16: a setting of 8 is answered with a warning and the default, not raised
    // to 16.
    visit("maxModelMegabytes", &LimitsSettings::maxModelMegabytes, 16.0, double(1 << 20));
    visit("maxModelSeconds", &LimitsSettings::maxModelSeconds, 1.0, 3600.0);
}

}  // namespace

LimitsSettings LimitsSettings::atMost(const LimitsSettings& other) const {
    LimitsSettings lower = *this;
    // Takes the lower value field by field, so the result can mix both records: 64 and 500 against
    // 100 and 200 gives 64 and 200.
    forEachLimit([&](const char*, auto field, double, double) { lower.*field = std::min(lower.*field, other.*field); });
    return lower;
}

bool LimitsSettings::operator==(const LimitsSettings& other) const {
    bool same = true;
    forEachLimit([&](const char*, auto field, double, double) { same = same && this->*field == other.*field; });
    return same;
}

void to_json(nlohmann::json& json, const LimitsSettings& s) {
    json = nlohmann::json::object();
    forEachLimit([&](const char* key, auto field, double, double) { json[key] = s.*field; });
}

void from_json(const nlohmann::json& json, LimitsSettings& settings) {
    requireObject(json, "\"limits\"");
    LimitsSettings s;
    const LimitsSettings defaults;
    forEachLimit([&](const char* key, auto field, double least, double most) {
        readJsonField(json, key, s.*field);
        // The temporary string lives until the call returns, so the c_str() pointer stays valid
        // for keepWithin. A limit out of range falls back by itself; the others keep what the
        // document gave.
        keepWithin(("limits." + std::string(key)).c_str(), s.*field, least, most, false, defaults.*field);
    });
    settings = s;
}

void to_json(nlohmann::json& json, const FftSettings& s) {
    json = nlohmann::json{{"enable", s.enable}, {"divisor", s.divisor}, {"clipMin", s.clipMin}, {"clipMax", s.clipMax}};
}

void from_json(const nlohmann::json& json, FftSettings& settings) {
    requireObject(json, "\"fft\"");
    FftSettings s;
    readJsonField(json, "enable", s.enable);
    readJsonField(json, "divisor", s.divisor);
    readJsonField(json, "clipMin", s.clipMin);
    readJsonField(json, "clipMax", s.clipMax);
    // The `true` refuses 0 itself, not just negative numbers, and the default is put back.
    keepWithin("fft.divisor", s.divisor, 0, 1e9, true, FftSettings().divisor);
    settings = s;
}

void to_json(nlohmann::json& json, const ModelSettings& s) {
    json = nlohmann::json{{"joinIdenticalVertices", s.joinIdenticalVertices},
                          {"triangulate", s.triangulate},
                          {"generateNormals", s.generateNormals},
                          {"validate", s.validate},
                          {"removeRedundant", s.removeRedundant},
                          {"fixInvalidData", s.fixInvalidData},
                          {"optimizeMeshes", s.optimizeMeshes},
                          {"optimizeGraph", s.optimizeGraph}};
}

void from_json(const nlohmann::json& json, ModelSettings& settings) {
    requireObject(json, "\"model\"");
    ModelSettings s;
    readJsonField(json, "joinIdenticalVertices", s.joinIdenticalVertices);
    readJsonField(json, "triangulate", s.triangulate);
    readJsonField(json, "generateNormals", s.generateNormals);
    readJsonField(json, "validate", s.validate);
    readJsonField(json, "removeRedundant", s.removeRedundant);
    readJsonField(json, "fixInvalidData", s.fixInvalidData);
    readJsonField(json, "optimizeMeshes", s.optimizeMeshes);
    readJsonField(json, "optimizeGraph", s.optimizeGraph);
    settings = s;
}

namespace {

constexpr unsigned MAX_TEXTURE_UNITS = 32;
constexpr unsigned MAX_LIGHTS = 32;

// Checks the upper end alone, so 0 is kept. With a bound of 32, a request for 33 gives the
// fallback rather than 32.
void keepAtMost(const char* key, unsigned& value, unsigned most, unsigned fallback) {
    if (value > most) {
        LOG_WARNING("Ignoring %s %u: it can be at most %u; keeping %u", key, value, most, fallback);
        value = fallback;
    }
}

}  // namespace

void to_json(nlohmann::json& json, const GraphicsSettings& s) {
    // Texture enumerations are written as plain integers, a form readTextureEnum accepts for each
    // of them. The aspect ratio is written as well, and since a stated ratio wins on reading, a
    // saved file keeps its ratio even if its canvas size is edited later.
    json = nlohmann::json{{"shaderProgramDefault", s.shaderProgramDefault},
                          {"shaderProgramDefaultShadow", s.shaderProgramDefaultShadow},
                          {"model", s.model},
                          {"displayModes", s.displayModes},
                          {"clearColor", s.clearColor},
                          {"defaultTextureDataType", static_cast<int>(s.defaultTextureDataType)},
                          {"defaultTextureTargetType", static_cast<int>(s.defaultTextureTargetType)},
                          {"defaultTextureType", static_cast<int>(s.defaultTextureType)},
                          {"defaultTextureFilter", static_cast<int>(s.defaultTextureFilter)},
                          {"defaultTextureWrap", static_cast<int>(s.defaultTextureWrap)},
                          {"defaultTextureFormat", static_cast<int>(s.defaultTextureFormat)},
                          {"defaultFboTextureFilter", static_cast<int>(s.defaultFboTextureFilter)},
                          {"defaultFboTextureWrap", static_cast<int>(s.defaultFboTextureWrap)},
                          {"canvasHeight", s.canvasHeight},
                          {"canvasWidth", s.canvasWidth},
                          {"aspectRatio", s.aspectRatio},
                          {"maxTextureUnits", s.maxTextureUnits},
                          {"maxActiveLightCount", s.maxActiveLightCount}};
}

void from_json(const nlohmann::json& json, GraphicsSettings& settings) {
    requireObject(json, "\"graphics\"");
    GraphicsSettings s;
    readJsonField(json, "shaderProgramDefault", s.shaderProgramDefault);
    readJsonField(json, "shaderProgramDefaultShadow", s.shaderProgramDefaultShadow);
    readJsonField(json, "model", s.model);
    readJsonField(json, "displayModes", s.displayModes);
    readJsonField(json, "clearColor", s.clearColor);
    // The number is one past the greatest integer accepted and has to follow the enumeration when
    // a value is added. A null member name means that just the plain integer is understood, not
    // the object form.
    readTextureEnum(json, "defaultTextureDataType", nullptr, 2, s.defaultTextureDataType);
    readTextureEnum(json, "defaultTextureTargetType", nullptr, 2, s.defaultTextureTargetType);
    readTextureEnum(json, "defaultTextureType", "textureType", 4, s.defaultTextureType);
    readTextureEnum(json, "defaultTextureFilter", "textureFilter", 3, s.defaultTextureFilter);
    readTextureEnum(json, "defaultTextureWrap", "textureWrap", 4, s.defaultTextureWrap);
    readTextureEnum(json, "defaultTextureFormat", "textureFormat", 4, s.defaultTextureFormat);
    readTextureEnum(json, "defaultFboTextureFilter", "textureFilter", 3, s.defaultFboTextureFilter);
    readTextureEnum(json, "defaultFboTextureWrap", "textureWrap", 4, s.defaultFboTextureWrap);
    readJsonField(json, "canvasHeight", s.canvasHeight);
    readJsonField(json, "canvasWidth", s.canvasWidth);
    readJsonField(json, "maxTextureUnits", s.maxTextureUnits);
    readJsonField(json, "maxActiveLightCount", s.maxActiveLightCount);
    // Both are walked unit by unit at start-up and per draw: a huge count would stall the player.
    keepAtMost("maxTextureUnits", s.maxTextureUnits, MAX_TEXTURE_UNITS, GraphicsSettings().maxTextureUnits);
    keepAtMost("maxActiveLightCount", s.maxActiveLightCount, MAX_LIGHTS, GraphicsSettings().maxActiveLightCount);
    // The canvas size gives the ratio unless the document states a usable one itself.
    s.calculateAspectRatio();
    auto aspectRatio = json.find("aspectRatio");
    if (aspectRatio != json.end()) {
        // Starts at 0, which the test below refuses, so the ratio from the canvas size stands
        // unless a usable number is read. A canvas of 1920x1080 with a stated ratio of 2.35 ends
        // at 2.35; with -1 it stays at about 1.778.
        float ratio = 0.0f;
        readJsonField(json, "aspectRatio", ratio);
        if (ratio > 0.0f && std::isfinite(ratio)) {
            s.aspectRatio = ratio;
        } else {
            LOG_WARNING("Ignoring aspectRatio %g: it must be positive", static_cast<double>(ratio));
        }
    }
    settings = s;
}

void to_json(nlohmann::json& json, const DemoSettings& s) {
    json = nlohmann::json{{"fft", s.fft},
                          {"graphics", s.graphics},
                          {"length", s.length},
                          {"song", s.song},
                          {"songLoop", s.songLoop},
                          {"targetFps", s.targetFps},
                          {"beatsPerMinute", s.beatsPerMinute},
                          {"rowsPerBeat", s.rowsPerBeat},
                          {"title", s.title},
                          {"rocketXmlFile", s.rocketXmlFile},
                          {"custom", s.custom}};
}

void from_json(const nlohmann::json& json, DemoSettings& settings) {
    requireObject(json, "The demo settings");
    DemoSettings s;
    readJsonField(json, "fft", s.fft);
    readJsonField(json, "graphics", s.graphics);
    readJsonField(json, "length", s.length);
    readJsonField(json, "song", s.song);
    readJsonField(json, "songLoop", s.songLoop);
    readJsonField(json, "targetFps", s.targetFps);
    readJsonField(json, "beatsPerMinute", s.beatsPerMinute);
    readJsonField(json, "rowsPerBeat", s.rowsPerBeat);
    readJsonField(json, "title", s.title);
    readJsonField(json, "rocketXmlFile", s.rocketXmlFile);
    readJsonField(json, "custom", s.custom);
    const DemoSettings defaults;
    // The three rates must be above 0 and at most 1e6. A targetFps of 0 or -30 is reported and
    // replaced by the default, while the other members of the document still count.
    keepWithin("targetFps", s.targetFps, 0, 1e6, true, defaults.targetFps);
    keepWithin("beatsPerMinute", s.beatsPerMinute, 0, 1e6, true, defaults.beatsPerMinute);
    keepWithin("rowsPerBeat", s.rowsPerBeat, 0, 1e6, true, defaults.rowsPerBeat);
    settings = std::move(s);
}

// ---------------------------------------------------------------------------------------------
// Keys nothing reads

namespace {

// Warns once for each key of `document` that `reference` (the defaults, written as a file would
// hold them) does not have, with the nearest known key. Such keys stay in the document (a save
// keeps them); they are only reported, as a misspelt key silently keeps its default. Objects
// are followed as deep as the reference has them; `custom` is the demo's own.
void warnUnknownKeys(const nlohmann::json& document, const nlohmann::json& reference, const std::string& file,
                     const std::string& prefix = "") {
    // There is nothing to compare unless both sides are objects. This also ends the descent for
    // arrays and for a texture enumeration written as an object, whose reference is a plain
    // integer.
    if (!document.is_object() || !reference.is_object()) {
        return;
    }
    std::vector<std::string> known;
    for (auto it = reference.begin(); it != reference.end(); ++it) {
        known.push_back(it.key());
    }
    for (auto it = document.begin(); it != document.end(); ++it) {
        auto expected = reference.find(it.key());
        if (expected == reference.end()) {
            LOG_WARNING("%s: unknown key '%s%s'; it is kept, but nothing reads it.%s", file.c_str(), prefix.c_str(), it.key().c_str(),
                        NearestName::suggestion(it.key(), known).c_str());
        } else if (it.key() != "custom") {
            // The prefix grows with the depth: `widht` inside `window` is reported as
            // "window.widht".
            warnUnknownKeys(it.value(), *expected, file, prefix + it.key() + ".");
        }
    }
}

nlohmann::json defaultSettingsDocument() {
    // Serves as the list of known keys: warnUnknownKeys looks at its keys and nesting, not at its
    // plain values. A section that applySettingsDocument reads has to appear here as well, or it
    // would be reported as unknown.
    return nlohmann::json{{"gui", GuiSettings()},     {"window", WindowSettings()}, {"logger", LoggerSettings()},
                          {"audio", AudioSettings()}, {"limits", LimitsSettings()}, {"showMenu", true}};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// settings.json

namespace {

void applySettingsDocument(const nlohmann::json& document) {
    requireObject(document, "The settings");
    // Each section replaces its record as a whole; a later failure keeps the earlier sections.
    if (document.contains("gui")) Settings::gui = document.at("gui").get<GuiSettings>();
    if (document.contains("window")) Settings::window = document.at("window").get<WindowSettings>();
    if (document.contains("logger")) Settings::logger = document.at("logger").get<LoggerSettings>();
    if (document.contains("audio")) Settings::audio = document.at("audio").get<AudioSettings>();
    if (document.contains("limits")) Settings::limits = document.at("limits").get<LimitsSettings>();
    // get<bool>() throws for anything but true or false, so "showMenu": 1 fails the load after the
    // sections above have been applied.
    if (document.contains("showMenu")) Settings::showMenu = document.at("showMenu").get<bool>();
}

}  // namespace

namespace {

// A relative path that stays below the folder it is relative to.
bool staysInside(const std::string& path) {
    if (path.empty() || path[0] == '/') {
        return false;
    }
    size_t start = 0;
    // Looks at one segment between slashes at a time. "logs/../x" is refused at its second
    // segment, while "a..b" passes because the whole segment has to equal "..". The `<=` admits an
    // empty last segment, as after a trailing slash, for which compare() still accepts the
    // position.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (path.compare(start, end - start, "..") == 0) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// Whether a log file a demo names would write over something the demo or the user reads: any
// file inside the demo's own folder (unless that is the working folder itself), or an existing
// file other than an earlier log. Opening the log truncates it, so the demo would be gone.
bool overwritesWhatIsRead(const std::string& logFile, const std::string& demoSettingsPath) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path working = fs::weakly_canonical(fs::current_path(error), error);
    // A bare "script.json" has an empty parent path, which stands for the working folder; "."
    // takes its place below.
    fs::path demoFolder = fs::path(demoSettingsPath).parent_path();
    fs::path project = fs::weakly_canonical(fs::absolute(demoFolder.empty() ? fs::path(".") : demoFolder, error), error);
    // weakly_canonical resolves links and dots in the part of the path that exists and accepts a
    // rest that does not, as the log may be a new file.
    fs::path log = fs::weakly_canonical(fs::absolute(logFile, error), error);
    if (error) {
        return true;
    }
    // Compares the paths component by component; when the project path is used up, the log lies
    // inside it. /demos/a holds /demos/a/run.log but not /demos/ab/run.log, which a comparison of
    // characters would confuse.
    auto mismatch = std::mismatch(project.begin(), project.end(), log.begin(), log.end());
    if (project != working && mismatch.first == project.end()) {
        return true;
    }
    // symlink_status looks at the link itself, so a link whose target is missing counts as an
    // existing file.
    return fs::exists(fs::symlink_status(logFile, error)) && fs::path(logFile).extension() != ".log";
}

// Puts back what a demo's own settings file may not change, with a WARNING for each.
void refuseFromDemo(const GuiSettings& before, const LimitsSettings& limitsBefore, const std::string& path) {
    // Limits protect the user's machine: a demo may ask for less, not for more.
    LimitsSettings& limits = Settings::limits;
    // Limits equal to their own cap mean that none was raised. Otherwise the cap replaces the
    // record: with 128 before, a requested 256 goes back to 128, while another limit lowered from
    // 100 to 64 stays at 64.
    if (limits != limits.atMost(limitsBefore)) {
        LOG_WARNING("Ignoring the raised limits in the demo's settings file '%s': limits are raised only in your own settings "
                    "(--settings-file)",
                    path.c_str());
        limits = limits.atMost(limitsBefore);
    }
    struct Command {
        const char* key;
        std::string GuiSettings::*field;
    };
    const Command commands[] = {
        {"glslValidatorCommand", &GuiSettings::glslValidatorCommand},
        {"glslValidatorHealthCommand", &GuiSettings::glslValidatorHealthCommand},
    };
    for (const Command& command : commands) {
        std::string& value = Settings::gui.*command.field;
        // Compares values, not the presence of a key, so a demo that repeats the user's command
        // passes without a warning.
        if (value != before.*command.field) {
            LOG_WARNING("Ignoring gui.%s '%s' from the demo's settings file '%s': programs to run are taken only from "
                        "your own settings (--settings-file) or the command line",
                        command.key, value.c_str(), path.c_str());
            value = before.*command.field;
        }
    }
    std::string& logFile = Settings::gui.logFile;
    // The text test comes first and settles absolute paths, names with a ".." segment and empty
    // names; the second branch then consults the file system for names that passed. An unchanged
    // name skips both.
    if (logFile != before.logFile && !staysInside(logFile)) {
        LOG_WARNING("Ignoring gui.logFile '%s' from the demo's settings file '%s': a demo's log stays in the working "
                    "folder (use a relative name without '..', or --log-file)",
                    logFile.c_str(), path.c_str());
        logFile = before.logFile;
    } else if (logFile != before.logFile && overwritesWhatIsRead(logFile, path)) {
        LOG_WARNING("Ignoring gui.logFile '%s' from the demo's settings file '%s': it would write over a file the demo or "
                    "you read (a demo's log goes outside its data folder, to a new file or an earlier '.log'); logging to '%s'",
                    logFile.c_str(), path.c_str(), before.logFile.c_str());
        logFile = before.logFile;
    }
}

}  // namespace

bool Settings::loadSettings(std::string path, Source source) {
    if (path.empty()) {
        path = settingsFile;
    }
    std::string content;
    std::string reason;
    if (!readWholeFile(path, content, reason)) {
        // An empty reason stands for a file that is not there, which is merely traced; a file that
        // cannot be read for another reason is an error. Both return false.
        if (reason.empty()) {
            LOG_TRACE("Settings file not found: '%s'", path.c_str());
        } else {
            LOG_ERROR("Could not read settings file '%s': %s", path.c_str(), reason.c_str());
        }
        return false;
    }
    LOG_INFO("Loading settings. file:'%s'", path.c_str());
    // Copied before anything is applied, as applySettingsDocument overwrites the globals that
    // refuseFromDemo compares with. The copies hold whatever is in force now, so the user's own
    // settings have to be loaded before a demo's file to count as the reference.
    GuiSettings before = gui;
    LimitsSettings limitsBefore = limits;
    bool applied = true;
    try {
        nlohmann::json document = parseJsonDocument(content);
        warnUnknownKeys(document, defaultSettingsDocument(), path);
        applySettingsDocument(document);
    } catch (const std::exception& e) {
        LOG_ERROR("Could not parse json! file:'%s', message:'%s'", path.c_str(), e.what());
        applied = false;
    }
    // Also after a failure: the sections read before it stay applied.
    if (source == Source::DEMO) {
        refuseFromDemo(before, limitsBefore, path);
    }
    if (!applied) {
        return false;
    }
    // Saves go to the user's file; a demo's own is not the user's to keep.
    if (source == Source::USER) {
        settingsFile = path;
    }
    return true;
}

bool Settings::loadSettingsFromString(std::string json) {
    LOG_DEBUG("Loading settings from string.");
    try {
        // Unlike a file load, this reports no unknown keys and leaves settingsFile as it is.
        // Sections applied before a failure stay applied, though the result is false.
        applySettingsDocument(parseJsonDocument(json));
    } catch (const std::exception& e) {
        LOG_ERROR("Could not parse json! data:'%s', message:'%s'", json.c_str(), e.what());
        return false;
    }
    return true;
}

namespace {

nlohmann::json settingsDocument() {
    // Has to name the same sections as applySettingsDocument, since a section absent here would be
    // neither saved nor shown to scripts.
    return nlohmann::json{{"gui", Settings::gui}, {"window", Settings::window}, {"logger", Settings::logger},
                          {"audio", Settings::audio}, {"limits", Settings::limits}, {"showMenu", Settings::showMenu}};
}

// A text that is not UTF-8 (a project folder named in another encoding on the command line)
// cannot go into JSON as it is. The scripts still get every setting, that text with
// replacement characters, said once; a save refuses instead, so no file gets the altered text.
std::string dumpForScripts(const nlohmann::json& document) {
    try {
        return dump(document);
    } catch (const nlohmann::json::type_error& e) {
        // Static, so the warning comes once per run of the program, whichever of the settings or
        // demo serializers gets here first.
        static bool told = false;
        if (!told) {
            told = true;
            LOG_WARNING("A setting holds text that is not UTF-8; scripts see it with replacement characters (%s)", e.what());
        }
        return document.dump(4, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    }
}

}  // namespace

nlohmann::json Settings::document() {
    return settingsDocument();
}

std::string Settings::serialize() {
    return dumpForScripts(settingsDocument());
}

bool Settings::saveSettings(std::string path) {
    return saveSettings(std::move(path), {});
}

bool Settings::saveSettings(std::string path, const std::vector<std::string>& keepStored) {
    if (path.empty()) {
        path = settingsFile;
    }
    LOG_INFO("Saving settings. file:'%s'", path.c_str());
    std::string error;
    std::string content;
    try {
        nlohmann::json current = settingsDocument();
        // Left out of what is laid over the file, they keep the file's values.
        for (const std::string& key : keepStored) {
            // Erasing a key that is not there does nothing. With "logFile" in keepStored the merge
            // finds no new value and the file's own one stays; if the file has none, none is
            // added.
            current["gui"].erase(key);
        }
        // dump() throws on text that is not UTF-8, which ends the save before the file is touched.
        content = mergedWithStoredFile(path, dump(current), {}) + "\n";
    } catch (const std::exception& e) {
        LOG_ERROR("Could not parse json! file:'%s', message:'%s'", path.c_str(), e.what());
        return false;
    }
    if (!writeFileAtomically(path, content, error)) {
        LOG_ERROR("Could not save settings! file:'%s', message:'%s'", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

bool Settings::saveLoopRange(const std::string& path) {
    // With no file to read, this empty object is what the loop values are added to, and the new
    // file holds nothing else.
    nlohmann::json stored = nlohmann::json::object();
    std::string text;
    if (readWholeFile(path, text)) {
        try {
            stored = parseJsonDocument(text);
        } catch (const std::exception& e) {
            LOG_WARNING("Not saving the loop range: the settings file is not JSON (%s). file:'%s'", e.what(), path.c_str());
            // Refuses here, where mergedWithStoredFile would go on with the current settings
            // alone: this function has just three values to write, and they would replace the
            // whole text.
            return false;
        }
        if (!stored.is_object()) {
            LOG_WARNING("Not saving the loop range: the settings file holds no object. file:'%s'", path.c_str());
            return false;
        }
    }
    // operator[] creates a null member when "gui" is absent, and the branch then turns it, or any
    // other value that is no object, into an empty object.
    if (!stored["gui"].is_object()) {
        stored["gui"] = nlohmann::json::object();
    }
    stored["gui"]["loopIn"] = gui.loopIn;
    stored["gui"]["loopOut"] = gui.loopOut;
    stored["gui"]["loop"] = gui.loop;
    std::string error;
    if (!writeFileAtomically(path, dump(stored) + "\n", error)) {
        LOG_ERROR("Could not save the loop range! file:'%s', message:'%s'", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

void Settings::resetToDefaults() {
    // Comes before the window, whose constructor fits its canvas to the aspect ratio of
    // Settings::demo. The load listener is neither called nor removed.
    demo = DemoSettings();
    gui = GuiSettings();
    window = WindowSettings();
    audio = AudioSettings();
    logger = LoggerSettings();
    limits = LimitsSettings();
    showMenu = true;
    settingsFile = "settings.json";
}

// ---------------------------------------------------------------------------------------------
// script.json

namespace {

bool applyDemoDocument(const std::string& text, const std::string& file, std::string& error) {
    // Filled apart from Settings::demo, which is replaced once parsing and conversion have
    // succeeded, so a faulty document leaves the earlier demo settings whole.
    DemoSettings loaded;
    try {
        nlohmann::json document = parseJsonDocument(text);
        warnUnknownKeys(document, nlohmann::json(DemoSettings()), file);
        // "custom" may be megabytes of a demo's own data: moved out and back, never copied.
        nlohmann::json custom;
        auto member = document.is_object() ? document.find("custom") : document.end();
        const bool hasCustom = member != document.end();
        if (hasCustom) {
            // The move leaves a null under "custom", so the conversion below handles a null
            // instead of the data, and the real value is put in afterwards.
            custom = std::move(*member);
        }
        loaded = document.get<DemoSettings>();
        if (hasCustom) {
            loaded.custom = std::move(custom);
        }
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    // The order matters: the fit reads the ratio from Settings::demo, and the listener runs last
    // so that it finds both the demo and the window up to date. It is called outside the try
    // block, so an exception from it goes on to the caller.
    Settings::demo = std::move(loaded);
    Settings::window.fitCanvasToWindow();
    if (demoLoadListener) {
        demoLoadListener(Settings::demo);
    }
    return true;
}

}  // namespace

void DemoSettings::setLoadListener(LoadListener listener) {
    // Replaces the listener set before, as there is one slot; an empty listener turns the call
    // off. A demo already loaded is not reported afterwards.
    demoLoadListener = std::move(listener);
}

bool DemoSettings::loadDemoSettings(std::string path) {
    std::string failure;
    return loadDemoSettings(std::move(path), failure);
}

bool DemoSettings::loadDemoSettings(std::string path, std::string& failure) {
    std::string resolved = File(path).getFilePath();
    // Refused at once, before a byte is parsed: a document of tens of megabytes takes minutes and
    // gigabytes on its way into the scripts.
    std::error_code sizeError;
    // A missing path, or something other than a regular file, counts as size 0 and is left to the
    // read below.
    const uint64_t size = std::filesystem::is_regular_file(resolved, sizeError) ? std::filesystem::file_size(resolved, sizeError) : 0;
    // Widened to 64 bits before the shift: 4096 megabytes is 2^32 bytes, which 32 bits cannot
    // hold. A limit of 16 gives 16,777,216, and a file of exactly that size is still read.
    const uint64_t most = static_cast<uint64_t>(Settings::limits.maxDemoSettingsMegabytes) << 20;
    // file_size returns the greatest possible number when it fails, so the error has to be ruled
    // out before the size is believed.
    if (!sizeError && size > most) {
        char text[256];
        snprintf(text, sizeof(text), "it is %.1f MB, and a demo's settings may be at most %u MB (limits.maxDemoSettingsMegabytes)",
                 static_cast<double>(size) / (1 << 20), Settings::limits.maxDemoSettingsMegabytes);
        LOG_ERROR("Not reading demo settings file '%s': %s. Keep bulk data out of script.json, in files of the demo's own.",
                  resolved.c_str(), text);
        failure = text;
        return false;
    }
    std::string content;
    std::string reason;
    if (!readWholeFile(resolved, content, reason)) {
        if (reason.empty()) {
            LOG_TRACE("Settings file not found: '%s'", resolved.c_str());
            failure = "not found";
        } else {
            LOG_ERROR("Could not read settings file '%s': %s", resolved.c_str(), reason.c_str());
            failure = reason;
        }
        return false;
    }
    LOG_DEBUG("Loading demo settings. file:'%s'", resolved.c_str());
    std::string error;
    if (!applyDemoDocument(content, resolved, error)) {
        LOG_ERROR("Could not parse json! file:'%s', message:'%s'", resolved.c_str(), error.c_str());
        failure = error + "; the settings before stay";
        return false;
    }
    return true;
}

bool DemoSettings::loadDemoSettingsFromString(std::string json) {
    LOG_DEBUG("Loading demo settings from string.");
    std::string error;
    // Takes the same route as a file from the parse on, so the window is refitted and the listener
    // called here too. The second argument takes the place of a file name in the warnings.
    if (!applyDemoDocument(json, "the demo settings", error)) {
        LOG_ERROR("Could not parse json! data:'%s', message:'%s'", json.c_str(), error.c_str());
        return false;
    }
    return true;
}

nlohmann::json DemoSettings::document() {
    // Built anew on each call, with a copy of `custom`; changing the result does not change the
    // demo.
    return nlohmann::json(Settings::demo);
}

std::string DemoSettings::serialize() {
    return dumpForScripts(nlohmann::json(Settings::demo));
}

bool DemoSettings::saveDemoSettings(std::string path) {
    File file(path);
    // An existing file is saved where the lookup finds it, so the save goes back to the place a
    // load reads from. An absolute path to a new file is used as given.
    if (file.exists()) {
        path = file.getFilePath();
    } else if (!path.empty() && path[0] != '/') {
        // A new file belongs to the project, not to whatever folder the player was started in.
        std::vector<std::string> places = File::placesLookedIn(path);
        if (!places.empty()) {
            path = places.front();
        }
    }
    LOG_INFO("Saving settings. file:'%s'", path.c_str());
    std::string content;
    try {
        // `custom` is taken whole, so members the demo has removed from it do not return from the
        // stored file; unknown keys elsewhere in the file survive.
        content = mergedWithStoredFile(path, dump(nlohmann::json(Settings::demo)), {"custom"}) + "\n";
    } catch (const std::exception& e) {
        LOG_ERROR("Could not parse json! file:'%s', message:'%s'", path.c_str(), e.what());
        return false;
    }
    std::string error;
    if (!writeFileAtomically(path, content, error)) {
        LOG_ERROR("Could not save settings! file:'%s', message:'%s'", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

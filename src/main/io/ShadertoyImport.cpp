/*
 * Turns the JSON export of a Shadertoy shader into the files of a demo: one .fs file a pass,
 * Demo.js and script.json. Everything is built in memory first. Reader checks the document,
 * collects the passes, then resolves their channels against that collection while it composes
 * Demo.js, so the passes must be complete before any channel is looked at. A Refusal thrown on the
 * way becomes the result's error and drops the files, while lesser losses pile up as warnings and
 * are repeated in the head comment of Demo.js. importFile touches the disk only after the
 * conversion and the folder check have succeeded.
 */
#include "io/ShadertoyImport.h"

#include "Settings.h"
#include "io/FileContents.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <stdexcept>
#include <system_error>

// Sections: the Shadertoy vocabulary (buffer ids, channel types); reading the export; writing
// the folder.

namespace {

using nlohmann::json;

// ---------------------------------------------------------------------------------------------
// The Shadertoy vocabulary

const char* const BUFFER_KEYS[] = {"bufferA", "bufferB", "bufferC", "bufferD"};

// A buffer's output and input id: the public format's short ids, the numbers newer exports
// use, or the pass name. -1 for none of them.
int bufferIndex(const json& id) {
    static const char* const SHORT_IDS[] = {"4dXGR8", "XsXGR8", "4sXGR8", "XdfGR8"};
    static const char* const NAMES[] = {"Buffer A", "Buffer B", "Buffer C", "Buffer D"};
    for (int index = 0; index < 4; index++) {
        // The type is tested before each get, because get<std::string>() on another type throws.
        // Index 2, for example, is matched by "Buffer C", by the number 259 (257 + 2) and by the
        // text "259".
        if ((id.is_string() && (id.get<std::string>() == SHORT_IDS[index] || id.get<std::string>() == NAMES[index] ||
                                id.get<std::string>() == std::to_string(257 + index))) ||
            (id.is_number_integer() && id.get<long long>() == 257 + index)) {
            return index;
        }
    }
    // Callers rely on -1 for an id of any other type as well, so a missing id can be passed in as
    // a null value.
    return -1;
}

// Printable ASCII of a text from the export, at most `limit` characters: for comments and the
// effect's name in Demo.js, never for a file name.
std::string printable(const json& value, size_t limit) {
    if (!value.is_string()) {
        return "";
    }
    std::string text;
    for (char c : value.get<std::string>()) {
        // The limit is tested before a character is added, so the "..." comes on top of it: with a
        // limit of 40, a long text ends up with 43 characters. Dropped characters do not count
        // towards the limit.
        if (text.size() >= limit) {
            text += "...";
            break;
        }
        // The bytes of a non-ASCII UTF-8 character fail this test whether char is signed or not,
        // so such a character vanishes whole and leaves no broken sequence behind.
        if (c >= 32 && c < 127) {
            text += c;
        } else if (c == '\n' || c == '\t') {
            text += ' ';
        }
    }
    // A comment must not end early.
    for (size_t at = text.find("*/"); at != std::string::npos; at = text.find("*/")) {
        // Done after the filtering, because dropping a character can bring a '*' and a '/'
        // together. The inserted space separates the pair, so each round removes one and the loop
        // ends. The text grows by one character for each pair.
        text.replace(at, 2, "* /");
    }
    return text;
}

// Short form of any JSON value for a message: strings are filtered and quoted, other types are
// dumped as JSON without that filter. Anything above 80 bytes is cut to 77 plus "...", which is 80
// again.
std::string describeValue(const json& value) {
    std::string text = value.is_string() ? "'" + printable(value, 60) + "'" : value.dump();
    return text.size() > 80 ? text.substr(0, 77) + "..." : text;
}

// A pass that is being imported. The key is also the stem of its file ("image" gives image.fs) and
// its property name in Demo.js. The source points into the parsed document, so a Pass is usable
// only while Reader::read() is running.
struct Pass {
    std::string key;    // "image", "bufferA", ..., "common"
    std::string title;  // as Shadertoy names it, for messages
    const json* source = nullptr;
};

// Ends the import from any depth of Reader; fromJson() catches it. The messages start with "it" or
// name the part at fault, because fromJson() puts "Shadertoy export '...' refused: " in front of
// them.
class Refusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------------------------------------
// Reading the export

class Reader {
public:
    // Keeps a reference to the result, which must outlive the reader. The source is only quoted in
    // the head comment of Demo.js; it is not opened here.
    Reader(ShadertoyImport& result_, std::string source_) : result(result_), source(std::move(source_)) {}

    // Checks the outer shape, then collects the passes and writes the demo. The parsed document is
    // local to this method and the collected passes point into it, so everything that needs them
    // has to happen before it returns.
    void read(const std::string& text) {
        if (text.size() > ShadertoyImport::MAX_JSON_BYTES) {
            throw Refusal("it is " + std::to_string(text.size() >> 20) + " MB; a Shadertoy export is far smaller (at most " +
                          std::to_string(ShadertoyImport::MAX_JSON_BYTES >> 20) + " MB here)");
        }
        json document;
        try {
            // Depth is counted as the parser goes: a hostile file of nested brackets is refused
            // before it is built.
            document = json::parse(text, [](int depth, json::parse_event_t, json&) {
                // The Refusal is not a json::parse_error, so it passes the handler below and
                // reaches fromJson() with its own message.
                if (depth > static_cast<int>(ShadertoyImport::MAX_DEPTH)) {
                    throw Refusal("it nests deeper than " + std::to_string(ShadertoyImport::MAX_DEPTH) +
                                  " levels; a Shadertoy export nests a few");
                }
                // True tells the parser to keep the value; false would drop it from the document.
                return true;
            });
        } catch (const json::parse_error& e) {
            throw Refusal(std::string("it is not valid JSON (") + e.what() + "); export the shader again");
        }
        const json& shader = findShader(document);
        const json& info = shader.contains("info") ? shader["info"] : empty;
        // A missing 'info' arrives here as the null value `empty` and is accepted like an explicit
        // null: the title then falls back to a default and the author, id and description are left
        // out.
        if (!info.is_object() && !info.is_null()) {
            throw Refusal("'info' is not an object");
        }
        // The const operator[] of the JSON library does not insert a missing key and must not be
        // asked for one, hence the contains() in front of each lookup here and below.
        if (!shader.contains("renderpass") || !shader["renderpass"].is_array() || shader["renderpass"].empty()) {
            throw Refusal("it has no 'renderpass' list; is it a Shadertoy export (a 'Shader' object with 'info' and 'renderpass')?");
        }
        const json& renderpasses = shader["renderpass"];
        if (renderpasses.size() > ShadertoyImport::MAX_PASSES) {
            throw Refusal("it has " + std::to_string(renderpasses.size()) + " render passes; Shadertoy has at most 7");
        }
        // This order matters: a channel may read a buffer that comes later in the export, so
        // writeDemo() can tell whether it was imported only after all passes have been collected.
        collectPasses(renderpasses);
        writeDemo(info);
    }

private:
    // Accepts a bare shader object, one wrapped as {"Shader": {...}}, or a list of either, from
    // which the first is taken. The list is unwrapped before the wrapper. The returned reference
    // points into the document and lives no longer than it does.
    const json& findShader(const json& document) {
        const json* candidate = &document;
        if (document.is_array()) {
            if (document.empty()) {
                throw Refusal("it is an empty list");
            }
            if (document.size() > 1) {
                warn("the file holds " + std::to_string(document.size()) + " shaders; imported the first");
            }
            candidate = &document[0];
        }
        if (candidate->is_object() && candidate->contains("Shader")) {
            candidate = &(*candidate)["Shader"];
        }
        if (!candidate->is_object()) {
            throw Refusal("it holds no Shadertoy shader object");
        }
        return *candidate;
    }

    // Sorts the render passes into `passes` in two rounds: first the passes that say what they
    // are, then the buffers still without a letter. Unknown or unsupported types cost a warning,
    // while a malformed pass refuses the whole export.
    void collectPasses(const json& renderpasses) {
        bool bufferTaken[4] = {false, false, false, false};
        std::vector<const json*> unnamedBuffers;
        for (size_t i = 0; i < renderpasses.size(); i++) {
            const json& pass = renderpasses[i];
            if (!pass.is_object()) {
                throw Refusal("render pass " + std::to_string(i) + " is not an object");
            }
            std::string type = pass.contains("type") && pass["type"].is_string() ? pass["type"].get<std::string>() : "";
            std::string title = pass.contains("name") ? printable(pass["name"], 40) : "";
            if (title.empty()) {
                title = type.empty() ? "pass " + std::to_string(i) : type;
            }
            // The checks on the code come before the look at the type, so a sound or cube map pass
            // that would be left out anyway can still refuse the import.
            if (!pass.contains("code") || !pass["code"].is_string()) {
                throw Refusal("render pass '" + title + "' has no 'code' text");
            }
            const std::string& code = pass["code"].get_ref<const std::string&>();
            // The cast comes before the multiplication, so the product is computed as size_t. With
            // a limit of 64, a code of 65536 bytes is accepted and one of 65537 is refused.
            if (code.size() > static_cast<size_t>(Settings::limits.maxShaderKilobytes) * 1024) {
                throw Refusal("the code of render pass '" + title + "' is " + std::to_string(code.size() / 1024) +
                              " KB, more than limits.maxShaderKilobytes (" + std::to_string(Settings::limits.maxShaderKilobytes) + ")");
            }
            if (code.find('\0') != std::string::npos) {
                throw Refusal("the code of render pass '" + title + "' holds a NUL character; it is not shader text");
            }
            if (type == "image") {
                addPass("image", title, pass);
            } else if (type == "common") {
                addPass("common", title, pass);
            } else if (type == "buffer") {
                // The first output's id decides which buffer this is; the pass name, such as
                // "Buffer B", is consulted only when that id gives none.
                int index = -1;
                if (pass.contains("outputs") && pass["outputs"].is_array() && !pass["outputs"].empty() &&
                    pass["outputs"][0].is_object() && pass["outputs"][0].contains("id")) {
                    index = bufferIndex(pass["outputs"][0]["id"]);
                }
                if (index < 0 && pass.contains("name")) {
                    index = bufferIndex(pass["name"]);
                }
                // A pass that claims a letter already taken waits as well. Waiting lets later
                // passes keep the letter they name: if the first pass names none and the second is
                // Buffer A, the second gets bufferA and the first gets bufferB.
                if (index < 0 || bufferTaken[index]) {
                    unnamedBuffers.push_back(&pass);
                    continue;
                }
                bufferTaken[index] = true;
                addPass(BUFFER_KEYS[index], title, pass);
            } else if (type == "sound") {
                warn("render pass '" + title + "' (a sound pass) is left out: the demo plays its own song (script.json 'song')");
            } else if (type == "cubemap") {
                warn("render pass '" + title + "' (a cube map pass) is left out: the engine has no cube map passes");
            } else {
                warn("render pass '" + title + "' of type " + describeValue(pass.contains("type") ? pass["type"] : empty) +
                     " is left out: not a Shadertoy pass type the engine knows (image, buffer, common)");
            }
        }
        // Buffers whose outputs name no buffer take the letters left, in their order.
        for (const json* pass : unnamedBuffers) {
            // Finds the lowest free letter; 4 means that there is none, and it must be caught
            // before it is used as an index.
            int index = 0;
            while (index < 4 && bufferTaken[index]) {
                index++;
            }
            std::string title = printable((*pass).contains("name") ? (*pass)["name"] : empty, 40);
            if (index == 4) {
                warn("buffer pass '" + title + "' is left out: all four buffers are taken");
                continue;
            }
            bufferTaken[index] = true;
            warn("buffer pass '" + title + "' names no buffer in its outputs; imported as " + BUFFER_KEYS[index]);
            addPass(BUFFER_KEYS[index], title, *pass);
        }
        // Tested after both rounds, since the image pass may stand anywhere in the list.
        // writeDemo() depends on it: image is the last entry it writes.
        if (passes.find("image") == passes.end()) {
            throw Refusal("it has no image pass (type \"image\"): there is nothing to show");
        }
    }

    // The first pass with a key wins. This matters for image and common; buffer letters are
    // already kept unique by bufferTaken. The code goes into the file unchanged, and the file name
    // is built from a fixed key, not from text of the export.
    void addPass(const std::string& key, const std::string& title, const json& pass) {
        if (passes.find(key) != passes.end()) {
            warn("a second " + key + " pass ('" + title + "') is left out");
            return;
        }
        passes[key] = Pass{key, title, &pass};
        result.files[key + ".fs"] = pass["code"].get<std::string>();
    }

    // The channels of one pass as the definition lists them: names or {name, filter, wrap}.
    json channelsOf(const Pass& pass) {
        // The position in the array is the channel number, so unused channels have to stay in
        // place as null.
        json channels = json::array({nullptr, nullptr, nullptr, nullptr});
        const json& inputs = pass.source->contains("inputs") ? (*pass.source)["inputs"] : empty;
        if (inputs.is_null()) {
            return channels;
        }
        if (!inputs.is_array() || inputs.size() > ShadertoyImport::MAX_INPUTS) {
            throw Refusal("the 'inputs' of render pass '" + pass.title + "' is not a list of at most " +
                          std::to_string(ShadertoyImport::MAX_INPUTS) + " inputs");
        }
        for (const json& input : inputs) {
            if (!input.is_object()) {
                throw Refusal("an input of render pass '" + pass.title + "' is not an object");
            }
            const json& channelValue = input.contains("channel") ? input["channel"] : empty;
            // Only integers pass: 2.0 is refused, and so is a missing channel, which reads as
            // null.
            if (!channelValue.is_number_integer() || channelValue.get<long long>() < 0 || channelValue.get<long long>() > 3) {
                throw Refusal("an input of render pass '" + pass.title + "' has channel " + describeValue(channelValue) +
                              "; channels are 0 to 3");
            }
            // Narrowed only after the range check on the wide value; the other way round,
            // 4294967296 could turn into channel 0.
            int channel = static_cast<int>(channelValue.get<long long>());
            std::string where = "iChannel" + std::to_string(channel) + " of '" + pass.title + "'";
            std::string type = input.contains("ctype") && input["ctype"].is_string() ? input["ctype"].get<std::string>() : "";
            // Names the media in warnings only; 'src' goes before 'filepath'.
            std::string media = input.contains("src") ? describeValue(input["src"]) : input.contains("filepath") ? describeValue(input["filepath"]) : "";
            std::string name;
            if (type == "buffer") {
                int index = bufferIndex(input.contains("id") ? input["id"] : empty);
                // Also catches a buffer that exists in the vocabulary but has no pass here: a
                // channel naming it would refer to an entry that Demo.js does not define.
                if (index < 0 || passes.find(BUFFER_KEYS[index]) == passes.end()) {
                    warn(where + " reads buffer " + describeValue(input.contains("id") ? input["id"] : empty) +
                         ", which is not among the passes imported; the channel is left empty");
                    continue;
                }
                name = BUFFER_KEYS[index];
            } else if (type == "keyboard") {
                name = "keyboard";
            } else if (type == "music" || type == "musicstream" || type == "mic") {
                // Unlike the media below, sound inputs keep their channel: the warning tells of
                // the substitution, and the code goes on to set the name.
                warn(where + " (Shadertoy's " + type + (media.empty() ? "" : " " + media) +
                     ") is not imported; the channel plays the demo's own song, script.json 'song'");
                name = "music";
            } else if (type == "texture" || type == "video") {
                warn(where + " (Shadertoy's " + type + (media.empty() ? "" : " " + media) +
                     ") is left out: Shadertoy's own media files are not imported; put a picture (PNG) or video (Ogg Theora) of "
                     "your own in the folder and name it in Demo.js");
                continue;
            } else if (type == "cubemap" || type == "volume" || type == "webcam") {
                warn(where + " (a " + type + ") is left out: the engine has no " + type + " channels");
                continue;
            } else {
                warn(where + " of type " + describeValue(input.contains("ctype") ? input["ctype"] : empty) +
                     " is left out: not a channel type the engine knows");
                continue;
            }
            // When two inputs name the same channel, the later one that gets this far replaces the
            // earlier.
            channels[channel] = withSampler(name, input, where);
        }
        // Trailing empty channels need not be written.
        while (!channels.empty() && channels.back().is_null()) {
            // Only the end is trimmed, as nulls in front hold the numbering: a keyboard on channel
            // 1 alone gives [null, "keyboard"]. If no input was usable the array becomes empty,
            // and writeDemo() leaves out the 'channels' key.
            channels.erase(channels.size() - 1);
        }
        return channels;
    }

    // Writes a channel in its shortest form. Linear with clamp is the default and gives just the
    // name; otherwise an object holds the name and only the settings that differ, so nearest with
    // clamp on bufferA gives {"filter":"nearest","name":"bufferA"}. A missing or non-text setting
    // takes the default without a warning.
    json withSampler(const std::string& name, const json& input, const std::string& where) {
        const json& sampler = input.contains("sampler") && input["sampler"].is_object() ? input["sampler"] : empty;
        std::string filter = sampler.contains("filter") && sampler["filter"].is_string() ? sampler["filter"].get<std::string>() : "linear";
        std::string wrap = sampler.contains("wrap") && sampler["wrap"].is_string() ? sampler["wrap"].get<std::string>() : "clamp";
        if (filter != "nearest" && filter != "linear" && filter != "mipmap") {
            // The lookup of 'filter' cannot miss: a value that fails the test above was read from
            // that key, since the default passes it. The same holds for 'wrap' below.
            warn(where + ": filter " + describeValue(sampler["filter"]) + " is not nearest, linear or mipmap; reads linear");
            filter = "linear";
        }
        if (wrap != "clamp" && wrap != "repeat") {
            warn(where + ": wrap " + describeValue(sampler["wrap"]) + " is not clamp or repeat; reads clamp");
            wrap = "clamp";
        }
        if (filter == "linear" && wrap == "clamp") {
            return name;
        }
        json channel = {{"name", name}};
        if (filter != "linear") {
            channel["filter"] = filter;
        }
        if (wrap != "clamp") {
            channel["wrap"] = wrap;
        }
        return channel;
    }

    // Composes Demo.js and script.json. The definition is built before the head comment because
    // channelsOf() may still add warnings, which the comment lists, or refuse the export.
    void writeDemo(const json& info) {
        std::string title = info.is_object() && info.contains("name") ? printable(info["name"], 60) : "";
        std::string author = info.is_object() && info.contains("username") ? printable(info["username"], 40) : "";
        std::string id = info.is_object() && info.contains("id") ? printable(info["id"], 20) : "";
        std::string description = info.is_object() && info.contains("description") ? printable(info["description"], 300) : "";

        // One line a pass, in the order they draw; values written by the JSON library, so any
        // text from the export is quoted as a string.
        std::string definition = "{\n        name: " + json(title.empty() ? "shadertoy" : title).dump() + ",\n";
        // The common pass has no channels, so it is written as a bare file name and kept out of
        // the loop over the drawn passes.
        if (passes.find("common") != passes.end()) {
            definition += "        common: \"common.fs\",\n";
        }
        // The order is spelled out because the map sorts by key, which would put common between
        // the buffers and the image.
        for (const char* key : {"bufferA", "bufferB", "bufferC", "bufferD", "image"}) {
            auto found = passes.find(key);
            if (found == passes.end()) {
                continue;
            }
            json channels = channelsOf(found->second);
            // The dumped JSON is valid JavaScript too. An image that reads the first buffer gives:
            // image: {file: "image.fs", channels: ["bufferA"]},
            definition += std::string("        ") + key + ": {file: \"" + key + ".fs\"" +
                          (channels.empty() ? std::string() : ", channels: " + channels.dump()) + "},\n";
        }
        // Each entry ends in "},\n", so the second character from the end is the comma after the
        // last one. Any change to how entries end has to be matched here.
        definition.erase(definition.size() - 2, 1);
        definition += "    }";

        // These texts went through printable(), so none of them can close the comment they are
        // placed in.
        std::string demo = "/*\n * " + (title.empty() ? std::string("A Shadertoy shader") : "\"" + title + "\"") +
                           (author.empty() ? "" : " by " + author) + (id.empty() ? "" : " (Shadertoy id " + id + ")") +
                           ", imported from " + printable(json(source), 120) + ".\n";
        if (!description.empty()) {
            demo += " *\n * " + description + "\n";
        }
        demo += " *\n * Each pass is a file of its own: image.fs, bufferA.fs to bufferD.fs, common.fs (put in front of\n"
                " * every pass). The definition below names them and wires their channels; the framework's manual\n"
                " * (\"Shadertoy effects\") lists what a channel can be.\n";
        if (!result.warnings.empty()) {
            demo += " *\n * Left out or changed at import:\n";
            for (const std::string& warning : result.warnings) {
                demo += " * - " + printable(json(warning), 300) + "\n";
            }
        }
        demo += " */\n\nDemo.prototype.init = function() {\n"
                "    this.loader.setScene(\"main\", {useFbo: false});\n"
                "    this.loader.addAnimation({start: 0, duration: 600, layer: 1, shadertoy: ";
        demo += definition + "});\n};\n";
        result.files["Demo.js"] = demo;
        // The length of 600 is the same figure as the duration of the animation in Demo.js; keep
        // the two in step.
        result.files["script.json"] = "{\n    \"title\": " + json(title.empty() ? "Shadertoy import" : title).dump() +
                                      ",\n    \"song\": \"\",\n    \"length\": 600\n}\n";
    }

    void warn(const std::string& message) { result.warnings.push_back(message); }

    ShadertoyImport& result;
    std::string source;
    // Filled by addPass() under the keys image, common and bufferA to bufferD; a key that is
    // absent was not imported.
    std::map<std::string, Pass> passes;
    // Stays null and stands in for absent fields. As a const json member it lets the conditional
    // expressions above yield a reference instead of a copy.
    const json empty;
};

// ---------------------------------------------------------------------------------------------
// Writing the folder

// Refuses a folder where any file of the import exists already (or a link stands in its
// place), before anything is written.
std::string checkFolder(const std::filesystem::path& folder, const std::map<std::string, std::string>& files) {
    std::error_code error;
    // The error_code form reports a missing folder through the status instead of throwing. Such a
    // folder is fine here, as importFile() creates it later. Links are followed, so a link to a
    // folder counts as a folder.
    std::filesystem::file_status status = std::filesystem::status(folder, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_directory(status)) {
        return "'" + folder.string() + "' is not a folder; name a new or empty folder with --project-path";
    }
    for (const auto& file : files) {
        std::filesystem::path path = folder / file.first;
        // symlink_status() looks at the link itself, so a link with a missing target counts as
        // existing, where status() would report nothing there. Only the names about to be written
        // are checked; other files in the folder do not matter.
        if (std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
            return "'" + path.string() + "' exists already; import into a new or empty folder (nothing was written)";
        }
    }
    return "";
}

}  // namespace

// Converts without touching the disk. Failure is told by a non-empty error, and then the files are
// cleared, since passes may have been added before the refusal; the warnings remain. Exceptions
// other than the two kinds caught here, such as running out of memory, go on to the caller.
ShadertoyImport ShadertoyImport::fromJson(const std::string& text, const std::string& source) {
    ShadertoyImport result;
    try {
        Reader(result, source).read(text);
    } catch (const Refusal& refusal) {
        result.files.clear();
        result.error = "Shadertoy export '" + source + "' refused: " + refusal.what();
    } catch (const json::exception& e) {
        result.files.clear();
        result.error = "Shadertoy export '" + source + "' refused: a field has an unexpected type (" + e.what() + ")";
    }
    return result;
}

// Reads, converts, checks the folder, creates it and writes, and stops at the first step that
// fails with the reason in `error`. An export that is refused therefore leaves no folder behind.
ShadertoyImport ShadertoyImport::importFile(const std::string& jsonPath, const std::string& folder) {
    std::string text;
    std::string readError;
    if (!readWholeFile(jsonPath, text, readError)) {
        ShadertoyImport failed;
        failed.error = "Could not read the Shadertoy export '" + jsonPath + "': " + (readError.empty() ? "no such file" : readError);
        return failed;
    }
    ShadertoyImport result = fromJson(text, jsonPath);
    if (!result.error.empty()) {
        return result;
    }
    std::filesystem::path root(folder);
    result.error = checkFolder(root, result.files);
    if (!result.error.empty()) {
        result.error = "Not importing '" + jsonPath + "': " + result.error;
        return result;
    }
    std::error_code error;
    std::filesystem::create_directories(root, error);
    // The error is tested rather than the return value, because create_directories() also returns
    // false when the folder is there already.
    if (error) {
        result.error = "Could not make the folder '" + folder + "': " + error.message();
        return result;
    }
    for (const auto& file : result.files) {
        std::string writeError;
        // Each file is written on its own, not the set as a whole: after a failure the files
        // already written stay, and checkFolder() will refuse the same folder until they are
        // removed.
        if (!writeFileAtomically((root / file.first).string(), file.second, writeError)) {
            result.error = "Could not write '" + (root / file.first).string() + "': " + writeError;
            return result;
        }
    }
    return result;
}

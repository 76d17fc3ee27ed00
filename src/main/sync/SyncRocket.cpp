/*
 * Turns the timer's beats into a row and evaluates named tracks at that row. init() finds the sync
 * directory, creates the device and fills it from an XML project or else from .track files.
 * update() recomputes the row that later lookups read and, while rocketEditor is set, exchanges it
 * with the editor, whose callbacks pause and move the timer. Looking up the value of an unknown
 * track asks the device to supply it. trackFilesMutex guards the list of watched files, which
 * exit() must empty before the device goes.
 */
#include "sync/SyncRocket.h"

#include "Logger.h"
#include "Settings.h"
#include "io/File.h"
#include "io/FileContents.h"
#include "time/Timer.h"

#include <tinyxml2.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Rounding in seconds-to-beats can leave a row the editor set at 39.9999999 instead of 40;
// the whole row compared and sent to the editor forgives that much.
constexpr double WHOLE_ROW_TOLERANCE = 1e-6;

}  // namespace

SyncRocket& SyncRocket::getInstance() {
    static SyncRocket instance;
    return instance;
}

SyncRocket::~SyncRocket() {
    // Process exit: the player has called exit() already when it ran; nothing is saved here.
    device.reset();
}

bool SyncRocket::init(Timer* timer_) {
    // The interface's form asks for the editor, which is still contacted in tool mode only.
    return init(timer_, true);
}

// Returns false without a timer or a sync directory. In the second case the timer is already
// stored, so update() goes on computing the row although a first call leaves no device and lookups
// give 0.
bool SyncRocket::init(Timer* timer_, bool connectEditor) {
    if (timer_ == nullptr) {
        LOG_FATAL("Timer not defined!");
        return false;
    }
    setTimer(timer_);

    File directory("sync");
    if (!directory.isDirectory()) {
        if (Settings::gui.tool) {
            LOG_INFO("Sync disabled. Sync directory not found: '%s'", directory.getFilePath().c_str());
        }
        return false;
    }

    syncPath = directory.getFilePath() + "/sync";
    // A repeated init() keeps the device, and with it the tracks it already holds.
    if (!device) {
        device = std::make_unique<SyncDevice>(syncPath);
    }

    // Connecting comes before any track is read because both ways of loading below depend on it:
    // with an editor, tracks are only requested by name and their files are not watched.
    if (Settings::gui.tool && connectEditor) {
        connect();
        update();
    }

    const std::string& xmlFile = Settings::demo.rocketXmlFile;
    bool xmlInside = File::staysInsideDemoFolders("sync/" + xmlFile);
    if (!xmlInside) {
        LOG_ERROR("Not reading rocketXmlFile '%s' from script.json: a demo reads only files inside its project folder", xmlFile.c_str());
    }
    // A rejected name or an XML that cannot be used does not fail init(); it falls back to the
    // .track files in the directory.
    if (!xmlInside || !parseRocketXml(directory.getFilePath() + "/" + xmlFile)) {
        const std::string prefix = device->getBasePath() + "_";
        int count = 0;
        for (const File& file : directory.list()) {
            if (!file.isFile() || file.getFileExtension() != "track") {
                continue;
            }
            const std::string& path = file.getFilePath();
            if (path.compare(0, prefix.size(), prefix) != 0) {
                LOG_WARNING("Not a GNU Rocket track file name, skipped: '%s' (track files are named '%s<track>.track')",
                            path.c_str(), prefix.c_str());
                continue;
            }
            // With a prefix of, say, sync/sync_ the file sync/sync_cam.x.track gives the name
            // cam.x: the prefix is cut off, and rfind drops only what follows the last dot.
            std::string name = path.substr(prefix.size());
            name = name.substr(0, name.rfind('.'));
            // Called for its side effect: the device has the track before the demo first asks for
            // a value.
            getSyncTrack(name.c_str());
            count++;
        }
        LOG_INFO("Loaded GNU Rocket tracks. directory:'%s', tracks:%d", directory.getFilePath().c_str(), count);
    }
    return true;
}

// Makes one attempt, bounded by CONNECT_BOUND_MS, and records the outcome through
// setRocketEditor(). Does nothing before init() has created the device.
void SyncRocket::connect() {
    if (!device) {
        return;
    }
    const std::string& host = Settings::gui.gnuRocketHost;
    int port = Settings::gui.gnuRocketPort;
    std::string error;
    if (device->connect(host, Settings::gui.gnuRocketPort, CONNECT_BOUND_MS, error)) {
        LOG_INFO("Connected to GNU Rocket. server:'%s:%d'", host.c_str(), port);
        setRocketEditor(true);
    } else {
        LOG_INFO("Could not connect to GNU Rocket. server:'%s:%d'", host.c_str(), port);
        LOG_DEBUG("GNU Rocket connection: %s", error.c_str());
        setRocketEditor(false);
    }
}

void SyncRocket::update() {
    if (timer == nullptr) {
        return;
    }
    // At 8 rows per beat, 5 beats give row 40. The fraction is kept, for getValue() takes the row
    // as a double.
    row = rowsPerBeat * timer->getTimeInBeats();
    // A NaN would pass both range tests below, and converting it to int is undefined.
    if (!std::isfinite(row)) {
        row = 0.0;
    }
    if (!device || !rocketEditor) {
        return;
    }

    static const SyncDevice::Callbacks sync_rocket_callback = {pauseCallBack, setRowCallBack, isPlayingCallBack};
    // 39.9999999 plus the tolerance floors to 40, while 39.99 stays at 39. Only the number sent to
    // the editor is treated so; row itself is left alone.
    double wholeRow = std::floor(row + WHOLE_ROW_TOLERANCE);
    // Clamped while still a double, since converting a value outside the range of int is
    // undefined.
    int intRow = wholeRow >= INT_MAX ? INT_MAX : wholeRow <= INT_MIN ? INT_MIN : static_cast<int>(wholeRow);
    std::string error;
    // The static callbacks get this back as their argument. If one of them moves the timer, row
    // follows at the next update().
    switch (device->update(intRow, sync_rocket_callback, this, error)) {
    case SyncDevice::UpdateResult::OK:
        break;
    // A lost connection gets one new attempt at once. After FAILED, or when that attempt fails,
    // rocketEditor is false and later updates stop at the early return above.
    case SyncDevice::UpdateResult::LOST:
        LOG_WARNING("Lost socket connection to GNU Rocket");
        LOG_INFO("GNU Rocket connection ended: %s", error.c_str());
        setRocketEditor(false);
        connect();
        break;
    case SyncDevice::UpdateResult::FAILED:
        LOG_INFO("Could not connect to GNU Rocket. server:'%s:%d'", Settings::gui.gnuRocketHost.c_str(),
                 Settings::gui.gnuRocketPort);
        LOG_INFO("GNU Rocket connection: %s", error.c_str());
        setRocketEditor(false);
        break;
    }
}

// Returns true even when saving failed, which is only logged. A second call finds no device and
// does nothing.
bool SyncRocket::exit() {
    if (device) {
        if (rocketEditor) {
            // Before the editor has greeted, tracks asked for meanwhile are still empty, waiting
            // for it: saving them would empty their files.
            if (device->isServedByEditor()) {
                save();
            }
            setRocketEditor(false);
        }
        {
            // Before the tracks they read into go with the device.
            std::lock_guard<std::mutex> lock(trackFilesMutex);
            trackFiles.clear();
        }
        // Track pointers handed out by getSyncTrack() end here; lookups by name give 0 until
        // init() creates a new device.
        device.reset();
    }
    return true;
}

// A known track returns early, so only the call that first obtains a track can reach
// watchTrackFile(), and no track is watched twice. The result is null without a device or a name,
// so callers must check it.
SyncTrack* SyncRocket::getSyncTrack(const char* name) {
    if (!device || name == nullptr) {
        return nullptr;
    }
    SyncTrack* known = device->findTrack(name);
    if (known != nullptr) {
        return known;
    }
    SyncTrack* track = device->getTrack(name);
    // While connected, the editor supplies the keys, so the file on disk is not followed.
    if (track != nullptr && !device->isConnected()) {
        watchTrackFile(*track);
    }
    return track;
}

void SyncRocket::watchTrackFile(SyncTrack& track) {
    // The name becomes part of a path, so it is tested before that path is built. With an XML
    // project loaded the keys come from there, and a .track file must not replace them.
    if (!Settings::gui.tool || rocketXmlLoaded || !SyncDevice::isFileSafeTrackName(track.getTrackName())) {
        return;
    }
    auto file = std::make_unique<SyncTrackFileResource>(device->getTrackFilePath(track.getTrackName()), track);
    // A file that appears later is not picked up this way, because getSyncTrack() then finds the
    // track known and returns early.
    if (!file->isFile()) {
        return;
    }
    // Read once more, so the file counts as loaded and its later changes are seen.
    file->load();
    // The lock covers only the change to the list; the file was read before taking it.
    std::lock_guard<std::mutex> lock(trackFilesMutex);
    trackFiles.push_back(std::move(file));
}

// Adds nothing while the editor serves the tracks, so that reloaded files do not compete with its
// edits. The pointers stay owned by trackFiles and must not be used after exit() has cleared it.
void SyncRocket::collectTrackFiles(std::vector<File*>& files) const {
    if (editorServes.load()) {
        return;
    }
    std::lock_guard<std::mutex> lock(trackFilesMutex);
    for (const auto& file : trackFiles) {
        files.push_back(file.get());
    }
}

void SyncRocket::trackFilesWritten(const std::vector<std::string>& paths) {
    std::lock_guard<std::mutex> lock(trackFilesMutex);
    for (const auto& file : trackFiles) {
        // Paths are compared as plain text, so a caller must spell them exactly as getFilePath()
        // does.
        if (std::find(paths.begin(), paths.end(), file->getFilePath()) != paths.end()) {
            file->markWritten();
        }
    }
}

double SyncRocket::getSyncTrackCurrentValue(const SyncTrack* track) const {
    if (track == nullptr) {
        return 0.0;
    }
    // Uses the row of the last update(), so lookups between two updates agree on the same moment.
    return track->getValue(row);
}

bool SyncRocket::containsVariable(const char* name) {
    return device && name != nullptr && device->findTrack(name) != nullptr;
}

double SyncRocket::getVariableCurrentValue(const char* name) {
    return getSyncTrackCurrentValue(getSyncTrack(name));
}

void SyncRocket::save() {
    // init() does not read .track files back once an XML project has loaded, so edits saved there
    // would not return.
    if (rocketXmlLoaded) {
        LOG_TRACE("Not saving *.track files as rocket XML is in use");
        return;
    }
    if (!device) {
        return;
    }
    if (device->saveTracks()) {
        LOG_INFO("Saved GNU Rocket tracks in '%s'", syncPath.c_str());
    } else {
        LOG_ERROR("Could not save one or more GNU Rocket tracks in '%s'!", syncPath.c_str());
    }
}

bool SyncRocket::parseRocketXml(std::string path) {
    // Cleared first, so that each failure below leaves saving and watching of .track files
    // possible; the false result sends init() to those files.
    rocketXmlLoaded = false;
    if (!device) {
        LOG_FATAL("GNU Rocket not initialized, will not parse");
        return false;
    }
    if (!File(path).isFile()) {
        LOG_TRACE("No rocket file exists: '%s'", path.c_str());
        return false;
    }
    // Read by us, not tinyxml2's LoadFile, which would wait for ever on a FIFO.
    std::string text;
    std::string reason;
    if (!readWholeFile(path, text, reason)) {
        LOG_ERROR("Could not read GNU Rocket project file '%s': %s", path.c_str(), reason.empty() ? "it vanished" : reason.c_str());
        return false;
    }
    tinyxml2::XMLDocument document;
    tinyxml2::XMLError loaded = document.Parse(text.data(), text.size());
    if (loaded != tinyxml2::XML_SUCCESS) {
        // tinyxml2's own text names the line.
        LOG_ERROR("Could not load file '%s', error:%d (%s)", path.c_str(), static_cast<int>(loaded), document.ErrorStr());
        return false;
    }
    const tinyxml2::XMLElement* syncElement = document.FirstChildElement("sync");
    if (syncElement == nullptr) {
        LOG_ERROR("Could not parse xml, missing sync element");
        return false;
    }
    const tinyxml2::XMLElement* tracksElement = syncElement->FirstChildElement("tracks");
    if (tracksElement == nullptr) {
        LOG_ERROR("Could not parse xml, missing tracks element");
        return false;
    }

    int count = 0;
    for (const tinyxml2::XMLElement* trackElement = tracksElement->FirstChildElement("track"); trackElement != nullptr;
         trackElement = trackElement->NextSiblingElement("track")) {
        const char* nameAttribute = trackElement->Attribute("name");
        std::string name = nameAttribute != nullptr ? nameAttribute : "";
        // With an editor attached the XML serves only as a list of names to request; its keys are
        // ignored and the count logged at the end stays 0.
        if (rocketEditor) {
            getSyncTrack(name.c_str());
            continue;
        }
        const tinyxml2::XMLElement* firstKey = trackElement->FirstChildElement("key");
        // Of two elements with the same name, the first that has keys wins, and a repeated init()
        // does not reload known tracks. A track without keys is not created here, so
        // containsVariable() stays false for it until a value lookup asks for it.
        if (device->findTrack(name) != nullptr || firstKey == nullptr) {
            continue;
        }
        std::vector<SyncKey> keys;
        for (const tinyxml2::XMLElement* keyElement = firstKey; keyElement != nullptr;
             keyElement = keyElement->NextSiblingElement("key")) {
            SyncKey key;
            // A missing or unreadable attribute falls back to its default: row 0, value 0 and step
            // interpolation.
            key.row = keyElement->IntAttribute("row", 0);
            key.value = keyElement->FloatAttribute("value", 0.0f);
            int interpolation = keyElement->IntAttribute("interpolation", 0);
            // Tested as an int, before the cast to the enum: 4 or -1 becomes 0, and the key keeps
            // its row and value.
            if (interpolation < 0 || interpolation > SyncTrack::MAX_INTERPOLATION) {
                LOG_WARNING("Interpolation %d out of range (0 to 3) in '%s' line %d, track '%s': read as step",
                            interpolation, path.c_str(), keyElement->GetLineNum(), name.c_str());
                interpolation = 0;
            }
            key.interpolation = static_cast<SyncInterpolation>(interpolation);
            keys.push_back(key);
        }
        SyncTrack* track = device->createTrack(name);
        LOG_TRACE("Rocket sync added! track:'%s' (0x%p), keys:%d", name.c_str(), static_cast<void*>(track),
                  static_cast<int>(keys.size()));
        // Lookups search keys by row; the document need not list them in order.
        track->setKeys(std::move(keys));
        count++;
    }

    // Set even when no track was added, so an XML without usable tracks still keeps init() from
    // reading the .track files.
    rocketXmlLoaded = true;
    LOG_INFO("Loaded GNU Rocket file. file:'%s', tracks:%d", path.c_str(), count);
    return true;
}

void SyncRocket::pauseCallBack(void* argument, int flag) {
    // The argument must be the SyncRocket that update() passed along, as the cast cannot check it.
    SyncRocket* sync = static_cast<SyncRocket*>(argument);
    if (sync->timer != nullptr) {
        sync->timer->pause(flag != 0);
    }
}

void SyncRocket::setRowCallBack(void* argument, int editorRow) {
    SyncRocket* sync = static_cast<SyncRocket*>(argument);
    // Written as a negation so that NaN is refused along with zero and negative values;
    // rowsPerBeat is the divisor below.
    if (sync->timer == nullptr || !(sync->rowsPerBeat > 0.0)) {
        return;
    }
    // The timer keeps whole milliseconds and truncates: at 128 beats per minute row 40 is
    // 2343.75 ms and would come back as row 39.99, whose floor is the row before. The
    // millisecond at or just after the row keeps the editor's row (the half makes the timer's
    // own truncation land on that millisecond).
    double milliseconds = std::ceil(1000.0 * sync->timer->getSecondsPerBeat() * editorRow / sync->rowsPerBeat - 1e-6);
    // With 8 rows per beat in the example above, 2343.75 rounds up to 2344 and is passed as 2.3445
    // seconds. Truncated to 2344 ms, that reads back as row 40.004, whose floor is 40. The 1e-6
    // taken off before rounding up keeps a tiny floating-point excess over a whole millisecond
    // from costing one more.
    sync->timer->setTimeInSeconds((milliseconds + 0.5) / 1000.0);
}

int SyncRocket::isPlayingCallBack(void* argument) {
    SyncRocket* sync = static_cast<SyncRocket*>(argument);
    // Without a timer the editor is told that nothing is playing, the same answer as for a pause.
    return sync->timer != nullptr && !sync->timer->isPause() ? 1 : 0;
}

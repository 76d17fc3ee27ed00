/*
 * Keeps the tracks in step with either their files or a connected editor. A track's keys come from
 * its file while the connection is closed; once the editor has greeted, each track is emptied and
 * requested, and the answers arrive as key commands. Each update() polls the connection, sends any
 * outstanding requests, runs the complete commands in the inbox and only then reports the demo's
 * row. The position in the track list is the index used on the wire, so tracks are only appended.
 */
#include "sync/rocket/SyncDevice.h"

#include "Logger.h"
#include "sync/rocket/SyncTrackFile.h"

#include <cstring>

namespace {

// Reads a big-endian number: the bytes 00 00 01 2C give 300. The cast through unsigned char keeps
// a byte of 0x80 or more from being sign-extended over the higher bits. The caller must have
// checked that four bytes are there.
uint32_t readU32(const std::string& bytes, size_t offset) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(bytes[offset])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(bytes[offset + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(bytes[offset + 2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[offset + 3]));
}

void appendU32(std::string& bytes, uint32_t value) {
    bytes.push_back(static_cast<char>((value >> 24) & 0xff));
    bytes.push_back(static_cast<char>((value >> 16) & 0xff));
    bytes.push_back(static_cast<char>((value >> 8) & 0xff));
    bytes.push_back(static_cast<char>(value & 0xff));
}

// Payload bytes after the command byte, for the commands an editor may send; -1 for others.
int payloadSize(uint8_t command) {
    // A key is addressed by a 4-byte track index and a 4-byte row, which makes 8; setting one adds
    // a 4-byte value and 1 byte of interpolation, which makes 13.
    switch (static_cast<SyncDevice::Command>(command)) {
    case SyncDevice::Command::SET_KEY:
        return 13;
    case SyncDevice::Command::DELETE_KEY:
        return 8;
    case SyncDevice::Command::SET_ROW:
        return 4;
    case SyncDevice::Command::PAUSE:
        return 1;
    case SyncDevice::Command::SAVE_TRACKS:
        return 0;
    case SyncDevice::Command::GET_TRACK:
        break;
    }
    // GET_TRACK ends here too: it only travels from demo to editor, so receiving it counts as an
    // unknown command.
    return -1;
}

}  // namespace

SyncDevice::SyncDevice(std::string basePath_) : basePath(std::move(basePath_)) {}

bool SyncDevice::isFileSafeTrackName(const std::string& name) {
    return name.find('/') == std::string::npos && name.find("..") == std::string::npos;
}

SyncTrack* SyncDevice::findTrack(const std::string& name) const {
    for (const auto& track : tracks) {
        if (track->getTrackName() == name) {
            return track.get();
        }
    }
    return nullptr;
}

SyncTrack* SyncDevice::createTrack(const std::string& name) {
    // The list holds pointers, so a SyncTrack* handed out earlier stays valid when the list grows.
    // Names are not checked for duplicates here; getTrack() looks first.
    tracks.push_back(std::make_unique<SyncTrack>(name));
    return tracks.back().get();
}

SyncTrack* SyncDevice::getTrack(const std::string& name) {
    SyncTrack* track = findTrack(name);
    if (track != nullptr) {
        return track;
    }
    track = createTrack(name);
    if (connection.getState() == SyncEditorConnection::State::OPEN) {
        // The new track was appended, so its wire index is the last one.
        requestTrack(tracks.size() - 1);
    } else if (connection.getState() == SyncEditorConnection::State::CLOSED) {
        readTrackFile(*track);
    }
    // While the greeting is on its way the track is requested with all others once it is in.
    return track;
}

void SyncDevice::readTrackFile(SyncTrack& track) {
    const std::string& name = track.getTrackName();
    if (!isFileSafeTrackName(name)) {
        LOG_ERROR("Not reading GNU Rocket track '%s': a track name with '/' or '..' would lead outside the sync directory",
                  name.c_str());
        return;
    }
    std::string path = getTrackFilePath(name);
    std::vector<SyncKey> keys;
    std::string error;
    // Only a good file touches the track: after a missing or broken one it keeps whatever keys it
    // had on entry.
    switch (SyncTrackFile::read(path, keys, error)) {
    case SyncTrackFile::Result::OK:
        track.setKeys(std::move(keys));
        break;
    case SyncTrackFile::Result::MISSING:
        LOG_TRACE("No GNU Rocket track file '%s'", path.c_str());
        break;
    case SyncTrackFile::Result::BROKEN:
        LOG_ERROR("Broken GNU Rocket track file '%s', track left without keys: %s", path.c_str(), error.c_str());
        break;
    }
}

// One failing track does not stop the others from being written; the result only tells whether all
// succeeded.
bool SyncDevice::saveTracks() {
    bool allWritten = true;
    for (const auto& track : tracks) {
        const std::string& name = track->getTrackName();
        if (!isFileSafeTrackName(name)) {
            LOG_ERROR("Not saving GNU Rocket track '%s': a track name with '/' or '..' would lead outside the sync directory",
                      name.c_str());
            allWritten = false;
            continue;
        }
        std::string error;
        if (!SyncTrackFile::write(getTrackFilePath(name), track->getKeys(), error)) {
            LOG_ERROR("Could not save GNU Rocket track '%s': %s", name.c_str(), error.c_str());
            allWritten = false;
        }
    }
    return allWritten;
}

bool SyncDevice::connect(const std::string& host, uint16_t port, int boundMilliseconds, std::string& error) {
    // Both flags belong to one connection. Resetting them makes the new editor receive track
    // requests and, when the demo plays, the current row even if the previous editor was told the
    // same one.
    tracksRequested = false;
    hasLastRow = false;
    if (!connection.open(host, port, boundMilliseconds, error)) {
        return false;
    }
    // If the greeting is still due, the tracks keep their keys for now and update() requests them
    // later.
    if (connection.getState() == SyncEditorConnection::State::OPEN) {
        for (size_t i = 0; i < tracks.size(); i++) {
            requestTrack(i);
        }
        tracksRequested = true;
    }
    return true;
}

void SyncDevice::requestTrack(size_t index) {
    SyncTrack& track = *tracks[index];
    // The editor answers with every key of the track; what the track held before is stale.
    track.clearKeys();
    const std::string& name = track.getTrackName();
    // The message is the command byte, the name's length and the name without a terminator: "cam"
    // becomes 02 00 00 00 03 followed by the three letters, 8 bytes in all.
    std::string bytes(1, static_cast<char>(Command::GET_TRACK));
    appendU32(bytes, static_cast<uint32_t>(name.size()));
    bytes += name;
    connection.send(bytes);
}

SyncDevice::UpdateResult SyncDevice::update(int row, const Callbacks& callbacks, void* argument, std::string& error) {
    if (connection.getState() == SyncEditorConnection::State::CLOSED) {
        return UpdateResult::OK;
    }
    bool peerClosed = false;
    // A false result does not end the update yet, because the inbox may still hold commands
    // received before the break.
    bool alive = connection.poll(error, peerClosed);
    if (!connection.isGreeted()) {
        if (alive) {
            return UpdateResult::OK;
        }
        // Tracks asked for while the greeting was due were left for the editor to fill; with no
        // editor after all they come from their files like any other.
        for (const auto& track : tracks) {
            // Keys are dropped only when a track is requested, which needs a greeting, so a track
            // that already had keys still has them and is not read again.
            if (track->getKeys().empty()) {
                readTrackFile(*track);
            }
        }
        return UpdateResult::FAILED;
    }
    // Covers a greeting that arrived after connect() returned. This must come before the commands
    // run, since clearing the tracks afterwards would throw away keys just received.
    if (!tracksRequested && alive) {
        for (size_t i = 0; i < tracks.size(); i++) {
            requestTrack(i);
        }
        tracksRequested = true;
    }

    // Commands that arrived before a break still count.
    std::string commandError;
    rowFromEditor = false;
    if (!runCommands(callbacks, argument, commandError)) {
        connection.close();
        // After a bad command the start of the next one is unknown, so the rest cannot be
        // interpreted.
        connection.inbox().clear();
        error = commandError;
        return UpdateResult::LOST;
    }
    if (!alive) {
        // runCommands() succeeded, so any bytes left over are the beginning of a command whose
        // remainder can no longer arrive.
        if (!connection.inbox().empty()) {
            error += " in the middle of a command";
            connection.inbox().clear();
        }
        return UpdateResult::LOST;
    }
    // A callback may have disconnected while the commands ran.
    if (connection.getState() != SyncEditorConnection::State::OPEN) {
        return UpdateResult::OK;
    }

    // A row the editor set in this update is newer than `row`, which was taken before it.
    if (!rowFromEditor && callbacks.isPlaying != nullptr && callbacks.isPlaying(argument) != 0 &&
        (!hasLastRow || row != lastRow)) {
        std::string bytes(1, static_cast<char>(Command::SET_ROW));
        appendU32(bytes, static_cast<uint32_t>(row));
        connection.send(bytes);
        lastRow = row;
        hasLastRow = true;
    }
    return UpdateResult::OK;
}

// Walks the inbox with an offset and erases the finished commands once at the end. Commands before
// a faulty one have already taken effect when this returns false.
bool SyncDevice::runCommands(const Callbacks& callbacks, void* argument, std::string& error) {
    std::string& inbox = connection.inbox();
    size_t offset = 0;
    bool ok = true;
    while (offset < inbox.size()) {
        uint8_t command = static_cast<uint8_t>(inbox[offset]);
        int size = payloadSize(command);
        if (size < 0) {
            error = "unknown command " + std::to_string(command);
            ok = false;
            break;
        }
        // The subtraction cannot wrap, as offset is below the size. With 3 bytes left of a
        // SET_ROW, which needs 1 + 4, the loop stops and the bytes wait for the next poll.
        if (inbox.size() - offset < 1 + static_cast<size_t>(size)) {
            break;
        }
        size_t at = offset + 1;
        switch (static_cast<Command>(command)) {
        case Command::SET_KEY:
        case Command::DELETE_KEY: {
            uint32_t index = readU32(inbox, at);
            // The index is unsigned, so a negative number from the editor appears as a huge one
            // and fails this same test.
            if (index >= tracks.size()) {
                error = "track index " + std::to_string(index) + " out of range (" + std::to_string(tracks.size()) + " tracks)";
                ok = false;
                break;
            }
            int32_t keyRow = static_cast<int32_t>(readU32(inbox, at + 4));
            // Deletion must leave before the reads below: its payload ends after the row, and the
            // next bytes belong to another command or do not exist. Deleting a row without a key
            // changes nothing.
            if (static_cast<Command>(command) == Command::DELETE_KEY) {
                tracks[index]->deleteKey(keyRow);
                break;
            }
            uint32_t bits = readU32(inbox, at + 8);
            uint8_t interpolation = static_cast<uint8_t>(inbox[at + 12]);
            if (interpolation > SyncTrack::MAX_INTERPOLATION) {
                error = "interpolation " + std::to_string(interpolation) + " out of range (0 to 3)";
                ok = false;
                break;
            }
            SyncKey key;
            key.row = keyRow;
            // The value travels as the bit pattern of a float, so it is copied and not converted:
            // 0x3F800000 becomes 1.0, where a numeric cast would give 1065353216.
            std::memcpy(&key.value, &bits, sizeof(bits));
            key.interpolation = static_cast<SyncInterpolation>(interpolation);
            tracks[index]->setKey(key);
            break;
        }
        case Command::SET_ROW: {
            int editorRow = static_cast<int>(static_cast<int32_t>(readU32(inbox, at)));
            // The editor knows this row already: it is not sent back.
            lastRow = editorRow;
            hasLastRow = true;
            rowFromEditor = true;
            if (callbacks.setRow != nullptr) {
                callbacks.setRow(argument, editorRow);
            }
            break;
        }
        case Command::PAUSE:
            if (callbacks.pause != nullptr) {
                callbacks.pause(argument, inbox[at] != 0 ? 1 : 0);
            }
            break;
        case Command::SAVE_TRACKS:
            if (saveTracks()) {
                LOG_INFO("Saved GNU Rocket tracks in '%s'", basePath.c_str());
            } else {
                LOG_ERROR("Could not save one or more GNU Rocket tracks in '%s'!", basePath.c_str());
            }
            break;
        case Command::GET_TRACK:
            break;
        }
        // The breaks inside the switch leave only the switch, so a failure has to end the loop
        // here.
        if (!ok) {
            break;
        }
        offset += 1 + static_cast<size_t>(size);
    }
    // Removes what was run and keeps a partial command at the front, where the next call expects a
    // command byte.
    inbox.erase(0, offset);
    return ok;
}

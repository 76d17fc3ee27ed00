/*
 * Turns requests and records into bytes and back, and moves those bytes through file descriptors.
 * MessageWriter and MessageReader define the layout that all the encoders and decoders share:
 * numbers as raw bytes, texts as a 64-bit length followed by their content. A record is a kind
 * byte and one such text, which lets readRecordsToEnd find where records end without understanding
 * them; readRecords interprets the collected bytes afterwards.
 */
#include "graphics/model/ModelImportProtocol.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// The char underlying type makes number() write a kind as a single byte. The values are part of
// the format, so both ends must agree on them.
enum class Record : char { LOG = 'L', SCENE = 'S', MESH_NAMES = 'N', REFUSED = 'R', END = 'E' };

class MessageWriter {
public:
    // The type passed in decides how many bytes are written, so changing a field's type changes
    // the format and the matching read must use the same type.
    template <typename T>
    MessageWriter& number(T value) {
        bytes.append(reinterpret_cast<const char*>(&value), sizeof(value));
        return *this;
    }
    // A text of "ab" takes 10 bytes: 8 for the length, then 2 for the characters.
    MessageWriter& text(const std::string& value) {
        number(static_cast<uint64_t>(value.size()));
        bytes += value;
        return *this;
    }
    std::string bytes;
};

// Reads front to back and keeps `position` at or below the size of `bytes`, so the subtractions
// that give the bytes left cannot wrap. It refers to the string without copying it: the string
// must outlive the reader and stay unchanged while it is in use.
class MessageReader {
public:
    explicit MessageReader(const std::string& bytes_, size_t position_ = 0) : bytes(bytes_), position(position_) {}
    template <typename T>
    bool number(T& value) {
        if (bytes.size() - position < sizeof(value)) {
            return false;
        }
        // Copied rather than cast, since a number after a text of any length may sit at an
        // unaligned address.
        std::memcpy(&value, bytes.data() + position, sizeof(value));
        position += sizeof(value);
        return true;
    }
    bool text(std::string& value) {
        uint64_t size = 0;
        // The length is compared with what is left instead of being added to `position`, where a
        // huge value could wrap around and pass. When the content is short, the position has
        // already moved past the length, so a failed read cannot simply be repeated.
        if (!number(size) || size > bytes.size() - position) {
            return false;
        }
        value.assign(bytes, position, static_cast<size_t>(size));
        position += static_cast<size_t>(size);
        return true;
    }
    bool atEnd() const { return position == bytes.size(); }
    size_t at() const { return position; }

private:
    const std::string& bytes;
    size_t position;
};

// An end record, with its empty content, is 9 bytes: 1 for the kind and 8 for the length 0.
std::string recordOf(Record kind, const std::string& content) {
    return MessageWriter().number(kind).text(content).bytes;
}

// Waits until `descriptor` has something to read (or its other end closed); false at the deadline.
bool waitForInput(int descriptor, ModelImportProtocol::Deadline deadline, const std::function<void()>& whileWaiting) {
    for (;;) {
        // The cast drops fractions, so less than a whole millisecond left counts as the deadline
        // reached.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            return false;
        }
        pollfd entry{descriptor, POLLIN, 0};
        // Waiting in slices of at most 250 ms gives `whileWaiting` its turns during a long
        // silence. An interrupted poll also goes through the callback, and the time left is then
        // worked out anew.
        int ready = poll(&entry, 1, static_cast<int>(std::min<long long>(left, 250)));
        if (ready > 0 || (ready < 0 && errno != EINTR)) {
            return true;  // the read that follows says what is wrong, if anything
        }
        if (whileWaiting) {
            whileWaiting();
        }
    }
}

// Appends up to `most` bytes; 0 at the end of the input, -1 on an error.
ssize_t readAvailable(int descriptor, std::string& into, size_t most) {
    char buffer[65536];
    for (;;) {
        ssize_t got = read(descriptor, buffer, std::min(most, sizeof(buffer)));
        if (got >= 0 || errno != EINTR) {
            if (got > 0) {
                into.append(buffer, static_cast<size_t>(got));
            }
            return got;
        }
    }
}

}  // namespace

std::string ModelImportProtocol::encode(const ModelImportRequest& r) {
    return MessageWriter()
        .text(r.path)
        .text(r.root)
        .text(r.workingFolder)
        .number(r.postProcessing)
        .number(r.logLevel)
        .number(r.maxFileMegabytes)
        .number(r.maxModelTriangles)
        .number(r.maxModelFaceVertices)
        .number(r.maxModelMegabytes)
        .number(r.maxModelSeconds)
        .bytes;
}

// The fields must be read in the order encode writes them. The chain stops at the first one that
// does not fit, leaving `r` partly filled, and bytes left over after the last field make the
// message invalid too.
bool ModelImportProtocol::decode(const std::string& bytes, ModelImportRequest& r) {
    MessageReader reader(bytes);
    return reader.text(r.path) && reader.text(r.root) && reader.text(r.workingFolder) && reader.number(r.postProcessing) &&
           reader.number(r.logLevel) && reader.number(r.maxFileMegabytes) && reader.number(r.maxModelTriangles) &&
           reader.number(r.maxModelFaceVertices) && reader.number(r.maxModelMegabytes) && reader.number(r.maxModelSeconds) &&
           reader.atEnd();
}

std::string ModelImportProtocol::frame(const std::string& content) {
    return MessageWriter().text(content).bytes;
}

// The text keeps its own length inside the record's content, after the level: with a 4-byte int,
// level 2 and "ab" give 14 bytes of content and a record of 23.
std::string ModelImportProtocol::logRecord(int level, const std::string& text) {
    return recordOf(Record::LOG, MessageWriter().number(level).text(text).bytes);
}

std::string ModelImportProtocol::sceneRecord(const void* data, size_t size) {
    return recordOf(Record::SCENE, std::string(static_cast<const char*>(data), size));
}

// No count is written: the names fill the content one after the other, and the reader stops where
// it runs out. Their order carries the mesh index.
std::string ModelImportProtocol::meshNamesRecord(const std::vector<std::string>& names) {
    MessageWriter writer;
    for (const std::string& name : names) {
        writer.text(name);
    }
    return recordOf(Record::MESH_NAMES, writer.bytes);
}

std::string ModelImportProtocol::refusalRecord(const std::string& reason) {
    return recordOf(Record::REFUSED, reason);
}

std::string ModelImportProtocol::endRecord() {
    return recordOf(Record::END, "");
}

ModelImportRecords ModelImportProtocol::readRecords(const std::string& bytes) {
    ModelImportRecords records;
    MessageReader reader(bytes);
    Record kind{};
    std::string content;
    // A record cut off by a crash fails one of the two reads and ends the loop, keeping the
    // records before it. A kind with no branch below is skipped, since its content has already
    // been consumed.
    while (reader.number(kind) && reader.text(content) && kind != Record::END) {
        if (kind == Record::LOG) {
            MessageReader entry(content);
            ModelImportRecords::LogEntry logEntry{};
            if (entry.number(logEntry.level) && entry.text(logEntry.text)) {
                records.log.push_back(std::move(logEntry));
            }
        } else if (kind == Record::SCENE) {
            records.hasScene = true;
            records.scene = std::move(content);
        } else if (kind == Record::MESH_NAMES) {
            MessageReader names(content);
            std::string name;
            while (names.text(name)) {
                records.meshNames.push_back(name);
            }
        } else if (kind == Record::REFUSED) {
            records.refused = true;
            records.refusal = std::move(content);
        }
    }
    return records;
}

bool ModelImportProtocol::writeAll(int descriptor, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // A pipe may take only part of the bytes, so each round continues after what was accepted.
        ssize_t written = write(descriptor, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

bool ModelImportProtocol::readMessage(int descriptor, std::string& message) {
    // The length first, then the bytes it announces; both may come in pieces.
    std::string header;
    while (header.size() < sizeof(uint64_t)) {
        // Asks for no more than the missing header bytes, as anything read beyond them would be
        // lost to the message that follows.
        if (readAvailable(descriptor, header, sizeof(uint64_t) - header.size()) <= 0) {
            return false;
        }
    }
    uint64_t size = 0;
    std::memcpy(&size, header.data(), sizeof(size));
    message.clear();
    while (message.size() < size) {
        if (readAvailable(descriptor, message, static_cast<size_t>(size - message.size())) <= 0) {
            return false;
        }
    }
    return true;
}

// Collects raw bytes and looks only at kinds and lengths. On CLOSED or LATE, `records` may end in
// an incomplete record, which readRecords leaves out.
ModelImportProtocol::ReadEnd ModelImportProtocol::readRecordsToEnd(int descriptor, std::string& records, Deadline deadline,
                                                                   const std::function<void()>& whileWaiting) {
    records.clear();
    // Where the first record not yet known to be whole starts.
    size_t whole = 0;
    for (;;) {
        if (!waitForInput(descriptor, deadline, whileWaiting)) {
            return ReadEnd::LATE;
        }
        // One call brings at most a buffer of 64 KB, so the deadline is looked at again between
        // the pieces of a large scene.
        if (readAvailable(descriptor, records, SIZE_MAX) <= 0) {
            return ReadEnd::CLOSED;
        }
        for (;;) {
            // Made anew after each step and started at `whole`, so records already found complete
            // are not walked again when more bytes arrive.
            MessageReader reader(records, whole);
            Record kind{};
            uint64_t size = 0;
            if (!reader.number(kind) || !reader.number(size) || size > records.size() - reader.at()) {
                break;
            }
            if (kind == Record::END) {
                // Cuts off the end record and anything read after it.
                records.resize(whole);
                return ReadEnd::COMPLETE;
            }
            // The next record starts after this one's content: a first record with 14 bytes of
            // content moves `whole` from 0 to 9 + 14 = 23.
            whole = reader.at() + static_cast<size_t>(size);
        }
    }
}

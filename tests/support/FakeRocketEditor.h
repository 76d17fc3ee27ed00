#pragma once
// A stand-in for the GNU Rocket editor in tests: a TCP server on 127.0.0.1 (on a free port)
// that the test drives step by step from its own thread. Reads wait at most a timeout, so a
// client that never sends fails the test instead of hanging it. Integers go out big-endian,
// as the editor sends them.

#include <cstdint>
#include <functional>
#include <string>

namespace test {

class FakeRocketEditor {
public:
    FakeRocketEditor();
    ~FakeRocketEditor();
    FakeRocketEditor(const FakeRocketEditor&) = delete;
    FakeRocketEditor& operator=(const FakeRocketEditor&) = delete;

    uint16_t port() const { return listenPort; }
    // Takes the next waiting connection; false when none came within the timeout.
    bool accept(int timeoutMs = 5000);
    // Reads the client's greeting and answers with `answer`; false when the greeting was wrong.
    bool greet(const std::string& answer = "hello, demo!");
    // Accepts and greets on a thread of its own while `meanwhile` (a player starting that
    // connects) runs: the client gives up on a greeting that takes two seconds, and loading a
    // demo may take that long on a busy machine. True when the client came and was greeted.
    bool greetWhile(const std::function<void()>& meanwhile);
    // Reads exactly `count` bytes; false when they did not all come within the timeout.
    bool read(size_t count, std::string& bytes, int timeoutMs = 5000);
    // Reads one GET_TRACK command and returns its name; "<bad>" plus what came otherwise.
    std::string readTrackRequest();
    // Reads one SET_ROW command and returns its row; -1 when something else came.
    int64_t readRow();
    // True when the client sent something within the timeout.
    bool hasInput(int timeoutMs);

    void send(const std::string& bytes);
    void sendSetKey(uint32_t track, uint32_t row, float value, uint8_t interpolation);
    void sendDeleteKey(uint32_t track, uint32_t row);
    void sendSetRow(uint32_t row);
    void sendPause(bool pause);
    void sendSave();

    // Ends the current connection (the client sees an orderly close).
    void closeClient();
    // Stops listening: later connection attempts are refused.
    void stopListening();

    static std::string u32(uint32_t value);

private:
    int listenFd = -1;
    int clientFd = -1;
    uint16_t listenPort = 0;
};

}  // namespace test

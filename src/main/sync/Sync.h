#pragma once
// GNU Rocket sync tracks for scripts and shaders: values of named tracks at the current row,
// where the row follows the demo timer. In tool mode a running sync editor supplies and edits
// the tracks live and moves and pauses the timer. The player owns the one instance (through
// getInstance()) and calls update() once a frame; the timer is the player's and not owned.

class Timer;

class Sync {
public:
    // The single SyncRocket, created on first use and destroyed at process exit.
    static Sync& getInstance();

    virtual ~Sync() = default;
    // True when a track of that name exists; creates nothing.
    virtual bool containsVariable(const char* name) = 0;
    // The track's value at the current row, creating the track when it does not exist yet.
    virtual double getVariableCurrentValue(const char* name) = 0;
    // Advances the current row from the timer and serves the editor connection.
    virtual void update() = 0;
    virtual bool exit() = 0;
    virtual bool init(Timer* timer) = 0;

    Timer* getTimer() const { return timer; }
    void setTimer(Timer* timer_) { timer = timer_; }

protected:
    Timer* timer = nullptr;
};

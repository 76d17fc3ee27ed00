#pragma once
// What the hot-reload manager needs from the one who owns the resources and the screen (the
// player): the files to watch, and the demo clock, window title and redraw around a reload.
// It lives beside the manager in io/, below everything it stands for; the player implements
// it and hands itself over before the watcher starts.

#include <vector>

class File;

class FileRefreshTarget {
public:
    virtual ~FileRefreshTarget() = default;

    // Appends every file that may be reloaded, in the order a pass visits them. Called on the
    // watcher thread as well as on the main thread, so it must copy under the owners' locks;
    // the files must stay alive until the watcher has stopped.
    virtual void collectWatchedFiles(std::vector<File*>& files) = 0;

    // The rest runs on the main thread, inside a reload.
    // Puts the window title back to the demo's own, dropping a message the logger put there.
    virtual void resetTitle() = 0;
    virtual bool isTimerPaused() = 0;
    virtual void pauseTimer(bool pause) = 0;
    virtual void forceRedraw() = 0;
    // Files that had failed to load and now loaded: what was set up without them (a definition
    // drawn with a placeholder) may need setting up again. Called once per reload, when any.
    virtual void brokenFilesMended(const std::vector<File*>& files) = 0;
};

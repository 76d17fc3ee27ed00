/*
 * Keeps one pointer to the installed host without ever deleting it; timer() needs that host's
 * getTimer() to be non-null.
 */
#include "script/ScriptHost.h"

#include "time/Timer.h"

namespace {

ScriptHost* installedHost = nullptr;

}  // namespace

ScriptHost* ScriptHost::host() {
    return installedHost;
}

void ScriptHost::setHost(ScriptHost* host) {
    installedHost = host;
}

Timer& ScriptHost::timer() {
    static Timer stopped;
    return installedHost != nullptr ? *installedHost->getTimer() : stopped;
}

#pragma once
// script.json as a watched file: saved while the tool runs (or reloaded with the reload-all
// key), it is read again and the owner is told, so a new length, tempo or song takes effect like
// any other edited file. A broken one keeps the settings before and shows on the error overlay.

#include "io/File.h"

#include <functional>
#include <string>

class DemoSettingsFile : public File {
public:
    explicit DemoSettingsFile(std::string name);

    // Called after the settings were read again successfully.
    void setReloadListener(std::function<void()> listener) { reloadListener = std::move(listener); }
    // The file as it is now counts as read (the player read it at start).
    void markRead();

    bool load() override;
    // Its bytes are not kept (the settings are), so it counts as loaded once made.
    bool isLoaded() override { return true; }

private:
    std::function<void()> reloadListener;
};

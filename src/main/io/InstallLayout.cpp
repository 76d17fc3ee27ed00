/*
 * Derives install paths from the running executable's location, with an empty path standing for
 * unknown.
 */
#include "io/InstallLayout.h"

namespace fs = std::filesystem;

fs::path InstallLayout::programFolder() {
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : self.parent_path();
}

std::vector<fs::path> InstallLayout::helperCandidates(const fs::path& folder, const std::string& helper) {
    // An empty folder would otherwise yield paths relative to the current directory.
    if (folder.empty()) {
        return {};
    }
    return {folder / helper, folder.parent_path() / "lib" / NAME / helper};
}

fs::path InstallLayout::shareFolder(const fs::path& folder) {
    if (folder.empty() || folder.filename() != "bin") {
        return {};
    }
    fs::path share = folder.parent_path() / "share" / NAME;
    std::error_code error;
    // /opt/bin gives /opt/share/engine, but only if examples exists there.
    return fs::is_directory(share / "examples", error) ? share : fs::path();
}

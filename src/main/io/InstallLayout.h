#pragma once
// Where the engine's own files are, found from the running program, so that a copy moved
// anywhere finds them (nothing is looked up by an absolute path fixed at build time):
//   a build folder or a packed release   <dir>/engine, <dir>/engine-model-import
//   an install under any prefix          <prefix>/bin/engine,
//                                        <prefix>/lib/engine/engine-model-import,
//                                        <prefix>/share/engine/ (examples, the built-in files)
// The built-in files are compiled into the engine as well: an install carries them for reading
// and for copying into a demo's "_embedded" folder, never for the engine to load.

#include <filesystem>
#include <string>
#include <vector>

class InstallLayout {
public:
    static constexpr const char* NAME = "engine";

    // The folder of the running program; empty when the system does not say.
    static std::filesystem::path programFolder();
    // Where a program of the engine's (the model import helper) may be, in the order to try,
    // for a program in `programFolder`.
    static std::vector<std::filesystem::path> helperCandidates(const std::filesystem::path& programFolder, const std::string& helper);
    // The installed shared files (<prefix>/share/engine) of a program in `programFolder`;
    // empty when it is not installed so (a build folder, a packed release).
    static std::filesystem::path shareFolder(const std::filesystem::path& programFolder);
    // The same for the running program.
    static std::filesystem::path shareFolder() { return shareFolder(programFolder()); }
};

#pragma once
// Whole files in and out, by plain path (no project lookup; File does that). Used by the
// settings, the image writer and anything else that stores a document: a write goes through
// a temporary file and a rename, so a crash or a full disk never leaves a truncated file.

#include <cstdint>
#include <string>

// The largest file read (limits.maxFileMegabytes): far above any demo's asset, and a file that
// claims more (or a device that never ends) must not take the machine's memory.
uint64_t maxReadBytes();

// Opens a regular file for reading without ever blocking: a FIFO, a device or a folder is
// refused, not waited on, and so is a file above maxReadBytes(). Returns the descriptor and
// the file's size, or -1 with a reason (an empty reason: the file does not exist). Every file
// a demo names is opened through here: a demo folder is downloaded, and a FIFO or /dev/zero in
// it must not stop a party's big screen.
int openRegularFile(const std::string& path, uint64_t& size, std::string& error);
// The reason openRegularFile gives for a FIFO or a device.
extern const char* const NOT_REGULAR_FILE;

// The whole file as bytes; false when it cannot be read (see openRegularFile).
bool readWholeFile(const std::string& path, std::string& content);
// The same, saying why: `error` stays empty when the file does not exist.
bool readWholeFile(const std::string& path, std::string& content, std::string& error);
// Writes text to a file through a temporary file beside it and a rename. A symbolic link is
// written through to its target; an existing file keeps its mode and owner, and a read-only
// one is refused. Returns false with a reason when the file cannot be written; the old file
// is then untouched.
bool writeFileAtomically(const std::string& path, const std::string& content, std::string& error);

#pragma once
// Whole files in and out, by plain path (no project lookup; File does that). Used by the
// settings, the image writer and anything else that stores a document: a write goes through
// a temporary file and a rename, so a crash or a full disk never leaves a truncated file.

#include <string>

// The whole file as bytes; false when it cannot be opened.
bool readWholeFile(const std::string& path, std::string& content);
// Writes text to a file through a temporary file beside it and a rename. Returns false with a
// reason when the file cannot be written; the old file is then untouched.
bool writeFileAtomically(const std::string& path, const std::string& content, std::string& error);

#pragma once
// An editor window showing a text file (a script, a shader, the documentation), read-only,
// with a button that reloads the file through the hot-reload manager.

#include <string>

class File;

class TextEditWidget {
public:
    // The file is not owned; null draws nothing (after logging why).
    explicit TextEditWidget(File* file_) : file(file_) {}

    void Draw(const std::string& title, bool* open);

private:
    File* file;
    bool readOnly = true;
};

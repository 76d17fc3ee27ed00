#pragma once
// One built-in file: its "_embedded/..." name and its bytes, which are constant data of the
// executable (never copied, never freed).

#include <string>

class EmbeddedResource {
public:
    EmbeddedResource(std::string filePath, const unsigned char* data, unsigned long long length);

    const std::string& getFilePath() const { return filePath; }
    const unsigned char* getData() const { return data; }
    unsigned long long length() const { return dataLength; }

private:
    std::string filePath;
    const unsigned char* data;
    unsigned long long dataLength;
};

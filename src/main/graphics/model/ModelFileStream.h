#pragma once
// One file Assimp reads while importing a model, held whole in memory: ModelFileSystem reads it
// with our non-blocking open (a FIFO or a device in a demo folder is refused, not waited on),
// so Assimp itself never opens a file. Read-only; writes fail.

#include <assimp/IOStream.hpp>

#include <string>

class ModelFileStream : public Assimp::IOStream {
public:
    explicit ModelFileStream(std::string bytes);

    size_t Read(void* buffer, size_t size, size_t count) override;
    size_t Write(const void* buffer, size_t size, size_t count) override;
    aiReturn Seek(size_t offset, aiOrigin origin) override;
    size_t Tell() const override { return position; }
    size_t FileSize() const override { return bytes.size(); }
    void Flush() override {}

private:
    std::string bytes;
    size_t position = 0;
};

/*
 * Binds a built-in file's name to its bytes, keeping only a pointer.
 */
#include "io/EmbeddedResource.h"

#include <utility>

EmbeddedResource::EmbeddedResource(std::string filePath_, const unsigned char* data_, unsigned long long length_)
    : filePath(std::move(filePath_)), data(data_), dataLength(length_) {
}

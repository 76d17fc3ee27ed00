/*
 * Tracks a resource's failure state and announces its destruction.
 */
#include "io/ManagedMemoryObject.h"

ManagedMemoryObject::~ManagedMemoryObject() {
    // Derived destructors have already run, so the listener must not use derived members.
    if (destroyListener != nullptr) {
        destroyListener(this);
    }
}

namespace {

// Main thread only, as every load is.
uint64_t failureCount = 0;

}  // namespace

void ManagedMemoryObject::setError(bool error_) {
    error = error_;
    if (!error) {
        setErrorMessage("");
        errorLine = 0;
        errorOrder = 0;
    }
}

void ManagedMemoryObject::setFailure(std::string message, int line) {
    setError(true);
    setErrorMessage(std::move(message));
    errorLine = line > 0 ? line : 0;
    // Pre-increment numbers failures from 1, keeping 0 for none.
    errorOrder = ++failureCount;
}

#include "io/ManagedMemoryObject.h"

ManagedMemoryObject::~ManagedMemoryObject() {
    if (destroyListener != nullptr) {
        destroyListener(this);
    }
}

void ManagedMemoryObject::setError(bool error_) {
    error = error_;
    if (!error) {
        setErrorMessage("");
    }
}

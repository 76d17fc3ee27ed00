#include "io/ManagedMemoryObject.h"

void ManagedMemoryObject::setError(bool error_) {
    error = error_;
    if (!error) {
        setErrorMessage("");
    }
}

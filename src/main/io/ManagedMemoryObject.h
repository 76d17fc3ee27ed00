#pragma once
// Root of every resource, file-backed or not: an error flag with a message, and the name the
// resource caches key their entries by.

#include <string>

class ManagedMemoryObject {
public:
    // Told about every resource being destroyed, so handles to it elsewhere (the scripts')
    // can be invalidated before its memory goes. Null for none.
    using DestroyListener = void (*)(const ManagedMemoryObject* object);
    static void setDestroyListener(DestroyListener listener) { destroyListener = listener; }

    virtual ~ManagedMemoryObject();
    virtual std::string getName() = 0;
    virtual void setError(bool error);
    virtual bool getError() const { return error; }
    virtual void setErrorMessage(std::string message) { errorMessage = std::move(message); }
    virtual std::string getErrorMessage() const { return errorMessage; }

private:
    static inline DestroyListener destroyListener = nullptr;
    std::string errorMessage;
    bool error = false;
};

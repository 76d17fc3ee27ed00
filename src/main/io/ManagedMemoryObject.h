#pragma once
// Root of every resource, file-backed or not: an error flag with a message, and the name the
// resource caches key their entries by.

#include <cstdint>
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

    // A failed load in the words an author needs: what went wrong and, for text the author
    // wrote (scripts, shaders), the line of their own file (0 when no line applies). Stamps the
    // failure with a process-wide order, so the first of several broken files can be told.
    void setFailure(std::string message, int line = 0);
    int getErrorLine() const { return errorLine; }
    // Order of the last setFailure(); 0 while no failure is recorded.
    uint64_t getErrorOrder() const { return errorOrder; }

private:
    static inline DestroyListener destroyListener = nullptr;
    std::string errorMessage;
    bool error = false;
    int errorLine = 0;
    uint64_t errorOrder = 0;
};

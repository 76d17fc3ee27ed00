#pragma once
// Root of every resource, file-backed or not: an error flag with a message, and the name the
// resource caches key their entries by.

#include <string>

class ManagedMemoryObject {
public:
    virtual ~ManagedMemoryObject() = default;
    virtual std::string getName() = 0;
    virtual void setError(bool error);
    virtual bool getError() const { return error; }
    virtual void setErrorMessage(std::string message) { errorMessage = std::move(message); }
    virtual std::string getErrorMessage() const { return errorMessage; }

private:
    std::string errorMessage;
    bool error = false;
};

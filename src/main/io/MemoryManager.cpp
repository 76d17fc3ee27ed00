/*
 * Keeps the caches' shared lock and error check in function-local statics, built on first use.
 */
#include "io/MemoryManager.h"

#include "Logger.h"

namespace {

MemoryManagerBase::ErrorCheck& errorCheck() {
    static MemoryManagerBase::ErrorCheck check;
    return check;
}

}  // namespace

std::recursive_mutex& MemoryManagerBase::getMutex() {
    // Recursive because clear() calls checkErrors() while already holding it.
    static std::recursive_mutex mutex;
    return mutex;
}

void MemoryManagerBase::setErrorCheck(ErrorCheck check) {
    std::lock_guard<std::recursive_mutex> lock(getMutex());
    errorCheck() = std::move(check);
}

bool MemoryManagerBase::checkErrors() {
    std::lock_guard<std::recursive_mutex> lock(getMutex());
    // Calling an empty std::function would throw, so no check means false.
    return errorCheck() ? errorCheck()() : false;
}

void MemoryManagerBase::prepareStatics() {
    getLoggerPrintState();
    getMutex();
    errorCheck();
}

/*
 * Formats a recovery step into a 256-byte buffer, cutting longer text, and logs it behind the
 * caller's prefix.
 */
#include "ui/ImGuiRecovery.h"

#include "Logger.h"

#include <cstdarg>
#include <cstdio>

void logImGuiRecovery(void* prefix, const char* format, ...) {
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    LOG_WARNING("%s: %s", prefix != nullptr ? static_cast<const char*>(prefix) : "ImGui", text);
}

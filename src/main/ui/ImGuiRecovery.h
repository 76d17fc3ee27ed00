#pragma once
// Dear ImGui's recovery from a frame or window left open reports each step it takes through a
// callback; this one logs the step as a warning. The user data is the prefix that says which
// Dear ImGui user is recovering (a null-terminated string, never written).

// Matches ImGuiErrorLogCallback.
void logImGuiRecovery(void* prefix, const char* format, ...);

// The prefix as the callback's user data.
inline void* imGuiRecoveryPrefix(const char* prefix) {
    return const_cast<char*>(prefix);
}

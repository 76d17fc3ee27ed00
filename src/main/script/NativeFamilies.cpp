#include "script/NativeFamilies.h"

const std::vector<NativeFamily>& getNativeFamilies() {
    // Registration order has no effect; a name registered twice is reported and replaced.
    static const std::vector<NativeFamily> families{};
    return families;
}

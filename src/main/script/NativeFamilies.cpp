#include "script/NativeFamilies.h"

const std::vector<NativeFamily>& getNativeFamilies() {
    // Registration order has no effect; a name registered twice is reported and replaced.
    static const std::vector<NativeFamily> families{
        bindImGuiModule,
        bindJsSyncEditorFunctions,
        bindLoggingFunctions,
        bindSettingsFunctions,
        bindInputFunctions,
        bindTimerFunctions,
        bindLoadingFunctions,
        bindScreenFunctions,
        bindInterpolationFunctions,
        bindShaderFunctions,
        bindCameraFunctions,
        bindLightFunctions,
        bindOpenGlFunctions,
        bindModelFunctions,
        bindTextFunctions,
        bindImageFunctions,
        bindFboFunctions,
        bindMeshFunctions,
        bindSocketFunctions,
    };
    return families;
}

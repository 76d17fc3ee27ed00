/*
 * Holds the single list that pairs each family's bind function with the getter of its script
 * reference tables.
 */
#include "script/NativeFamilies.h"

// The list is built on the first call and the same one is returned afterwards. All rows have the
// same two function types, so pairing a bind function with another family's tables would still
// compile: keep both halves of a row from one family.
const std::vector<NativeFamily>& getNativeFamilies() {
    // Registration order has no effect; a name registered twice is reported and replaced.
    static const std::vector<NativeFamily> families{
        {bindImGuiModule, getImGuiTables},
        {bindJsSyncEditorFunctions, getSyncEditorTables},
        {bindLoggingFunctions, getLoggingTables},
        {bindSettingsFunctions, getSettingsTables},
        {bindInputFunctions, getInputTables},
        {bindTimerFunctions, getTimerTables},
        {bindLoadingFunctions, getLoadingTables},
        {bindScreenFunctions, getScreenTables},
        {bindInterpolationFunctions, getInterpolationTables},
        {bindShaderFunctions, getShaderTables},
        {bindCameraFunctions, getCameraTables},
        {bindLightFunctions, getLightTables},
        {bindOpenGlFunctions, getOpenGlTables},
        {bindModelFunctions, getModelTables},
        {bindTextFunctions, getTextTables},
        {bindImageFunctions, getImageTables},
        {bindFboFunctions, getFboTables},
        {bindMeshFunctions, getMeshTables},
        {bindSocketFunctions, getSocketTables},
        {bindShadertoyFunctions, getShadertoyTables},
    };
    return families;
}

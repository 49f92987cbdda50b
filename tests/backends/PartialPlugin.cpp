// Exports a few of the plug-in functions, each counting its calls: a binder must refuse the
// library without calling any of them.
#include <cstdint>

extern "C" {
__attribute__((visibility("default"))) int partial_plugin_calls = 0;
__attribute__((visibility("default"))) int32_t WMV_Init(void) {
    return ++partial_plugin_calls;
}
__attribute__((visibility("default"))) int32_t WMV_GetHandle(void) {
    return ++partial_plugin_calls;
}
__attribute__((visibility("default"))) int32_t WMV_GetLanguageCount(int32_t) {
    return ++partial_plugin_calls;
}
__attribute__((visibility("default"))) int32_t Real_CreateEncoderHandle(void) {
    return ++partial_plugin_calls;
}
__attribute__((visibility("default"))) int32_t Real_GetAudioCodecCount(int32_t) {
    return ++partial_plugin_calls;
}
}

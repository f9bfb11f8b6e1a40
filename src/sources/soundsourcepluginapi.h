#pragma once

// The interface between the host and sound-source plug-in libraries.
//
// A plug-in library exports, under their plain C names:
//   int Tarvo_SoundSourcePluginAPI_getVersion();   (must return 18; older
//       libraries may export it as getSoundSourceAPIVersion instead)
//   tarvo::SoundSourceProvider*
//       Tarvo_SoundSourcePluginAPI_createSoundSourceProvider(int logLevel,
//               int logFlushLevel);   (called once)
//   void Tarvo_SoundSourcePluginAPI_destroySoundSourceProvider(
//           tarvo::SoundSourceProvider*);   (the provider's only deleter)
// The provider object is used through the virtual slots of
// tarvo::SoundSourceProvider, so a plug-in must be built against the same
// headers and compiler ABI as the host.

#define TARVO_SOUNDSOURCEPLUGINAPI_EXPORT extern "C" __attribute__((visibility("default")))

namespace tarvo {

class SoundSourceProvider;

constexpr int kSoundSourcePluginApiVersion = 18;

constexpr const char* kSoundSourcePluginApiGetVersionFunctionName =
        "Tarvo_SoundSourcePluginAPI_getVersion";
// The name under which older libraries export the version function.
constexpr const char* kSoundSourcePluginApiGetVersionLegacyFunctionName =
        "getSoundSourceAPIVersion";
constexpr const char* kSoundSourcePluginApiCreateProviderFunctionName =
        "Tarvo_SoundSourcePluginAPI_createSoundSourceProvider";
constexpr const char* kSoundSourcePluginApiDestroyProviderFunctionName =
        "Tarvo_SoundSourcePluginAPI_destroySoundSourceProvider";

typedef int (*SoundSourcePluginAPI_getVersionFunc)();
typedef SoundSourceProvider* (*SoundSourcePluginAPI_createSoundSourceProviderFunc)(
        int logLevel, int logFlushLevel);
typedef void (*SoundSourcePluginAPI_destroySoundSourceProviderFunc)(
        SoundSourceProvider* pProvider);

} // namespace tarvo

// Exported by the host program (built with exported symbols) for its
// plug-ins; the host never calls them itself.
// The plug-in interface version that the host requires: 18.
TARVO_SOUNDSOURCEPLUGINAPI_EXPORT int Tarvo_SoundSourcePluginAPI_getVersion();
// The program's version text, "2.0.1"; static, NUL-terminated.
TARVO_SOUNDSOURCEPLUGINAPI_EXPORT const char* Tarvo_getVersion();

// A sound-source plug-in for the tests of plug-in loading. Compile
// definitions choose the variant:
//   TEST_PLUGIN_VERSION=<n>           exports the version function with n
//   TEST_PLUGIN_LEGACY_VERSION_NAME   under its legacy name
//   TEST_PLUGIN_NULL_PROVIDER         the factory returns null
//   (no TEST_PLUGIN_VERSION)          exports nothing of the interface
// Every variant exports TestPlugin_callCount(), which counts the calls of
// the interface functions, so that a test can check that none was made.

#include <atomic>

#include "sources/soundsourcepluginapi.h"
#include "sources/soundsourceprovider.h"

namespace {

std::atomic<int> s_callCount{0};

class TestPluginProvider final : public tarvo::SoundSourceProvider {
  public:
    QString getName() const override {
        return QStringLiteral("TestPlugin");
    }
    QStringList getSupportedFileExtensions() const override {
        return QStringList{QStringLiteral("tarvotestplugin")};
    }
    tarvo::SoundSourceProviderPriority getPriorityHint(const QString&) const override {
        return 3;
    }
    tarvo::SoundSourcePointer newSoundSource(const QUrl&) override {
        return tarvo::SoundSourcePointer();
    }
};

} // namespace

TARVO_SOUNDSOURCEPLUGINAPI_EXPORT int TestPlugin_callCount() {
    return s_callCount.load();
}

#ifdef TEST_PLUGIN_VERSION

#ifdef TEST_PLUGIN_LEGACY_VERSION_NAME
TARVO_SOUNDSOURCEPLUGINAPI_EXPORT int getSoundSourceAPIVersion() {
#else
TARVO_SOUNDSOURCEPLUGINAPI_EXPORT int Tarvo_SoundSourcePluginAPI_getVersion() {
#endif
    ++s_callCount;
    return TEST_PLUGIN_VERSION;
}

TARVO_SOUNDSOURCEPLUGINAPI_EXPORT tarvo::SoundSourceProvider*
Tarvo_SoundSourcePluginAPI_createSoundSourceProvider(int, int) {
    ++s_callCount;
#ifdef TEST_PLUGIN_NULL_PROVIDER
    return nullptr;
#else
    return new TestPluginProvider();
#endif
}

TARVO_SOUNDSOURCEPLUGINAPI_EXPORT void Tarvo_SoundSourcePluginAPI_destroySoundSourceProvider(
        tarvo::SoundSourceProvider* pProvider) {
    ++s_callCount;
    delete pProvider;
}

#endif

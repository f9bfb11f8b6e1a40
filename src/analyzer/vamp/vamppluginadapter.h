#pragma once

#include <vamp-hostsdk/Plugin.h>
#include <vamp-hostsdk/PluginHostAdapter.h>
#include <vamp-hostsdk/PluginLoader.h>

#include <QString>

#include <memory>

namespace tarvo {

// Owns one loaded Vamp plug-in. Every call into plug-in code and every use
// of the SDK's shared loader runs under one process-wide mutex.
class VampPluginAdapter {
  public:
    VampPluginAdapter() = default;
    virtual ~VampPluginAdapter();

    VampPluginAdapter(const VampPluginAdapter&) = delete;
    VampPluginAdapter& operator=(const VampPluginAdapter&) = delete;

    // Empty without a loader.
    static Vamp::HostExt::PluginLoader::PluginKey composePluginKey(
            const std::string& libraryName, const std::string& identifier);
    // The folders the SDK searches, after "VAMP_PATH" was set up.
    static std::vector<std::string> getPluginPath();

    void loadPlugin(Vamp::HostExt::PluginLoader::PluginKey key,
            float inputSampleRate, int adapterFlags);
    bool isPluginLoaded() const {
        return static_cast<bool>(m_pPlugin);
    }

    bool initialise(size_t inputChannels, size_t stepSize, size_t blockSize);
    Vamp::Plugin::FeatureSet process(
            const float* const* inputBuffers, Vamp::RealTime timestamp);
    Vamp::Plugin::FeatureSet getRemainingFeatures();

    Vamp::Plugin::OutputList getOutputDescriptors() const;
    size_t getPreferredBlockSize() const;
    size_t getPreferredStepSize() const;
    std::string getIdentifier() const;
    std::string getName() const;

    // Appends the program's own plug-in folder to "VAMP_PATH" (":" between
    // folders) and sets it for the process. Runs once, before the loader.
    static void setUpVampPath();

  private:
    static Vamp::HostExt::PluginLoader* loader();

    std::unique_ptr<Vamp::Plugin> m_pPlugin;
    std::string m_identifier;
    std::string m_name;
    Vamp::Plugin::OutputList m_outputs;
    size_t m_preferredBlockSize = 0;
    size_t m_preferredStepSize = 0;
};

} // namespace tarvo

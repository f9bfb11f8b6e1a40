/*
 * Tests loading SoundSource plug-ins from shared libraries built next to the test executable, and
 * the two version functions that the program itself exports to them. The loading tests open the
 * same library a second time through a probe, so the plug-in's own call counter shows which
 * functions the host called. Successful loads are expected to be kept for the process and failed
 * ones to leave nothing behind. Rejections are also checked through the captured log messages.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include "sources/soundsourcepluginapi.h"
#include "sources/soundsourcepluginlibrary.h"
#include "sources/soundsourceproviderregistry.h"
#include "test/unit/messagecapture.h"

namespace tarvo {

namespace {

// The path starts at the executable's folder, not the working directory, so the tests find their
// plug-ins wherever they are started. For "testplugin-ok" it ends in
// test-plugins/testplugin-ok.so.
QString testPluginPath(const QString& name) {
    return QDir(QCoreApplication::applicationDirPath())
            .absoluteFilePath(QStringLiteral("test-plugins/%1.so").arg(name));
}

// Keeps a test plug-in mapped while the host loads and unloads it, so that
// its call counter can be read afterwards.
class PluginProbe {
  public:
    // dlopen() hands out the same mapping for a file that is already open and only counts the
    // reference, so the probe and the host see one counter. RTLD_NOW makes an unresolved symbol
    // fail here instead of at the first call.
    explicit PluginProbe(const QString& path)
            : m_handle(dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL)) {
    }
    ~PluginProbe() {
        // This gives up only the probe's own reference; a library that the host still holds stays
        // mapped.
        if (m_handle) {
            dlclose(m_handle);
        }
    }
    bool isLoaded() const {
        return m_handle != nullptr;
    }
    // Calls of the plug-in's interface functions so far.
    int callCount() const {
        // Check isLoaded() first: with a null handle dlsym() would not search this plug-in. A
        // library without the counter function yields -1.
        const auto callCountFunc =
                reinterpret_cast<int (*)()>(dlsym(m_handle, "TestPlugin_callCount"));
        return callCountFunc ? callCountFunc() : -1;
    }

  private:
    void* m_handle;
};

// All fragments have to occur in one and the same message, in any order; fragments spread over two
// messages do not match. An empty fragment list matches as soon as there is any message.
bool containsMessage(const QStringList& messages, const QStringList& fragments) {
    for (const QString& message : messages) {
        bool all = true;
        for (const QString& fragment : fragments) {
            all = all && message.contains(fragment);
        }
        if (all) {
            return true;
        }
    }
    return false;
}

TEST(SoundSourcePluginLibraryTest, HostExportsInterfaceVersionAndProgramVersion) {
    // A null file name opens the running program itself. dlsym() then finds only symbols in its
    // dynamic symbol table, so the lookups fail if the executable is linked without exporting
    // them.
    void* pProgram = dlopen(nullptr, RTLD_NOW);
    ASSERT_NE(nullptr, pProgram);
    const auto getApiVersion = reinterpret_cast<int (*)()>(
            dlsym(pProgram, "Tarvo_SoundSourcePluginAPI_getVersion"));
    const auto getVersion = reinterpret_cast<const char* (*)()>(
            dlsym(pProgram, "Tarvo_getVersion"));
    ASSERT_NE(nullptr, getApiVersion);
    ASSERT_NE(nullptr, getVersion);
    EXPECT_EQ(18, getApiVersion());
    EXPECT_STREQ("2.0.1", getVersion());
    dlclose(pProgram);
}

TEST(SoundSourcePluginLibraryTest, MatchingVersionLoadsOnceAndRegistersItsProvider) {
    for (const QString& name : {QStringLiteral("testplugin-ok"),
                 QStringLiteral("testplugin-legacy")}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = testPluginPath(name);
        PluginProbe probe(path);
        ASSERT_TRUE(probe.isLoaded()) << dlerror();
        // The counter lives in the mapped library and may already have advanced in an earlier run,
        // so only differences from this value are compared.
        const int callsBefore = probe.callCount();

        // Loaded libraries are kept for the process: a repeated run of this
        // test finds them loaded.
        static QSet<QString> s_loadedBefore;
        const int firstLoadCalls = s_loadedBefore.contains(path) ? 0 : 2;
        s_loadedBefore.insert(path);

        const SoundSourcePluginLibraryPointer pLibrary = SoundSourcePluginLibrary::load(path);
        ASSERT_TRUE(pLibrary);
        EXPECT_EQ(kSoundSourcePluginApiVersion, pLibrary->getApiVersion());
        // The version function and the factory, once each.
        EXPECT_EQ(callsBefore + firstLoadCalls, probe.callCount());
        const SoundSourceProviderPointer pProvider = pLibrary->getSoundSourceProvider();
        ASSERT_TRUE(pProvider);
        EXPECT_EQ("TestPlugin", pProvider->getName().toStdString());

        // Loaded libraries are kept: no function is called again.
        EXPECT_EQ(pLibrary, SoundSourcePluginLibrary::load(path));
        EXPECT_EQ(callsBefore + firstLoadCalls, probe.callCount());

        // A registry local to the test, so exactly one registration can be expected for the
        // extension.
        SoundSourceProviderRegistry registry;
        registry.registerPluginLibrary(pLibrary);
        const QList<SoundSourceProviderRegistration> registrations =
                registry.getRegistrationsForFileExtension(QStringLiteral("tarvotestplugin"));
        ASSERT_EQ(1, registrations.size());
        EXPECT_EQ(pLibrary, registrations.front().getPluginLibrary());
        EXPECT_EQ(pProvider, registrations.front().getProvider());
        EXPECT_EQ(3, registrations.front().getProviderPriority());
    }
}

TEST(SoundSourcePluginLibraryTest, RejectedLibrariesCallNothingBeyondTheirVersion) {
    struct Case {
        const char* name;
        // Calls of the plug-in's functions that one load makes.
        int calls;
        QStringList firstWarning;
        QStringList secondWarning;
    };
    // The call counts show how far each load gets. A wrong version stops after the version
    // function (1), a library lacking that function has nothing to call (0), and a null provider
    // is noticed only after version function and factory have both run (2).
    const Case cases[] = {
            {"testplugin-wrongversion", 1,
                    {"Incompatible SoundSource plugin API version", "17", "<>", "18"},
                    {"Incompatible SoundSource plugin", "testplugin-wrongversion"}},
            {"testplugin-notaplugin", 0,
                    {"Failed to resolve SoundSource plugin API function",
                            "Tarvo_SoundSourcePluginAPI_getVersion"},
                    {"Incompatible SoundSource plugin", "testplugin-notaplugin"}},
            {"testplugin-nullprovider", 2,
                    {"Failed to create SoundSource provider for plugin library",
                            "testplugin-nullprovider"},
                    {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = testPluginPath(QString::fromLatin1(c.name));
        PluginProbe probe(path);
        ASSERT_TRUE(probe.isLoaded()) << dlerror();
        const int callsBefore = probe.callCount();
        {
            MessageCapture capture;
            EXPECT_FALSE(SoundSourcePluginLibrary::load(path));
            EXPECT_EQ(callsBefore + c.calls, probe.callCount());
            EXPECT_TRUE(containsMessage(capture.messages(), c.firstWarning))
                    << capture.messages().join('\n').toStdString();
            // An empty list means that no second warning is expected; searching for it would match
            // any message and check nothing.
            if (!c.secondWarning.isEmpty()) {
                EXPECT_TRUE(containsMessage(capture.messages(), c.secondWarning))
                        << capture.messages().join('\n').toStdString();
            }
        }
        // Nothing is kept of a failed library: the next load tries again.
        EXPECT_FALSE(SoundSourcePluginLibrary::load(path));
        // Counted from before the first load: for the null provider two loads of two calls make 4.
        // A failed library that was remembered would stop at 2.
        EXPECT_EQ(callsBefore + 2 * c.calls, probe.callCount());
    }
}

TEST(SoundSourcePluginLibraryTest, FileThatIsNoLibraryFailsToLoad) {
    QTemporaryDir tempDir;
    ASSERT_TRUE(tempDir.isValid());
    const QString path = tempDir.filePath(QStringLiteral("notalibrary.so"));
    QFile file(path);
    // The file exists and is readable, so the load fails because of its content and not because of
    // a missing path.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("This is not a shared library.\n");
    file.close();

    MessageCapture capture;
    EXPECT_FALSE(SoundSourcePluginLibrary::load(path));
    EXPECT_TRUE(containsMessage(capture.messages(),
            {"Failed to dynamically load plugin library", "notalibrary.so"}))
            << capture.messages().join('\n').toStdString();
}

} // namespace

} // namespace tarvo

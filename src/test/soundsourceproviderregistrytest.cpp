/*
 * Checks the order in which a registry lists the providers for a file extension. Stub providers
 * with telling names are registered, some for all their extensions with their own priority hint,
 * others for one extension with an explicit priority. The test then reads the names back per
 * extension and compares them with the expected order. A second round adds providers for one
 * extension and checks that the list of the other doesn't change.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "sources/soundsourceproviderregistry.h"

namespace tarvo {

namespace {

const QString kTestExtension1 = QStringLiteral("ext1");
const QString kTestExtension2 = QStringLiteral("ext2");

// A provider that just reports the name, extensions and priority it was built with, so a test
// controls everything the registry can ask of it.
class TestSoundSourceProvider : public SoundSourceProvider {
  public:
    TestSoundSourceProvider(QString name, QStringList fileExtensions, int priorityHint)
            : m_name(std::move(name)),
              m_fileExtensions(std::move(fileExtensions)),
              m_priorityHint(priorityHint) {
    }

    QString getName() const override {
        return m_name;
    }

    QStringList getSupportedFileExtensions() const override {
        return m_fileExtensions;
    }

    // Gives the same hint for each extension, since the argument is not used.
    SoundSourceProviderPriority getPriorityHint(const QString&) const override {
        return m_priorityHint;
    }

    SoundSourcePointer newSoundSource(const QUrl&) override {
        // A null source is enough, as the tests here look at registrations and don't open files.
        return SoundSourcePointer();
    }

  private:
    const QString m_name;
    const QStringList m_fileExtensions;
    const int m_priorityHint;
};

class SoundSourceProviderRegistryTest : public testing::Test {
  protected:
    void SetUp() override {
        m_supportedFileExtensions.append(kTestExtension1);
        m_supportedFileExtensions.append(kTestExtension2);
    }

    // Forwards to the static overload with both test extensions. It can't be static itself,
    // because it reads the list that SetUp fills.
    SoundSourceProviderPointer createProvider(const QString& name, int priorityHint) {
        return createProvider(name, m_supportedFileExtensions, priorityHint);
    }

    static SoundSourceProviderPointer createProvider(
            const QString& name, const QStringList& fileExtensions, int priorityHint) {
        return SoundSourceProviderPointer(
                new TestSoundSourceProvider(name, fileExtensions, priorityHint));
    }

    static QStringList providerNamesForFileExtension(
            const SoundSourceProviderRegistry& registry, const QString& fileExtension) {
        QStringList providerNames;
        const QList<SoundSourceProviderRegistration> registrations =
                registry.getRegistrationsForFileExtension(fileExtension);
        // Keeps the registry's order, as that order is what the tests compare.
        for (const SoundSourceProviderRegistration& registration : registrations) {
            providerNames.append(registration.getProvider()->getName());
        }
        return providerNames;
    }

    // The names of this test are chosen so that the registration order by
    // descending priority (and, among equal priorities, the latest first)
    // is strictly descending by name: each name must be less than the one
    // before it.
    static bool expectSortedStringList(const QStringList& sortedStrings) {
        QString previousString;
        for (const QString& nextString : sortedStrings) {
            // A default QString is null, so the first name has nothing to be compared with. An
            // empty list or a single name therefore counts as sorted.
            if (!previousString.isNull()) {
                // Names compare as text, so the two-digit numbers matter: Test09 is less than
                // Test10, but Test9 would not be. Two equal names fail as well.
                EXPECT_LT(nextString, previousString);
                if (!(nextString < previousString)) {
                    return false;
                }
            }
            previousString = nextString;
        }
        return true;
    }

    QStringList m_supportedFileExtensions;
};

TEST_F(SoundSourceProviderRegistryTest, registerProviders) {
    SoundSourceProviderRegistry cut;

    // registerProvider enters the provider for both of its extensions, at priority 2 from its
    // hint.
    cut.registerProvider(createProvider("Test04", 2));
    cut.registerProvider(createProvider("Test02", 1));
    cut.registerProvider(createProvider("Test00", 0));
    cut.registerProvider(createProvider("Test01", 0));
    cut.registerProvider(createProvider("Test10", 4));
    cut.registerProviderForFileExtension(kTestExtension1, createProvider("Test05", 2), 2);
    // The explicit 4 counts, not the hint 2. Test10 already has priority 4 for this extension, so
    // Test11, being later, goes in front of it.
    cut.registerProviderForFileExtension(kTestExtension1, createProvider("Test11", 2), 4);
    cut.registerProviderForFileExtension(kTestExtension1, createProvider("Test03", 2), 1);
    cut.registerProviderForFileExtension(kTestExtension1, createProvider("Test08", 2), 3);
    cut.registerProviderForFileExtension(kTestExtension1, createProvider("Test09", 2), 3);

    // Joining the lists compares the order as well as the content, and a failure prints both as
    // readable text.
    EXPECT_EQ(m_supportedFileExtensions.join(' ').toStdString(),
            cut.getRegisteredFileExtensions().join(' ').toStdString());
    const QStringList providerNames1Round1 = providerNamesForFileExtension(cut, kTestExtension1);
    EXPECT_EQ(10, providerNames1Round1.size());
    EXPECT_TRUE(expectSortedStringList(providerNames1Round1));
    EXPECT_EQ("Test11 Test10 Test09 Test08 Test05 Test04 Test03 Test02 Test01 Test00",
            providerNames1Round1.join(' ').toStdString());
    const QStringList providerNames2Round1 = providerNamesForFileExtension(cut, kTestExtension2);
    // Test03, Test05, Test08, Test09 and Test11 support this extension too, but were registered
    // for the other one only, so they must not show up here.
    EXPECT_EQ(5, providerNames2Round1.size());
    EXPECT_TRUE(expectSortedStringList(providerNames2Round1));
    EXPECT_EQ("Test10 Test04 Test02 Test01 Test00",
            providerNames2Round1.join(' ').toStdString());

    cut.registerProvider(createProvider("Test06", QStringList(kTestExtension2), 2));
    // Here the hint is higher than the explicit priority. With 2, Test07 lands before Test06 and
    // behind Test10; with the hint 4 it would come first.
    cut.registerProviderForFileExtension(
            kTestExtension2, createProvider("Test07", QStringList(kTestExtension2), 4), 2);

    EXPECT_EQ(m_supportedFileExtensions.join(' ').toStdString(),
            cut.getRegisteredFileExtensions().join(' ').toStdString());
    const QStringList providerNames1Round2 = providerNamesForFileExtension(cut, kTestExtension1);
    EXPECT_EQ(providerNames1Round1.join(' ').toStdString(),
            providerNames1Round2.join(' ').toStdString());
    const QStringList providerNames2Round2 = providerNamesForFileExtension(cut, kTestExtension2);
    EXPECT_EQ(providerNames2Round1.size() + 2, providerNames2Round2.size());
    EXPECT_TRUE(expectSortedStringList(providerNames2Round2));
    EXPECT_EQ("Test10 Test07 Test06 Test04 Test02 Test01 Test00",
            providerNames2Round2.join(' ').toStdString());
}

} // namespace

} // namespace tarvo

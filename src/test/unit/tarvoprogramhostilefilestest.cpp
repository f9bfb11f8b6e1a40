#include "preferences/usersettings.h"
#include "test/unit/tarvoprogramfixture.h"

namespace {

const QString kSkinBoxTitle = QStringLiteral("^Error in skin file");

bool writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

// A shared preset nested 60,000 deep in the user's preset folder and a
// shared skin whose entities expand to gigabytes, named in the settings:
// the program starts on its default skin, shows its window and says which
// file it left out and which limit it passed.
TEST_F(TarvoProgramTest, HostileSharedXmlIsLeftOutAndTheProgramStarts) {
    const QString preset = settingsFile(QStringLiteral("controllers/Deep Pad.midi.xml"));
    ASSERT_TRUE(writeFile(preset,
            "<?xml version=\"1.0\"?>\n<controller><info><name>Deep Pad</name></info>" +
                    QByteArray("<n>").repeated(60000) + QByteArray("</n>").repeated(60000) +
                    "</controller>\n"));
    // An entity chain declared top level first: 453 bytes that expand to
    // gigabytes in a tree reader.
    QByteArray chain = "<!DOCTYPE skin [\n";
    for (int level = 8; level > 0; --level) {
        chain += "<!ENTITY a" + QByteArray::number(level) + " \"" +
                QByteArray("&a" + QByteArray::number(level - 1) + ";").repeated(10) + "\">\n";
    }
    chain += "<!ENTITY a0 \"xxxxxxxxxx\">\n]>\n<skin><WidgetGroup><ObjectName>&a8;</ObjectName>"
             "</WidgetGroup></skin>\n";
    const QString skinFolder = m_music.filePath(QStringLiteral("Shared Skin"));
    const QString skinXml = QDir(skinFolder).filePath(QStringLiteral("skin.xml"));
    ASSERT_TRUE(writeFile(skinXml, chain));
    {
        UserSettings settings(settingsFile(QStringLiteral("tarvo.cfg")));
        settings.setValue(ConfigKey(QStringLiteral("[Config]"), QStringLiteral("ResizableSkin")),
                skinFolder);
        ASSERT_TRUE(settings.save());
    }

    start({}, QProcessEnvironment::systemEnvironment());
    // The skin's box, over the window on the default skin.
    ASSERT_TRUE(waitWhileRunning([&] { return windowShown(kSkinBoxTitle); }, kStartMs))
            << output().toStdString();
    const QString skinReason = skinXml +
            QStringLiteral(": XML document type declares entities or attribute defaults (an "
                           "internal subset), which are not read at line 1, column 16");
    EXPECT_TRUE(printed(QStringLiteral("Skin not loaded: ") + skinReason))
            << output().toStdString();
    sendKeys(kSkinBoxTitle, {QStringLiteral("Return")});
    ASSERT_TRUE(waitWhileRunning([&] { return !windowShown(kSkinBoxTitle); }, kStartMs));

    ASSERT_TRUE(waitWhileRunning([&] { return printed(QStringLiteral("Window shown")); },
            kStartMs))
            << output().toStdString();
    EXPECT_TRUE(windowShown(kMainWindowTitle));
    // The preset is read when the controllers are enumerated.
    EXPECT_TRUE(waitWhileRunning(
            [&] {
                return printed(QStringLiteral("Error parsing XML file %1: XML elements nested "
                                              "deeper than 256 levels at line 2, column ")
                                       .arg(preset));
            },
            kStartMs))
            << output().toStdString();
    EXPECT_TRUE(running());
    quit();
}

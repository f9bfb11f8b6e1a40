#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "preferences/usersettings.h"
#include "test/unit/tarvoprogramfixture.h"

namespace {

// The program's resources with one more skin: each entry links to the
// program's own, and the skin "Hostile" is the project skin whose first
// deck template sets a variable by a script that recurses through a
// getter, catching its own overflows.
bool makeResourcesWithHostileSkin(const QString& root) {
    const QDir resources(QDir::current().absoluteFilePath(QStringLiteral("res")));
    for (const QFileInfo& entry :
            resources.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (entry.fileName() != QLatin1String("skins") &&
                !QFile::link(entry.absoluteFilePath(), root + "/" + entry.fileName())) {
            return false;
        }
    }
    const QDir skins(resources.filePath(QStringLiteral("skins")));
    const QString hostile = root + QStringLiteral("/skins/Hostile");
    if (!QDir().mkpath(hostile)) {
        return false;
    }
    for (const QFileInfo& skin : skins.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!QFile::link(skin.absoluteFilePath(), root + "/skins/" + skin.fileName())) {
            return false;
        }
    }
    const QDir quorne(skins.filePath(QStringLiteral("Quorne")));
    if (!programtest::copySkinFiles(quorne, hostile, {QStringLiteral("skin.xml")})) {
        return false;
    }
    QFile original(quorne.filePath(QStringLiteral("skin.xml")));
    if (!original.open(QIODevice::ReadOnly)) {
        return false;
    }
    QByteArray xml = original.readAll();
    const QByteArray deck = "<Template src=\"skin:deck.xml\">";
    const int at = xml.indexOf(deck);
    if (at < 0) {
        return false;
    }
    xml.insert(at + deck.size(),
            "<SetVariable name=\"hostile\" expression=\"var o = { get x() { try { return this.x; }"
            " catch (e) { return this.x; } } }; o.x;\"/>");
    QFile skin(hostile + QStringLiteral("/skin.xml"));
    return skin.open(QIODevice::WriteOnly) && skin.write(xml) == xml.size();
}

} // namespace

// A skin named in the settings whose script would keep the program busy
// before the window: the script's limit stops it, the log says which file
// and why, and the window comes with the rest of the skin.
TEST_F(TarvoProgramTest, ASkinScriptThatRecursesIsStoppedAndTheWindowComes) {
    QTemporaryDir resources;
    ASSERT_TRUE(resources.isValid());
    ASSERT_TRUE(makeResourcesWithHostileSkin(resources.path()));
    {
        UserSettings settings(settingsFile(QStringLiteral("tarvo.cfg")));
        settings.setValue(ConfigKey(QStringLiteral("[Config]"), QStringLiteral("ResizableSkin")),
                QStringLiteral("Hostile"));
        ASSERT_TRUE(settings.save());
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_music.filePath("config"));
    m_pProgram = std::make_unique<QProcess>();
    m_pProgram->setProcessEnvironment(environment);
    m_pProgram->setProcessChannelMode(QProcess::MergedChannels);
    m_pProgram->start(QCoreApplication::applicationDirPath() + QStringLiteral("/tarvo"),
            {QStringLiteral("--settings-path"), m_settings.path(),
                    QStringLiteral("--resource-path"), resources.path(),
                    QStringLiteral("--log-level"), QStringLiteral("2")});
    ASSERT_TRUE(m_pProgram->waitForStarted(kStartMs));
    // The user is told in a box, which names the file too.
    const QString stoppedTitle = QStringLiteral("^Skin scripts stopped$");
    ASSERT_TRUE(waitWhileRunning([&] { return windowShown(stoppedTitle); }, kStartMs))
            << output().toStdString();
    sendKeys(stoppedTitle, {QStringLiteral("Escape")});
    ASSERT_TRUE(waitWhileRunning([&] { return printed(QStringLiteral("Window shown")); },
            kStartMs))
            << output().toStdString();
    const QString log = output();
    EXPECT_EQ(1, log.count(QStringLiteral("Script stopped after"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QRegularExpression(
            QStringLiteral("Script stopped after 1000 ms: [^\\n]*Hostile/skin\\.xml:[0-9]+;"))))
            << log.toStdString();
    quit();
}

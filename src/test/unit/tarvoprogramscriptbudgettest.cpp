#include <QDirIterator>

#include "test/unit/tarvoprogramfixture.h"

namespace {

const QString kStoppedTitle = QStringLiteral("^Skin scripts stopped$");
// Each template's script does a fixed piece of work (about 60 ms of
// processor time here), far within the limit of one run; together they
// take longer than the skin's scripts may, on a machine several times
// faster too. Work rather than a wait on the clock: the limits count the
// thread's processor time, which a wait on a busy machine hardly spends.
constexpr int kTemplateTurns = 2000000;
constexpr int kTemplates = 400;

// The program's resources as links, with a skin of the test's own beside
// the shipped ones.
bool makeResources(const QString& path, const QString& skinName, const QString& skinXml,
        const QString& templateXml) {
    if (!programtest::linkShippedResources(path, skinName)) {
        return false;
    }
    const QDir resources(path);
    const QDir skin(resources.filePath(QStringLiteral("skins/") + skinName));
    for (const auto& file : {qMakePair(QStringLiteral("skin.xml"), skinXml),
                 qMakePair(QStringLiteral("t.xml"), templateXml)}) {
        QFile out(skin.filePath(file.first));
        if (!out.open(QIODevice::WriteOnly) || out.write(file.second.toUtf8()) < 0) {
            return false;
        }
    }
    return true;
}

} // namespace

// A skin named in the settings whose template scripts each stay within the
// limit of one run, yet take longer than all of the skin's may: its
// scripts stop at that limit, a box names the skin file and the limit, the
// skin loads with its defaults and the program quits as ever, its
// settings written.
TEST_F(TarvoProgramTest, ASkinWhoseScriptsTakeTooLongInAllIsStoppedAndNamed) {
    QString templates;
    for (int i = 0; i < kTemplates; ++i) {
        templates += QStringLiteral("<Template src=\"skin:t.xml\"/>");
    }
    const QString resources = m_music.filePath(QStringLiteral("res"));
    ASSERT_TRUE(makeResources(resources,
            QStringLiteral("Spender"),
            QStringLiteral("<skin><Layout>horizontal</Layout><MinimumSize>640,480</MinimumSize>"
                           "<Children>%1</Children></skin>")
                    .arg(templates),
            QStringLiteral("<Template><Label><ObjectName><Variable expression=\"var s = 0; "
                           "for (var i = 0; i &lt; %1; ++i) { s += i; } 'spent'\"/>"
                           "</ObjectName></Label></Template>")
                    .arg(kTemplateTurns)));
    {
        QFile settings(settingsFile(QStringLiteral("tarvo.cfg")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("[Config]\nResizableSkin Spender\n");
    }
    start({QStringLiteral("--resource-path"), resources}, QProcessEnvironment::systemEnvironment());
    ASSERT_TRUE(waitWhileRunning([&] { return windowShown(kStoppedTitle); }, kStartMs))
            << output().toStdString();
    const QString skinFile = QDir(resources).filePath(QStringLiteral("skins/Spender/skin.xml"));
    const QString byBudget =
            QStringLiteral("stopped after the scripts of the skin %1 took 3000 ms in all")
                    .arg(skinFile);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers' own memory grows the program's while the scripts run,
    // so there the memory limit may stop them first.
    const QString byMemory = QStringLiteral(
            "Script stopped after growing its memory by more than 256 MB: skin:t.xml");
#else
    const QString byMemory = byBudget;
#endif
    // The line comes before the box; the pipe may bring it later.
    EXPECT_TRUE(waitWhileRunning([&] { return printed(byBudget) || printed(byMemory); }, kStartMs))
            << output().toStdString();
    sendKeys(kStoppedTitle, {QStringLiteral("Escape")});
    ASSERT_TRUE(waitWhileRunning([&] { return !windowShown(kStoppedTitle); }, kStartMs));
    ASSERT_TRUE(waitWhileRunning([&] { return printed(QStringLiteral("Window shown")); }, kStartMs))
            << output().toStdString();
    EXPECT_EQ(1,
            output().count(QStringLiteral("stopped after the scripts of the skin")) +
                    (byMemory == byBudget ? 0 : output().count(byMemory)))
            << output().toStdString();
    quit();
    QFile settings(settingsFile(QStringLiteral("tarvo.cfg")));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(settings.readAll());
    EXPECT_TRUE(written.contains(QStringLiteral("ResizableSkin Spender"))) << written.toStdString();
    // The program's own entries, written at the quit.
    EXPECT_TRUE(written.contains(QStringLiteral("[Master]"))) << written.toStdString();
}

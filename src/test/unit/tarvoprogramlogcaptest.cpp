/*
 * Runs the real program with a skin whose script sends a text of 2^24 characters to the log twice,
 * and checks that the log file and the process output each keep one short, marked line per
 * message. The helpers first build a resource folder that is mostly links to the program's own
 * resources, plus the altered skin. The test then writes the settings, starts the process, waits
 * for its window and quits it before it reads the log file.
 */
#include "test/unit/tarvoprogramfixture.h"

#include <QFileInfo>

#include "util/cuttext.h"

using namespace programtest;

namespace {

// The program's resources, as it finds them beside its build folder.
QString programResources() {
    // The first candidate that holds the default skin's file wins, and an empty string means that
    // neither does. The canonical path has no ".." or links in it.
    const QDir build(QCoreApplication::applicationDirPath());
    for (const QString& candidate : {build.filePath(QStringLiteral("../res")),
                 build.filePath(QStringLiteral("res"))}) {
        if (QFileInfo(candidate + QStringLiteral("/skins/Quorne/skin.xml")).exists()) {
            return QDir(candidate).canonicalPath();
        }
    }
    return QString();
}

// Links the direct entries of one folder into another, hidden ones too. It stops at the first link
// that fails, for example because the name is already taken, and leaves the earlier links in
// place.
bool linkEntries(const QDir& from, const QDir& to, const QStringList& except) {
    for (const QFileInfo& entry :
            from.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (except.contains(entry.fileName())) {
            continue;
        }
        if (!QFile::link(entry.absoluteFilePath(), to.filePath(entry.fileName()))) {
            return false;
        }
    }
    return true;
}

// A resource folder with the program's resources and one more skin, "Loud":
// the default skin whose first child sets a variable by a script that
// gives a 2^24-character text to console.warn and print.
bool makeLoudResources(const QString& folder) {
    const QString resources = programResources();
    if (resources.isEmpty()) {
        return false;
    }
    const QDir source(resources);
    const QDir target(folder);
    // The skins folder must be a real one here: through a link, mkpath would create "Loud" inside
    // the program's own resources.
    if (!linkEntries(source, target, {QStringLiteral("skins")}) ||
            !target.mkpath(QStringLiteral("skins/Loud"))) {
        return false;
    }
    const QDir skins(target.filePath(QStringLiteral("skins")));
    const QDir quorne(source.filePath(QStringLiteral("skins/Quorne")));
    if (!QFile::link(quorne.absolutePath(), skins.filePath(QStringLiteral("Quorne"))) ||
            !copySkinFiles(quorne, skins.filePath(QStringLiteral("Loud")),
                    {QStringLiteral("skin.xml")})) {
        return false;
    }
    QFile original(quorne.filePath(QStringLiteral("skin.xml")));
    if (!original.open(QIODevice::ReadOnly)) {
        return false;
    }
    QByteArray xml = original.readAll();
    // Finds the first such tag, written without attributes; a skin file that lacks it makes the
    // helper fail.
    const int children = xml.indexOf("<Children>");
    if (children < 0) {
        return false;
    }
    // The script sits in a double-quoted XML attribute, hence the single quotes and the escaped
    // "less than" sign. Doubling one character 24 times gives 16,777,216.
    xml.insert(children + static_cast<int>(qstrlen("<Children>")),
            "\n<SetVariable name=\"loud\" expression=\"(function () { var s = 'x'; "
            "for (var i = 0; i &lt; 24; ++i) { s += s; } console.warn('loud', s); "
            "print('printed', s); return '1'; })()\"/>\n");
    QFile loud(skins.filePath(QStringLiteral("Loud/skin.xml")));
    return loud.open(QIODevice::WriteOnly) && loud.write(xml) == xml.size();
}

} // namespace

// A skin named in the settings that writes a 16M-character text to the
// log at start: the program starts with it, and the log gets one short
// line with a mark that it was cut.
TEST_F(TarvoProgramTest, LoudSkinScriptWritesOneShortLine) {
    QTemporaryDir resources;
    ASSERT_TRUE(resources.isValid());
    ASSERT_TRUE(makeLoudResources(resources.path())) << "the program's resources are not found";
    {
        // The block closes the file, and so flushes it, before the program starts.
        QFile config(settingsFile(QStringLiteral("tarvo.cfg")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("[Config]\nResizableSkin Loud\n");
    }
    const QString configHome = m_music.filePath(QStringLiteral("config"));
    ASSERT_TRUE(QDir().mkpath(configHome + QStringLiteral("/korlinLab")));
    {
        QFile popups(configHome + QStringLiteral("/korlinLab/SundraTarvo.ini"));
        ASSERT_TRUE(popups.open(QIODevice::WriteOnly));
        popups.write("[Popup]\nFirstLaunch=0\nShowHelpAgain=0\nShowReviewAgain=0\n");
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    m_pProgram = std::make_unique<QProcess>();
    m_pProgram->setProcessEnvironment(environment);
    m_pProgram->setProcessChannelMode(QProcess::MergedChannels);
    m_pProgram->start(QCoreApplication::applicationDirPath() + QStringLiteral("/tarvo"),
            {QStringLiteral("--settings-path"), m_settings.path(), QStringLiteral("--log-level"),
                    QStringLiteral("3"), QStringLiteral("--resource-path"), resources.path()});
    ASSERT_TRUE(m_pProgram->waitForStarted(kStartMs));
    // Only the tail is shown on failure, as an uncut text would flood the report.
    ASSERT_TRUE(waitWhileRunning([&] { return printed(QStringLiteral("Window shown")); },
            kStartMs))
            << output().right(4000).toStdString();
    quit();

    QFile logFile(settingsFile(QStringLiteral("tarvo.log")));
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(logFile.readAll());
    // A single uncut text, at 16,777,216 characters, would already exceed this bound of 4,194,304.
    EXPECT_LT(log.size(), 4 * 1024 * 1024);
    EXPECT_LT(output().size(), 4 * 1024 * 1024);
    // The arguments joined: a word, a blank and the text.
    struct Case {
        const char* text;
        int length;
    };
    // The expected totals are 4 + 1 + 16,777,216 = 16,777,221 for "loud" and 7 + 1 + 16,777,216 =
    // 16,777,224 for "printed".
    for (const Case& c : {Case{"SkinScript - \"loud xxxx", 5 + (1 << 24)},
                 Case{"printed xxxx", 8 + (1 << 24)}}) {
        SCOPED_TRACE(c.text);
        const QStringList lines =
                log.split(QLatin1Char('\n')).filter(QString::fromLatin1(c.text));
        // Has to be fatal, since first() below needs a non-empty list.
        ASSERT_EQ(1, lines.size());
        EXPECT_LT(lines.first().size(), 2 * tarvo::kOutsideTextLength);
        EXPECT_TRUE(lines.first().contains(
                QStringLiteral("[cut, %1 characters in all]").arg(c.length)))
                << lines.first().toStdString();
        EXPECT_EQ(1,
                output().split(QLatin1Char('\n')).filter(QString::fromLatin1(c.text)).size());
    }
}

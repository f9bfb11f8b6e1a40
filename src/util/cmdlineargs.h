#pragma once

#include <QString>
#include <QStringList>

// The flags and paths of the command line. One process-wide instance,
// created on first use from any thread (thread-safe static) and read-only
// afterwards: the program parses its arguments before anything reads the
// flags.
class CommandLineArgs final {
  public:
    static CommandLineArgs& instance();

    enum class UnknownOptions {
        Ignore, // the test programs leave their own options to others
        Reject,
    };

    // Resets every field to its default, then applies the options that it
    // knows (helpText lists them; "--settingsPath", "--resourcePath",
    // "--pluginPath", "--timelinePath", "--safeMode", "--fullScreen",
    // "--controllerDebug" and "--debugAssertBreak" are their older
    // spellings), plus file names: arguments not starting with "-", and
    // every argument after "--". The first element is taken as the program
    // and skipped. Returns false, keeping the fields as they were and
    // setting getParseError, when an option lacks its value, a log level
    // is not a number or, with Reject, an option is unknown.
    bool parse(const QStringList& arguments,
            UnknownOptions unknownOptions = UnknownOptions::Ignore);
    // Why the last parse failed, for the user.
    const QString& getParseError() const {
        return m_parseError;
    }
    // What --help shows.
    static QString helpText(const QString& program);

    const QStringList& getMusicFiles() const {
        return m_musicFiles;
    }
    bool getStartInFullscreen() const {
        return m_startInFullscreen;
    }
    bool getControllerDebug() const {
        return m_controllerDebug;
    }
    bool getDeveloper() const {
        return m_developer;
    }
    bool getSafeMode() const {
        return m_safeMode;
    }
    bool getDebugAssertBreak() const {
        return m_debugAssertBreak;
    }
    bool getHelp() const {
        return m_help;
    }
    bool getVersion() const {
        return m_version;
    }
    bool getSettingsPathSet() const {
        return m_settingsPathSet;
    }
    int getLogLevel() const {
        return m_logLevel;
    }
    int getLogFlushLevel() const {
        return m_logFlushLevel;
    }
    const QString& getLocale() const {
        return m_locale;
    }
    // Ends with a slash.
    const QString& getSettingsPath() const {
        return m_settingsPath;
    }
    const QString& getResourcePath() const {
        return m_resourcePath;
    }
    const QString& getPluginPath() const {
        return m_pluginPath;
    }
    const QString& getTimelinePath() const {
        return m_timelinePath;
    }

    CommandLineArgs();

  private:
    struct Options;

    void setDefaults();

    QStringList m_musicFiles;
    bool m_startInFullscreen;
    bool m_controllerDebug;
    bool m_developer;
    bool m_safeMode;
    bool m_debugAssertBreak;
    bool m_settingsPathSet;
    bool m_help;
    bool m_version;
    int m_logLevel;
    int m_logFlushLevel;
    QString m_locale;
    QString m_settingsPath;
    QString m_resourcePath;
    QString m_pluginPath;
    QString m_timelinePath;
    QString m_logLevelText;
    QString m_parseError;
};

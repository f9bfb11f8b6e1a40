#pragma once

#include <QString>
#include <QStringList>

// The flags and paths of the command line. One process-wide instance,
// created on first use from any thread (thread-safe static) and read-only
// afterwards. The program reads only the defaults; parse() exists for
// callers that hand in an argument list before anything reads the flags.
class CommandLineArgs final {
  public:
    static CommandLineArgs& instance();

    // Resets every field to its default, then applies the options that it
    // knows: "--fullScreen", "--controllerDebug", "--developer",
    // "--safeMode", "--debugAssertBreak", "--log-level <n>",
    // "--locale <l>", "--settingsPath <dir>", "--resourcePath <dir>",
    // "--pluginPath <dir>", "--timelinePath <file>", plus file names
    // (arguments not starting with "-"). The first element is taken as the
    // program and skipped. Returns false, keeping the defaults, when an
    // option lacks its value or a log level is not a number; unknown
    // options are ignored.
    bool parse(const QStringList& arguments);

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
    void setDefaults();

    QStringList m_musicFiles;
    bool m_startInFullscreen;
    bool m_controllerDebug;
    bool m_developer;
    bool m_safeMode;
    bool m_debugAssertBreak;
    bool m_settingsPathSet;
    int m_logLevel;
    int m_logFlushLevel;
    QString m_locale;
    QString m_settingsPath;
    QString m_resourcePath;
    QString m_pluginPath;
    QString m_timelinePath;
};

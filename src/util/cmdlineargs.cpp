#include "util/cmdlineargs.h"

#include <QDir>
#include <QStandardPaths>

#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("CommandLineArgs");

QString defaultSettingsPath() {
    QString path = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (!path.endsWith(QChar('/'))) {
        path += QChar('/');
    }
    return path;
}

} // namespace

// static
CommandLineArgs& CommandLineArgs::instance() {
    static CommandLineArgs s_instance;
    return s_instance;
}

CommandLineArgs::CommandLineArgs() {
    setDefaults();
}

void CommandLineArgs::setDefaults() {
    m_musicFiles.clear();
    m_startInFullscreen = false;
    m_controllerDebug = false;
    m_developer = false;
    m_safeMode = false;
    m_debugAssertBreak = false;
    m_settingsPathSet = false;
    m_logLevel = 1;
    m_logFlushLevel = 0;
    m_locale.clear();
    m_settingsPath = defaultSettingsPath();
    m_resourcePath.clear();
    m_pluginPath.clear();
    m_timelinePath.clear();
}

bool CommandLineArgs::parse(const QStringList& arguments) {
    CommandLineArgs parsed;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        QString* pValue = nullptr;
        bool isLogLevel = false;
        if (argument == QLatin1String("--fullScreen") || argument == QLatin1String("-f")) {
            parsed.m_startInFullscreen = true;
        } else if (argument == QLatin1String("--controllerDebug")) {
            parsed.m_controllerDebug = true;
        } else if (argument == QLatin1String("--developer")) {
            parsed.m_developer = true;
        } else if (argument == QLatin1String("--safeMode")) {
            parsed.m_safeMode = true;
        } else if (argument == QLatin1String("--debugAssertBreak")) {
            parsed.m_debugAssertBreak = true;
        } else if (argument == QLatin1String("--locale")) {
            pValue = &parsed.m_locale;
        } else if (argument == QLatin1String("--settingsPath")) {
            pValue = &parsed.m_settingsPath;
        } else if (argument == QLatin1String("--resourcePath")) {
            pValue = &parsed.m_resourcePath;
        } else if (argument == QLatin1String("--pluginPath")) {
            pValue = &parsed.m_pluginPath;
        } else if (argument == QLatin1String("--timelinePath")) {
            pValue = &parsed.m_timelinePath;
        } else if (argument == QLatin1String("--log-level")) {
            isLogLevel = true;
        } else if (!argument.startsWith(QChar('-'))) {
            parsed.m_musicFiles.append(argument);
        }
        if (!pValue && !isLogLevel) {
            continue;
        }
        if (i + 1 >= arguments.size()) {
            kLogger.warning() << "Missing value of the option" << argument;
            return false;
        }
        const QString& value = arguments.at(++i);
        if (isLogLevel) {
            bool ok = false;
            const int level = value.toInt(&ok);
            if (!ok) {
                kLogger.warning() << "Invalid log level" << value;
                return false;
            }
            parsed.m_logLevel = level;
        } else {
            *pValue = value;
        }
        if (pValue == &parsed.m_settingsPath) {
            parsed.m_settingsPathSet = true;
            if (!parsed.m_settingsPath.endsWith(QChar('/'))) {
                parsed.m_settingsPath += QChar('/');
            }
        }
    }
    *this = parsed;
    return true;
}

/*
 * Turns the program's arguments into the fields of CommandLineArgs, driven by one option table
 * that serves both parsing and the help text. parse fills a separate object that starts from
 * setDefaults and copies it over this one only once every argument has been accepted. A failed
 * parse therefore changes nothing but the stored error. helpText walks the same table and leaves
 * out the rows without a help string.
 */
#include "util/cmdlineargs.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("CommandLineArgs");

// Qt builds this location from the organization and application names, so they must be set before
// the first CommandLineArgs is constructed for the default to contain them. The slash gives the
// default the same form as a path from the command line.
QString defaultSettingsPath() {
    QString path = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (!path.endsWith(QChar('/'))) {
        path += QChar('/');
    }
    return path;
}

// What an option sets: a flag, or the field that takes the next argument.
struct Option {
    const char* name;
    // Each row of the table sets exactly one of pFlag and pValue; parse takes a row without pFlag
    // as one that needs a value.
    bool CommandLineArgs::*pFlag;
    QString CommandLineArgs::*pValue;
    // Set in the rows that have pValue. It is shown in the help and in the error about a missing
    // value.
    const char* valueName;
    // Null for alternative spellings, which keeps them out of the help while parse still accepts
    // them.
    const char* help;
};

} // namespace

// The options in the order --help lists them; the camelCase spellings
// of earlier versions come after their dashed ones.
struct CommandLineArgs::Options {
    // Being nested in CommandLineArgs gives the table access to the private fields whose member
    // pointers it holds.
    static const Option kAll[];
};

// A new flag or plain text option needs only a field, its default and a row here. A value that
// must be converted or checked also needs a branch in parse.
const Option CommandLineArgs::Options::kAll[] = {
        {"--settings-path", nullptr, &CommandLineArgs::m_settingsPath, "DIR",
                "The folder of the settings, the library database and the log"},
        {"--settingsPath", nullptr, &CommandLineArgs::m_settingsPath, "DIR", nullptr},
        {"--resource-path", nullptr, &CommandLineArgs::m_resourcePath, "DIR",
                "The folder of the skins, controller presets and other resources"},
        {"--resourcePath", nullptr, &CommandLineArgs::m_resourcePath, "DIR", nullptr},
        {"--plugin-path", nullptr, &CommandLineArgs::m_pluginPath, "DIR",
                "The folder searched first for sound-source plug-ins"},
        {"--pluginPath", nullptr, &CommandLineArgs::m_pluginPath, "DIR", nullptr},
        {"--timeline-path", nullptr, &CommandLineArgs::m_timelinePath, "FILE",
                "Records timeline events into this file"},
        {"--timelinePath", nullptr, &CommandLineArgs::m_timelinePath, "FILE", nullptr},
        {"--log-level", nullptr, &CommandLineArgs::m_logLevelText, "N",
                "1 warnings (the default), 2 info, 3 debug, 4 trace messages"},
        {"--locale", nullptr, &CommandLineArgs::m_locale, "NAME",
                "The language of the interface, e.g. de_DE"},
        {"--developer", &CommandLineArgs::m_developer, nullptr, nullptr,
                "Developer mode: timers, traces and extra diagnostics"},
        {"--safe-mode", &CommandLineArgs::m_safeMode, nullptr, nullptr,
                "Opens no controllers and draws nothing with OpenGL"},
        {"--safeMode", &CommandLineArgs::m_safeMode, nullptr, nullptr, nullptr},
        {"--full-screen", &CommandLineArgs::m_startInFullscreen, nullptr, nullptr,
                "Starts in full screen"},
        {"--fullScreen", &CommandLineArgs::m_startInFullscreen, nullptr, nullptr, nullptr},
        {"-f", &CommandLineArgs::m_startInFullscreen, nullptr, nullptr, nullptr},
        {"--controller-debug", &CommandLineArgs::m_controllerDebug, nullptr, nullptr,
                "Logs what controllers send and receive"},
        {"--controllerDebug", &CommandLineArgs::m_controllerDebug, nullptr, nullptr, nullptr},
        {"--debug-assert-break", &CommandLineArgs::m_debugAssertBreak, nullptr, nullptr,
                "Stops in the debugger at a failed debug assertion"},
        {"--debugAssertBreak", &CommandLineArgs::m_debugAssertBreak, nullptr, nullptr, nullptr},
        {"--help", &CommandLineArgs::m_help, nullptr, nullptr, "Shows this text"},
        {"-h", &CommandLineArgs::m_help, nullptr, nullptr, nullptr},
        {"--version", &CommandLineArgs::m_version, nullptr, nullptr, "Shows the version"},
};

// static
CommandLineArgs& CommandLineArgs::instance() {
    static CommandLineArgs s_instance;
    return s_instance;
}

CommandLineArgs::CommandLineArgs() {
    setDefaults();
}

// The flags and numbers have no initializers in the class, so this is where they get their first
// value. A field added to the class must be set here, or it starts out undefined.
void CommandLineArgs::setDefaults() {
    m_musicFiles.clear();
    m_startInFullscreen = false;
    m_controllerDebug = false;
    m_developer = false;
    m_safeMode = false;
    m_debugAssertBreak = false;
    m_settingsPathSet = false;
    m_help = false;
    m_version = false;
    m_logLevel = 1;
    m_logFlushLevel = 0;
    m_locale.clear();
    m_settingsPath = defaultSettingsPath();
    m_resourcePath.clear();
    m_pluginPath.clear();
    m_timelinePath.clear();
    m_logLevelText.clear();
    m_parseError.clear();
}

bool CommandLineArgs::parse(const QStringList& arguments, UnknownOptions unknownOptions) {
    // Starts from the defaults, so nothing from an earlier parse carries over. Its error is empty,
    // so the copy at the end also clears an older one.
    CommandLineArgs parsed;
    // Writes the error to this object, not to the one being filled, which is discarded on failure.
    // It returns false so that callers can leave with a single statement.
    const auto fail = [this, unknownOptions](const QString& error) {
        // The program tells its user itself.
        if (unknownOptions == UnknownOptions::Ignore) {
            kLogger.warning() << error;
        }
        m_parseError = error;
        return false;
    };
    bool onlyFiles = false;
    // Starts after the program name. An empty list skips the loop and succeeds with the defaults.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // A lone "-" counts as a file name, and after "--" even "-x.mp3" does.
        if (onlyFiles || !argument.startsWith(QChar('-')) || argument == QLatin1String("-")) {
            parsed.m_musicFiles.append(argument);
            continue;
        }
        if (argument == QLatin1String("--")) {
            onlyFiles = true;
            continue;
        }
        const Option* pOption = nullptr;
        for (const Option& option : Options::kAll) {
            // The whole argument must match, so a joined form such as "--locale=de_DE" is an
            // unknown option.
            if (argument == QLatin1String(option.name)) {
                pOption = &option;
                break;
            }
        }
        if (!pOption) {
            if (unknownOptions == UnknownOptions::Reject) {
                return fail(QStringLiteral("Unknown option %1").arg(argument));
            }
            // Only the unknown option itself is skipped. An argument after it that does not start
            // with "-" is then taken as a file name.
            continue;
        }
        if (pOption->pFlag) {
            parsed.*(pOption->pFlag) = true;
            continue;
        }
        // Only the presence of a next argument is tested, not its look: "--locale --help" sets the
        // locale to "--help" and does not ask for the help.
        if (i + 1 >= arguments.size()) {
            return fail(QStringLiteral("The option %1 needs a value (%2)")
                                .arg(argument, QLatin1String(pOption->valueName)));
        }
        // Advancing i keeps the value from being read again as a file name. In "app --log-level 3
        // a.mp3" the option is at index 1, the value is taken from index 2, and the loop goes on
        // at index 3 with the file.
        parsed.*(pOption->pValue) = arguments.at(++i);
        // Comparing the target field instead of the name covers both spellings of the option.
        // "/tmp/x" is stored as "/tmp/x/", which keeps the promise of getSettingsPath.
        if (pOption->pValue == &CommandLineArgs::m_settingsPath) {
            parsed.m_settingsPathSet = true;
            if (!parsed.m_settingsPath.endsWith(QChar('/'))) {
                parsed.m_settingsPath += QChar('/');
            }
        } else if (pOption->pValue == &CommandLineArgs::m_logLevelText) {
            bool ok = false;
            const int level = parsed.m_logLevelText.toInt(&ok);
            // Text that is not entirely a number, such as "2x", fails the whole parse, and the
            // fields keep their former values.
            if (!ok) {
                return fail(QStringLiteral("Invalid log level %1").arg(parsed.m_logLevelText));
            }
            parsed.m_logLevel = level;
        }
    }
    *this = parsed;
    return true;
}

// static
QString CommandLineArgs::helpText(const QString& program) {
    QString text = QStringLiteral("Usage: %1 [OPTION]... [FILE]...\n"
                                  "Starts the program and loads each FILE onto the next deck.\n\n")
                           .arg(program);
    for (const Option& option : Options::kAll) {
        if (!option.help) {
            continue;
        }
        QString name = QLatin1String(option.name);
        if (option.valueName) {
            name += QChar(' ') + QLatin1String(option.valueName);
        }
        // The negative width pads the name on the right to 22 characters, which lines up the help
        // texts. "--settings-path DIR" has 19 characters and gets 3 spaces more; a longer name
        // would not be cut.
        text += QStringLiteral("  %1 %2\n").arg(name, -22).arg(QLatin1String(option.help));
    }
    return text;
}

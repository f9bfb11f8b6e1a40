// The command line: the bytes split at zero bytes into the argument list
// (after the program name), as the operating system hands it over.
#include <QStringList>

#include "fuzzsupport.h"
#include "util/cmdlineargs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialize();
    QStringList arguments{QStringLiteral("tarvo")};
    for (const QByteArray& argument : fuzz::toByteArray(data, size).split('\0')) {
        arguments.append(QString::fromLocal8Bit(argument));
    }
    CommandLineArgs args;
    args.parse(arguments);
    args.getMusicFiles();
    // As the program parses it: unknown options refused.
    if (!args.parse(arguments, CommandLineArgs::UnknownOptions::Reject)) {
        args.getParseError();
    }
    args.getSettingsPath();
    args.getLogLevel();
    return 0;
}

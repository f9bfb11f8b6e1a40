#include "util/versioninfo.h"

// Built on each call, so the texts are usable from static initialisers.

// static
QString VersionInfo::applicationName() {
    return QStringLiteral("Sundra");
}

// static
QString VersionInfo::applicationTitle() {
    return applicationName() + QChar(' ') + version();
}

// static
QString VersionInfo::version() {
    return QStringLiteral("2.0.1");
}

// static
QString VersionInfo::branchName() {
    return QString();
}

// static
QString VersionInfo::buildDetails() {
    return QString();
}

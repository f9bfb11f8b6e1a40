#pragma once

#include <QString>
#include <QUrl>

#include "preferences/configkey.h"
#include "preferences/usersettings.h"

// Where the tag fetcher's web services are and how long it waits for them.
// The fingerprint lookup service needs the application's client key; the
// program ships none, so lookups stay off until the user sets one.
struct WebServiceSettings {
    static const ConfigKey kAcoustidUrlKey;
    static const ConfigKey kAcoustidClientKeyKey;
    static const ConfigKey kMusicBrainzUrlKey;
    static const ConfigKey kTimeoutMillisKey;

    static const char kDefaultAcoustidUrl[];
    static const char kDefaultMusicBrainzUrl[];

    // The stored values, each replaced by its default when it is missing
    // or unusable (an address without host or whose scheme is not http or
    // https, said in a warning; a time-out below 1).
    // A null settings pointer gives the defaults and no client key.
    static WebServiceSettings read(const UserSettingsPointer& pConfig);

    QUrl acoustidUrl;
    QString acoustidClientKey; // trimmed; empty when none is set
    QUrl musicBrainzUrl;
    int timeoutMillis = 0;
};

#pragma once

#include <QSharedPointer>

#include "preferences/configobject.h"

// The program's settings store; one per run, shared through the pointer.
typedef ConfigObject<ConfigValue> UserSettings;
typedef QSharedPointer<UserSettings> UserSettingsPointer;

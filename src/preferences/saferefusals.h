#pragma once

#include <QString>
#include <QStringList>

#include "preferences/usersettings.h"
#include "util/loadmark.h"

// The skins and controller presets that a start leaves out because an
// earlier run ended while loading them (a crash, a hang, a kill): a mark
// of tarvo::LoadMark found at start becomes a refusal in the settings
// ("[SafeStart]"), which holds until the user chooses that skin or
// enables that preset again. Any thread, as the settings.
namespace saferefusals {

using Kind = tarvo::LoadMark::Kind;

// Turns the mark of that kind, if any, into a refusal and removes the
// mark. Returns the file it names; empty when there was no mark.
QString takeMark(const UserSettingsPointer& pConfig, Kind kind);

bool isRefused(const UserSettingsPointer& pConfig, Kind kind, const QString& path);
// False when the path was not refused.
bool takeBack(const UserSettingsPointer& pConfig, Kind kind, const QString& path);
QStringList refused(const UserSettingsPointer& pConfig, Kind kind);

} // namespace saferefusals

#pragma once

#include <QStringView>

class QScriptContext;
class QScriptEngine;
class QScriptValue;

// Searches of a text for another, code unit by code unit as the script
// engine's string methods search, in time linear in both lengths whatever
// they hold (the two-way search), where the engine's own compares the
// pattern at every place.

// The first place at or after from (clamped to the text) where pattern
// starts; -1 when none. An empty pattern is found at from.
int findText(QStringView text, QStringView pattern, int from);

// The last place at or before from (clamped to the text) where pattern
// starts; -1 when none.
int findLastText(QStringView text, QStringView pattern, int from);

// Patterns up to this long are left to the engine: its search compares
// them at each place at the speed of a memory compare, which stays linear
// enough.
constexpr int kEngineSearchPatternLength = 64;

// For scripts: findText(text, pattern, position, last), the strings
// converted and position a number or undefined, read as
// String.prototype.indexOf reads its position, or as lastIndexOf with
// last true.
QScriptValue findTextFromScript(QScriptContext* pContext, QScriptEngine* pEngine);

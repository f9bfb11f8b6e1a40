#pragma once

class QScriptEngine;

// Replaces the engine's own `print` with one that logs the same debug line
// (its arguments joined by blanks) cut as any outside text is, so that a
// script cannot write a huge line into the log.
void installCutPrint(QScriptEngine* pEngine);

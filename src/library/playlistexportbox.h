#pragma once

#include <QString>

// Asks for the warning box of a failed playlist export (one OK button).
// Any thread; the box itself is shown by the main thread.
void showPlaylistExportWarning(const QString& title, const QString& text);

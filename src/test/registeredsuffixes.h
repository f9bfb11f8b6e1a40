#pragma once

#include <QStringList>

// The candidate file-name suffixes (".flac", "-png.mp3", ...) for which a
// decoder is registered, in their order. Records a test failure when none
// is: a loop over them would then check nothing.
QStringList registeredFileNameSuffixes(const QStringList& candidates);

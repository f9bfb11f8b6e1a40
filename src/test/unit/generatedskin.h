#pragma once

#include <QByteArray>
#include <QString>

// A layout skin of rows of widgets bound to controls of eight decks, with
// the images it names written next to it: `elements` widget elements in
// all (groups included). Returns skin.xml's text, also written into the
// directory; empty when a file cannot be written.
QByteArray writeGeneratedSkin(const QString& dirPath, int elements);

#pragma once

#include <QDomElement>
#include <QDomNode>
#include <QString>
#include <memory>

#include "preferences/usersettings.h"

class ImgSource;

// Installs the colour scheme of a skin into the image stores. GUI thread,
// while a skin is loaded and before any of its widgets is built.
class ColorSchemeParser {
  public:
    // The scheme named by "[Config]" "Scheme" (the first one when that is
    // empty) gives its filter chain to the pixmap store, the image store and
    // the skin colours, and its style sheet to *pStyle (when not null).
    // Without such a scheme the stores get a plain loader and *pStyle is left
    // alone.
    static void setupLegacyColorSchemes(
            const QDomElement& skinRoot, UserSettingsPointer pConfig, QString* pStyle);

    // A loader followed by the filters of the node's children in document
    // order; unknown filters are skipped with a warning.
    static std::unique_ptr<ImgSource> parseFilters(const QDomNode& filters);
};

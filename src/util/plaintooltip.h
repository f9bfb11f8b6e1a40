#pragma once

#include <QString>
#include <QTextDocument>

namespace tarvo {

// A tooltip, or a view's tooltip role, shows its text as rich text when
// Qt::mightBeRichText takes it for markup. Text that is not the program's
// own (tags, file and playlist names, a skin's or an effect's words) goes
// through this: it then shows as it is, and markup in it is neither applied
// nor followed (no image it names is read). Other text stays as it was.
inline QString plainToolTip(const QString& text) {
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text) : text;
}

} // namespace tarvo

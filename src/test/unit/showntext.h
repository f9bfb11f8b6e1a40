#pragma once

#include <QString>
#include <QTextDocument>

// The text that a tooltip (or a label left to decide) shows for a string:
// the string itself unless Qt takes it for rich text, else what the rich
// text renders to. An image the markup names shows as an object mark.
inline QString shownText(const QString& text) {
    if (!Qt::mightBeRichText(text)) {
        return text;
    }
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

#pragma once

class QString;
class QWidget;

// A reader of one kind of skin directory.
class SkinParser {
  public:
    virtual ~SkinParser() = default;
    virtual bool canParse(const QString& skinPath) = 0;
    // The skin's top widget, made a child of the parent; null on failure.
    virtual QWidget* parseSkin(const QString& skinPath, QWidget* parent) = 0;
};

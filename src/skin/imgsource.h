#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <memory>

// A source of skin images at a scale factor, and the colour correction
// that the images it gives have gone through. GUI thread.
class ImgSource {
  public:
    virtual ~ImgSource() = default;
    // A new image owned by the caller; null (never a null pointer from the
    // project's sources) when nothing could be read.
    virtual QImage* getImage(const QString& fileName, double scaleFactor) = 0;
    virtual QColor getCorrectColor(QColor color) {
        return color;
    }
    virtual void correctImageColors(QImage* /*pImage*/) {
    }
    virtual bool willCorrectColors() {
        return false;
    }
};

// One element of a filter chain: draws from the source before it, which
// it owns, so that releasing the outermost element releases the chain.
class ImgProcessor : public ImgSource {
  public:
    explicit ImgProcessor(std::unique_ptr<ImgSource> pParent)
            : m_pParent(std::move(pParent)) {
    }

  protected:
    ImgSource* parent() const {
        return m_pParent.get();
    }

  private:
    const std::unique_ptr<ImgSource> m_pParent;
};

// A filter that maps every colour on its own; images are filtered pixel by
// pixel after the parent's filters.
class ImgColorProcessor : public ImgProcessor {
  public:
    explicit ImgColorProcessor(std::unique_ptr<ImgSource> pParent);
    ~ImgColorProcessor() override;

    QImage* getImage(const QString& fileName, double scaleFactor) override;
    QColor getCorrectColor(QColor color) override;
    // Only 32-bit RGB formats are filtered; others stay as they are, with a
    // warning. Premultiplied pixels are filtered as they are stored.
    void correctImageColors(QImage* pImage) override;
    bool willCorrectColors() override {
        return true;
    }

    virtual QColor doColorCorrection(QColor color) = 0;

  private:
    struct Corrections;
    // The colours corrected so far, for all images this processor corrects:
    // a correction depends on the colour alone, and the parameters of a
    // filter never change.
    std::unique_ptr<Corrections> m_pCorrections;
};

#pragma once

#include "skin/imgsource.h"

// The colour filters of skin colour schemes. Each is applied after the
// filters of its parent.

class ImgInvert : public ImgColorProcessor {
  public:
    using ImgColorProcessor::ImgColorProcessor;
    QColor doColorCorrection(QColor color) override;
};

// Inverts the RGB components as ImgInvert does.
class ImgHueInv : public ImgColorProcessor {
  public:
    using ImgColorProcessor::ImgColorProcessor;
    QColor doColorCorrection(QColor color) override;
};

// Adds the amount to each RGB component, limited to 0..255.
class ImgAdd : public ImgColorProcessor {
  public:
    ImgAdd(std::unique_ptr<ImgSource> pParent, int amount)
            : ImgColorProcessor(std::move(pParent)),
              m_amount(amount) {
    }
    QColor doColorCorrection(QColor color) override;

  private:
    const int m_amount;
};

// Scales the HSV value of colours with a saturation below 50.
class ImgScaleWhite : public ImgColorProcessor {
  public:
    ImgScaleWhite(std::unique_ptr<ImgSource> pParent, float factor)
            : ImgColorProcessor(std::move(pParent)),
              m_factor(factor) {
    }
    QColor doColorCorrection(QColor color) override;

  private:
    const float m_factor;
};

// Maps the HSV components of colours inside the bounds (all inclusive):
// component * factor + constant, hue wrapped to 0..359, saturation and
// value limited to 0..255.
class ImgHSVTweak : public ImgColorProcessor {
  public:
    struct Params {
        int hmin = 0;
        int hmax = 359;
        int smin = 0;
        int smax = 255;
        int vmin = 0;
        int vmax = 255;
        int hconst = 0;
        int sconst = 0;
        int vconst = 0;
        float hfact = 1.0f;
        float sfact = 1.0f;
        float vfact = 1.0f;
    };

    ImgHSVTweak(std::unique_ptr<ImgSource> pParent, const Params& params)
            : ImgColorProcessor(std::move(pParent)),
              m_params(params) {
    }
    QColor doColorCorrection(QColor color) override;

  private:
    const Params m_params;
};

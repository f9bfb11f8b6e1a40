/*
 * Maps one colour at a time for the filter chain: ImgColorProcessor hands each colour over after
 * the parent's filters and uses the result for pixels and single colours alike. Alpha passes
 * through unchanged, and computed components are brought back into 0..255 before the colour is
 * set.
 */
#include "skin/imgcolor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// int(value * factor) truncated toward zero, saturated to the int range
// (NaN gives 0), as a wide integer so that adding a constant cannot
// overflow.
std::int64_t scaled(int value, float factor) {
    const float product = static_cast<float>(value) * factor;
    if (std::isnan(product)) {
        return 0;
    }
    // 2^31 is exact as a float while INT32_MAX is not, so products from 2^31 up must saturate here
    // before the cast.
    constexpr float kLimit = 2147483648.0f;
    if (product >= kLimit) {
        return INT32_MAX;
    }
    if (product <= -kLimit) {
        return INT32_MIN;
    }
    return static_cast<std::int64_t>(product);
}

int clampComponent(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, 0, 255));
}

} // namespace

QColor ImgInvert::doColorCorrection(QColor color) {
    return QColor(255 - color.red(), 255 - color.green(), 255 - color.blue(), color.alpha());
}

QColor ImgHueInv::doColorCorrection(QColor color) {
    int r, g, b, a;
    color.getRgb(&r, &g, &b, &a);
    return QColor(255 - r, 255 - g, 255 - b, a);
}

QColor ImgAdd::doColorCorrection(QColor color) {
    const auto add = [this](int component) {
        return clampComponent(std::int64_t{component} + m_amount);
    };
    return QColor(add(color.red()), add(color.green()), add(color.blue()), color.alpha());
}

QColor ImgScaleWhite::doColorCorrection(QColor color) {
    int h, s, v, a;
    color.getHsv(&h, &s, &v, &a);
    if (s < 50) {
        // A negative factor would make no valid colour: 0 is the floor.
        v = clampComponent(scaled(v, m_factor));
    }
    color.setHsv(h, s, v, a);
    return color;
}

QColor ImgHSVTweak::doColorCorrection(QColor color) {
    int h, s, v, a;
    color.getHsv(&h, &s, &v, &a);
    const Params& p = m_params;
    // Qt gives greys the hue -1, so with hmin at its default of 0 they come back unchanged.
    if (h < p.hmin || h > p.hmax || s < p.smin || s > p.smax || v < p.vmin || v > p.vmax) {
        return color;
    }
    // The remainder keeps the sign: 350 + 20 gives 10, while -30 stays -30 and becomes 330 below.
    h = static_cast<int>((scaled(h, p.hfact) + p.hconst) % 360);
    if (h < 0) {
        h += 360;
    }
    s = clampComponent(p.sconst + scaled(s, p.sfact));
    v = clampComponent(p.vconst + scaled(v, p.vfact));
    color.setHsv(h, s, v, a);
    return color;
}

/*
 * Fills the display with a picture fitted to its size, or with a plain colour. setup notes the
 * path and the colour and marks the layer dirty; the next draw then loads and scales the picture,
 * and later draws reuse it until the layer is dirty again. A null image is the sign to use the
 * colour.
 */
#include "waveform/renderers/waveformrenderbackground.h"

#include <QDomNode>
#include <QPainter>

#include "skin/skincontext.h"
#include "skin/wimagestore.h"
#include "waveform/renderers/waveformwidgetrenderer.h"

WaveformRenderBackground::WaveformRenderBackground(
        WaveformWidgetRenderer* pWaveformWidgetRenderer)
        : WaveformRendererAbstract(pWaveformWidgetRenderer),
          m_backgroundColor(0, 0, 0) {
}

WaveformRenderBackground::~WaveformRenderBackground() = default;

void WaveformRenderBackground::setup(const QDomNode& node, const SkinContext& context) {
    // Copied here, so the renderer's signal colours have to be loaded before this runs.
    m_backgroundColor = m_waveformRenderer->getWaveformSignalColors()->getBgColor();
    m_backgroundPixmapPath = context.selectString(node, QStringLiteral("BgPixmap"));
    if (!m_backgroundPixmapPath.isEmpty()) {
        m_backgroundPixmapPath = SkinContext::makeSkinPath(m_backgroundPixmapPath);
    }
    setDirty(true);
}

void WaveformRenderBackground::generateImage() {
    m_backgroundImage = QImage();
    // Cleared ahead of the early returns, so that a pixmap that cannot be loaded is not looked up
    // again in every frame. The next resize or setup tries again.
    m_dirty = false;
    if (m_backgroundPixmapPath.isEmpty()) {
        return;
    }
    const std::shared_ptr<QImage> pImage =
            WImageStore::getImageByPath(m_backgroundPixmapPath, m_scaleFactor);
    if (!pImage || pImage->isNull()) {
        return;
    }
    const QSize size(m_waveformRenderer->getWidth(), m_waveformRenderer->getHeight());
    if (pImage->size() == size) {
        m_backgroundImage = pImage->convertToFormat(QImage::Format_RGB32);
        return;
    }
    // An image without area cannot be painted on, so it stays null.
    if (size.isEmpty()) {
        return;
    }
    m_backgroundImage = QImage(size, QImage::Format_RGB32);
    QPainter painter(&m_backgroundImage);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Stretches the whole picture without keeping its proportions: 100 by 50 in a widget of 400 by
    // 100 grows four times in width and twice in height.
    painter.drawImage(m_backgroundImage.rect(), *pImage, pImage->rect());
}

void WaveformRenderBackground::draw(QPainter* painter, QPaintEvent* event) {
    Q_UNUSED(event);
    if (m_dirty) {
        generateImage();
    }
    if (!m_backgroundImage.isNull()) {
        painter->drawImage(QPoint(0, 0), m_backgroundImage);
    } else {
        painter->fillRect(0,
                0,
                m_waveformRenderer->getWidth(),
                m_waveformRenderer->getHeight(),
                m_backgroundColor);
    }
}

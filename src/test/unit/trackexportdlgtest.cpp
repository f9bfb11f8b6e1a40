/*
 * Feeds progress values straight into the export dialog, without a worker, and measures on a
 * picture of the bar how much of it is filled.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QProgressBar>

#include "library/export/trackexportdlg.h"
#include "test/unit/screenshot.h"

namespace {

// The share of the bar's middle row painted in the highlight colour.
double filledShare(QProgressBar* pBar) {
    const QImage image = pBar->grab().toImage();
    const QColor highlight = pBar->palette().color(QPalette::Highlight);
    const int y = image.height() / 2;
    int filled = 0;
    for (int x = 0; x < image.width(); ++x) {
        const QColor pixel = image.pixelColor(x, y);
        // Allows each colour channel to be off by less than 40, so that slight shading in the bar
        // still counts as filled.
        if (qAbs(pixel.red() - highlight.red()) < 40 && qAbs(pixel.green() - highlight.green()) < 40 &&
                qAbs(pixel.blue() - highlight.blue()) < 40) {
            ++filled;
        }
    }
    return image.width() > 0 ? static_cast<double>(filled) / image.width() : 0.0;
}

TEST(TrackExportDlgTest, BarFollowsTheProgress) {
    TrackExportDlg dialog(nullptr, UserSettingsPointer(), nullptr);
    dialog.resize(600, 200);
    const struct {
        int progress;
        int count;
    } cases[] = {{0, 4}, {1, 4}, {3, 4}, {7, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1/%2").arg(c.progress).arg(c.count).toStdString());
        dialog.slotProgress(QStringLiteral("song.ogg"), c.progress, c.count);
        EXPECT_EQ(QStringLiteral("Exporting song.ogg"), dialog.statusLabel->text());
        // The tolerance leaves room for the bar's frame: for 1 of 4, shares from 0.17 to 0.33
        // pass.
        EXPECT_NEAR(static_cast<double>(c.progress) / c.count, filledShare(dialog.exportProgress), 0.08);
    }
    saveScreenshot(dialog.grab().toImage(), QStringLiteral("trackexportdlg-progress"));
}

} // namespace

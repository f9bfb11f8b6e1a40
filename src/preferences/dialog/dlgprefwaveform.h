#pragma once

#include "preferences/dialog/dlgpreferencepage.h"
#include "preferences/usersettings.h"
#include "ui_dlgprefwaveformdlg.h"

class Library;

// The waveform page: how waveforms and overviews are drawn. Changes go
// straight to the waveform widget factory, which stores them and applies
// them to every viewer; the overview type, which the skin uses when it
// builds the overviews, is stored here and asks for the view to be
// rebuilt. Also shows the measured frame rate and the disk space of the
// cached waveforms, which it can clear. The factory's instance must exist
// while the page is used. GUI thread.
class DlgPrefWaveform : public DlgPreferencePage, public Ui::DlgPrefWaveformDlg {
    Q_OBJECT
  public:
    // The library gives the database connection of the cache; it must
    // outlive the page.
    DlgPrefWaveform(QWidget* pParent, UserSettingsPointer pConfig, Library* pLibrary);
    ~DlgPrefWaveform() override;

  signals:
    // The overview type changed: the main window must rebuild its view
    // (connect to its rebootTarvoView()).
    void rebootTarvoView();

  public slots:
    void slotUpdate() override;
    void slotApply() override;
    void slotResetToDefaults() override;
    void slotSetWaveformEndRender(int endTime);

  private slots:
    void slotSetFrameRate(int frameRate);
    void slotSetWaveformType(int index);
    void slotSetWaveformOverviewType(int index);
    void slotSetDefaultZoom(int index);
    void slotSetZoomSynchronization(bool checked);
    void slotSetVisualGainAll(double gain);
    void slotSetVisualGainLow(double gain);
    void slotSetVisualGainMid(double gain);
    void slotSetVisualGainHigh(double gain);
    void slotSetNormalizeOverview(bool normalize);
    void slotWaveformMeasured(float frameRate, int droppedFrames);
    void slotClearCachedWaveforms();
    void slotSetBeatGridAlpha(int alpha);
    void slotSetPlayMarkerPosition(int position);

  private:
    void calculateCachedWaveformDiskUsage();
    int storedOverviewType() const;

    UserSettingsPointer m_pConfig;
    Library* m_pLibrary;
};

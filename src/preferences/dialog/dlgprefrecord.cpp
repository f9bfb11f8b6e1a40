/*
 * Shows the recording settings and writes them back on Apply. The chosen format drives the page:
 * selectFormat or a click on a format button sets m_selFormat, and setupEncoderUI then asks that
 * format's encoder settings which sliders and options to show. The widgets hold the pending
 * choices, and the labels beside the sliders are worked out from them. Encoder settings are
 * fetched anew in each method, so they match the format selected at that moment.
 */
#include "preferences/dialog/dlgprefrecord.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QRadioButton>

#include "encoder/encoderfactory.h"
#include "encoder/encodermp3settings.h"
#include "encoder/encodersettings.h"
#include "recording/recordingfolder.h"
#include "util/sandbox.h"
#include "util/existingfolder.h"

namespace {

const char kRecordingGroup[] = "[Recording]";

// The split choices the recording manager knows, first the default.
const char* const kSplitChoices[] = {"650 MB (CD)",
        "700 MB (CD)",
        "1 GB",
        "2 GB",
        "4 GB",
        "60 Minutes",
        "74 Minutes (CD)",
        "80 Minutes (CD)",
        "120 Minutes"};

// A slider position, not a bitrate. A slider clamps what it is given: with five quality values the
// range is 0 to 4, and 6 ends up at 4.
constexpr int kDefaultQualityIndex = 6;
constexpr int kDefaultCompression = 5;

} // namespace

// The format buttons and split choices must exist before slotUpdate, which checks one of the
// buttons and looks up the stored split size among the items.
DlgPrefRecord::DlgPrefRecord(QWidget* pParent, UserSettingsPointer pConfig)
        : DlgPreferencePage(pParent),
          m_pConfig(pConfig),
          m_pFormatGroup(new QButtonGroup(this)),
          m_pOptionsGroup(new QButtonGroup(this)) {
    setupUi(this);

    for (const Encoder::Format& format : EncoderFactory::getFactory().getFormats()) {
        auto* pButton = new QRadioButton(format.label, this);
        // The object name ties a button to its format: selectFormat compares it, and
        // slotFormatChanged looks the format up by it.
        pButton->setObjectName(format.internalName);
        // clicked, unlike toggled, is not emitted by setChecked, so selecting a format in code
        // does not run slotFormatChanged as well.
        connect(pButton, &QRadioButton::clicked, this, &DlgPrefRecord::slotFormatChanged);
        horizontalLayoutFormats->addWidget(pButton);
        m_pFormatGroup->addButton(pButton);
        m_formatButtons.append(pButton);
    }
    horizontalLayoutFormats->addStretch();
    for (const char* pChoice : kSplitChoices) {
        // The stored value is the untranslated text.
        comboBoxSplitting->addItem(tr(pChoice), QString::fromLatin1(pChoice));
    }

    connect(SliderQuality, &QSlider::valueChanged, this, &DlgPrefRecord::slotSliderQuality);
    connect(SliderCompression,
            &QSlider::valueChanged,
            this,
            &DlgPrefRecord::slotSliderCompression);
    connect(PushButtonBrowseRecordings,
            &QPushButton::clicked,
            this,
            &DlgPrefRecord::slotBrowseRecordingsDir);

    // Also sets m_selFormat, which the next statement stores.
    slotUpdate();
    // The recorder names its files after the stored format: without an
    // entry they would have no extension.
    m_pConfig->setValueIfChanged(
            ConfigKey(kRecordingGroup, "Encoding"), m_selFormat.internalName, QString());
}

DlgPrefRecord::~DlgPrefRecord() = default;

// m_selFormat has to be set before setupEncoderUI, which builds the controls for it.
void DlgPrefRecord::selectFormat(const Encoder::Format& format) {
    m_selFormat = format;
    for (QRadioButton* pButton : qAsConst(m_formatButtons)) {
        // The group is exclusive, so unchecking the button that is checked has no effect by
        // itself; it goes off when the loop checks the new one. The order of the buttons therefore
        // does not matter.
        pButton->setChecked(pButton->objectName() == format.internalName);
    }
    setupEncoderUI();
}

void DlgPrefRecord::slotUpdate() {
    LineEditRecordings->setText(tarvo::recording::recordingFolder(m_pConfig));
    selectFormat(EncoderFactory::getFactory().getRecordingFormat(m_pConfig));
    const int split = comboBoxSplitting->findData(
            m_pConfig->getValueString(ConfigKey(kRecordingGroup, "FileSize")));
    // A missing or unknown split size gives -1 and falls back to the first choice, the one
    // slotApply treats as the default.
    comboBoxSplitting->setCurrentIndex(split >= 0 ? split : 0);
    CheckBoxRecordCueFile->setChecked(
            m_pConfig->getValue(ConfigKey(kRecordingGroup, "CueEnabled"), false));
}

void DlgPrefRecord::slotCancel() {
    slotUpdate();
}

// Changes only the form; the settings stay as they are until Apply.
void DlgPrefRecord::slotResetToDefaults() {
    // Must come before the sliders and options are set: it rebuilds the options and loads the
    // stored values into the controls, which would overwrite defaults set earlier.
    selectFormat(EncoderFactory::getFactory().getFormatFor(QStringLiteral("WAV")));
    if (!m_optionWidgets.isEmpty()) {
        m_optionWidgets.first()->setChecked(true);
    }
    SliderQuality->setValue(kDefaultQualityIndex);
    SliderCompression->setValue(kDefaultCompression);
    comboBoxSplitting->setCurrentIndex(0);
    CheckBoxRecordCueFile->setChecked(false);
}

void DlgPrefRecord::slotApply() {
    // Against what the recorder reads for a missing entry (no format name,
    // the first split size); an entry that reads as what is shown stays
    // as it is.
    // The default folder is shown when none is stored; it is stored only
    // once another is chosen. An emptied box goes back to the default.
    const QString directory = LineEditRecordings->text().trimmed().isEmpty()
            ? tarvo::recording::defaultRecordingFolder()
            : LineEditRecordings->text();
    // recordingFolder gives the default when nothing is stored, so leaving the default in the box
    // writes no entry.
    if (directory != tarvo::recording::recordingFolder(m_pConfig)) {
        m_pConfig->setValue(ConfigKey(kRecordingGroup, "Directory"), directory);
    }
    m_pConfig->setValueIfChanged(
            ConfigKey(kRecordingGroup, "Encoding"), m_selFormat.internalName, QString());
    const auto pSettings =
            EncoderFactory::getFactory().getEncoderSettings(m_selFormat, m_pConfig);
    // The quality slider holds a position in the list of quality values, which is what
    // setQualityByIndex takes. An unchanged position is left alone.
    if (pSettings->usesQualitySlider() && pSettings->getQualityIndex() != SliderQuality->value()) {
        pSettings->setQualityByIndex(SliderQuality->value());
    }
    if (pSettings->usesCompressionSlider()) {
        const QList<int> values = pSettings->getCompressionValues();
        const int index = SliderCompression->value();
        if (index >= 0 && index < values.size() &&
                pSettings->getCompression() != values.at(index)) {
            pSettings->setCompression(values.at(index));
        }
    }
    if (pSettings->usesOptionGroups()) {
        // A widget's place in the list is the number of its option, and its object name is the
        // code of the group. If option 0 is stored and the second radio button is checked, the
        // loop calls setGroupOption with 1.
        for (int i = 0; i < m_optionWidgets.size(); ++i) {
            const QString groupCode = m_optionWidgets.at(i)->objectName();
            if (m_optionWidgets.at(i)->isChecked() &&
                    pSettings->getSelectedOption(groupCode) != i) {
                pSettings->setGroupOption(groupCode, i);
            }
        }
    }
    m_pConfig->setValueIfChanged(ConfigKey(kRecordingGroup, "FileSize"),
            comboBoxSplitting->currentData().toString(),
            QString::fromLatin1(kSplitChoices[0]));
    m_pConfig->setValueIfChanged(
            ConfigKey(kRecordingGroup, "CueEnabled"), CheckBoxRecordCueFile->isChecked(), false);
    // Sent last, when the settings already hold what a receiver may want to read.
    emit apply(m_selFormat.internalName);
}

void DlgPrefRecord::slotFormatChanged() {
    const QObject* pSender = sender();
    // sender() is null when the slot is called directly and not through a signal; there is then no
    // button to take the format from.
    if (!pSender) {
        return;
    }
    m_selFormat = EncoderFactory::getFactory().getFormatFor(pSender->objectName());
    setupEncoderUI();
}

// Fits the controls to m_selFormat and loads that format's stored values into them. Slider and
// option choices that were not applied are lost when the format changes.
void DlgPrefRecord::setupEncoderUI() {
    const auto pSettings =
            EncoderFactory::getFactory().getEncoderSettings(m_selFormat, m_pConfig);

    const bool quality = pSettings->usesQualitySlider();
    LabelQuality->setVisible(quality);
    SliderQuality->setVisible(quality);
    TextQuality->setVisible(quality);
    if (quality) {
        // Moving the slider would run updateTextQuality, which looks at the option buttons, and
        // those still belong to the previous format here. The label is filled at the end instead.
        const QSignalBlocker blocker(SliderQuality);
        // The slider counts positions: ten quality values give the range 0 to 9.
        SliderQuality->setRange(0, pSettings->getQualityValues().size() - 1);
        SliderQuality->setValue(pSettings->getQualityIndex());
    }

    const bool compression = pSettings->usesCompressionSlider();
    LabelCompression->setVisible(compression);
    SliderCompression->setVisible(compression);
    TextCompression->setVisible(compression);
    if (compression) {
        const QSignalBlocker blocker(SliderCompression);
        SliderCompression->setRange(0, pSettings->getCompressionValues().size() - 1);
        SliderCompression->setValue(pSettings->getCompression());
        updateTextCompression();
    }

    for (QAbstractButton* pWidget : qAsConst(m_optionWidgets)) {
        m_pOptionsGroup->removeButton(pWidget);
        OptionGroupsLayout->removeWidget(pWidget);
        disconnect(pWidget, &QAbstractButton::clicked, this, &DlgPrefRecord::slotGroupChanged);
        // deleteLater leaves the widget alive until control returns to the event loop, and as a
        // child of the page it would stay visible until then.
        pWidget->hide();
        pWidget->deleteLater();
    }
    // The old widgets are about to be deleted; slotApply and updateTextQuality must not find them
    // in the list.
    m_optionWidgets.clear();

    if (pSettings->usesOptionGroups()) {
        // Only the first group of options gets controls.
        const EncoderSettings::OptionsGroup group = pSettings->getOptionGroups().first();
        OptionGroupsLabel->setText(group.groupName);
        OptionGroupsLabel->setVisible(true);
        const int selected = pSettings->getSelectedOption(group.groupCode);
        // One option is a switch; several exclude each other.
        m_pOptionsGroup->setExclusive(group.controlNames.size() > 1);
        for (int i = 0; i < group.controlNames.size(); ++i) {
            QAbstractButton* pButton;
            if (group.controlNames.size() == 1) {
                pButton = new QCheckBox(group.controlNames.at(i), this);
            } else {
                pButton = new QRadioButton(group.controlNames.at(i), this);
            }
            // All buttons of the group carry the same name, the group code; slotApply and
            // updateTextQuality read it back, and the order in m_optionWidgets tells the options
            // apart.
            pButton->setObjectName(group.groupCode);
            connect(pButton, &QAbstractButton::clicked, this, &DlgPrefRecord::slotGroupChanged);
            OptionGroupsLayout->addWidget(pButton);
            m_pOptionsGroup->addButton(pButton);
            m_optionWidgets.append(pButton);
            // This does not emit clicked, so slotGroupChanged stays out of it while the list is
            // still being filled.
            pButton->setChecked(i == selected);
            // A page already shown shows new children only when asked.
            pButton->show();
        }
    } else {
        OptionGroupsLabel->setVisible(false);
    }

    // Has to wait for the option buttons, since for MP3 the text depends on whether the VBR one is
    // checked.
    if (quality) {
        updateTextQuality();
    }
}

// Turns the slider position into a bitrate. For MP3 the same position means a different number in
// VBR, so the list of values is chosen first.
void DlgPrefRecord::updateTextQuality() {
    const auto pSettings =
            EncoderFactory::getFactory().getEncoderSettings(m_selFormat, m_pConfig);
    const int position = SliderQuality->value();
    QList<int> values = pSettings->getQualityValues();
    if (m_selFormat.internalName == QLatin1String("MP3")) {
        const QList<EncoderSettings::OptionsGroup> groups = pSettings->getOptionGroups();
        const QString code = groups.isEmpty() ? QString() : groups.first().groupCode;
        for (QAbstractButton* pWidget : qAsConst(m_optionWidgets)) {
            // The button is asked, not the stored option, because the user's choice is not stored
            // before Apply.
            if (pWidget->objectName() == code && pWidget->isChecked() &&
                    pWidget->text() == QLatin1String("VBR")) {
                // The cast rests on the check of the format name above: the settings are of this
                // type for MP3 only.
                values = static_cast<const EncoderMp3Settings&>(*pSettings).getVbrQualityValues();
                break;
            }
        }
    }
    // With the values 32, 40, 48 and 56, position 3 shows "56 kbit/s". A position outside the
    // list, or an empty list, leaves the old text.
    if (position >= 0 && position < values.size()) {
        TextQuality->setText(QString::number(values.at(position)) + QStringLiteral(" kbit/s"));
    }
}

void DlgPrefRecord::updateTextCompression() {
    const auto pSettings =
            EncoderFactory::getFactory().getEncoderSettings(m_selFormat, m_pConfig);
    const QList<int> values = pSettings->getCompressionValues();
    const int position = SliderCompression->value();
    if (position >= 0 && position < values.size()) {
        TextCompression->setText(QString::number(values.at(position)));
    }
}

void DlgPrefRecord::slotSliderQuality() {
    updateTextQuality();
}

void DlgPrefRecord::slotSliderCompression() {
    updateTextCompression();
}

// The slider keeps its position when the option changes, but the bitrate it stands for may differ,
// so the text is worked out again.
void DlgPrefRecord::slotGroupChanged() {
    const auto pSettings =
            EncoderFactory::getFactory().getEncoderSettings(m_selFormat, m_pConfig);
    if (pSettings->usesQualitySlider()) {
        updateTextQuality();
    }
}

void DlgPrefRecord::slotBrowseRecordingsDir() {
    const QString directory = QFileDialog::getExistingDirectory(this,
            tr("Choose recordings directory"),
            tarvo::existingFolderFor(tarvo::recording::recordingFolder(m_pConfig)),
            QFileDialog::ShowDirsOnly);
    // An empty path means the dialog was cancelled, and the box keeps its text.
    if (directory.isEmpty()) {
        return;
    }
    // The path is passed with symbolic links resolved, while the box shows the folder as the user
    // picked it.
    Sandbox::askForAccess(QFileInfo(directory).canonicalFilePath());
    // Goes into the box only; slotApply compares it with the folder in use and stores it if it
    // differs.
    LineEditRecordings->setText(directory);
}

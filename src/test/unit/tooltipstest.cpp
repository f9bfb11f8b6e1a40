/*
 * Checks the texts that Tooltips gives for the ids used in skins: known ids have one, unknown ids
 * give an empty string, and chosen entries match line by line. A text is a run of lines, with a
 * line break after the last one too. The closing test installs a translator that marks what it
 * translates, which shows which pieces are translated on their own and that this happens while the
 * Tooltips object is built, not at lookup.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>

#include "skin/tooltips.h"

namespace {

// Every id that skins may name.
const char* const kIds[] = {
            "waveform_overview", "waveform_display", "waveform_zoom_up", "waveform_zoom_down",
            "waveform_zoom_set_default", "spinny", "pregain", "channel_PeakIndicator",
            "channel_PeakIndicatorL", "channel_PeakIndicatorR", "master_PeakIndicator",
            "master_PeakIndicatorL", "master_PeakIndicatorR", "channel_VuMeter",
            "channel_VuMeterL", "channel_VuMeterR", "microphone_VuMeter",
            "microphone_PeakIndicator", "sampler_VuMeter", "sampler_PeakIndicator",
            "preview_VuMeter", "preview_PeakIndicator", "master_VuMeterL", "master_VuMeterR",
            "channel_volume", "master_volume", "master_gain", "booth_gain", "crossfader",
            "balance", "headphone_volume", "headphone_gain", "headMix", "headSplit",
            "orientation", "show_microphone", "show_samplers", "show_vinylcontrol",
            "show_previewdeck", "show_coverart", "toggle_4decks", "show_library",
            "show_effects", "maximize_library", "show_mixer", "microphone_volume",
            "microphone_pregain", "microphone_talkover", "talkover_duck_mode",
            "talkover_duck_strength", "rate_perm_up_rate_perm_up_small",
            "rate_perm_down_rate_perm_down_small", "rate_temp_up_rate_temp_up_small",
            "rate_temp_down_rate_temp_down_small", "filterLow", "filterMid", "filterHigh",
            "filterHighKill", "filterMidKill", "filterLowKill", "visual_bpm", "visual_key",
            "bpm_tap", "beats_adjust_slower", "beats_adjust_faster", "beats_translate_earlier",
            "beats_translate_later", "beats_translate_curpos",
            "beats_translate_match_alignment", "bpm_tap_visual_bpm", "show_spinny", "keylock",
            "hotcue_toggle", "rate_toggle", "quantize", "reverse", "play_start",
            "play_cue_set", "cue_default_cue_gotoandstop", "cue_gotoandplay_cue_default",
            "pfl", "mute", "back_start", "fwd_end", "beatsync_beatsync_tempo", "sync_enabled",
            "sync_reset_key", "sync_master", "rate", "pitch", "pitch_up", "pitch_down",
            "pitch_adjust", "rate_display", "repeat", "eject", "hotcue", "toggle_recording",
            "recording_duration", "shoutcast_enabled", "broadcast_enabled",
            "passthrough_enabled", "vinylcontrol_enabled", "vinylcontrol_status",
            "vinylcontrol_mode", "vinylcontrol_cueing", "loop_in", "loop_out", "loop_halve",
            "loop_double", "beatloop_size", "beatloop_halve", "beatloop_double",
            "beatloop_activate", "beatjump_size", "beatjump_forward", "beatjump_backward",
            "loop_exit", "reloop_toggle", "slip_mode", "track_time", "track_duration",
            "track_artist", "track_title", "track_album", "track_key", "text", "time",
            "audio_latency_usage", "audio_latency_overload", "coverart", "starrating",
            "EffectUnit_clear", "EffectUnit_show_parameters", "EffectUnit_enabled",
            "EffectUnit_mix", "EffectUnit_mix_mode", "EffectUnit_super1",
            "EffectUnit_next_chain", "EffectUnit_prev_chain", "EffectUnit_chain_selector",
            "EffectUnit_group_enabled", "EffectUnit_headphones_enabled",
            "EffectUnit_master_enabled", "EffectUnit_BusLeft_enabled",
            "EffectUnit_BusRight_enabled", "EffectUnit_deck_enabled",
            "EffectUnit_sampler_enabled", "EffectUnit_microphone_enabled",
            "EffectUnit_auxiliary_enabled", "EffectSlot_clear", "EffectSlot_enabled",
            "EffectSlot_next_effect", "EffectSlot_prev_effect", "EffectSlot_effect_selector",
            "EffectSlot_metaknob", "EffectSlot_focus", "EffectSlot_parameter",
            "EffectSlot_parameter_link_type", "EffectSlot_parameter_inversion",
            "EffectSlot_button_parameter", "QuickEffectRack_super1", "QuickEffectRack_enabled",
            "EqualizerRack_effect_parameter", "EqualizerRack_effect_button_parameter",
            "skin_settings", "SaveSamplerBank", "LoadSamplerBank",
};

// An id without an entry gives an empty text, so the first assertion is the one that notices a
// missing entry. It ends the test there; the ids after it are not looked at in that run, and the
// trace names the one that failed.
TEST(TooltipsTest, EveryIdHasATextEndingInTheSeparator) {
    const Tooltips tooltips;
    for (const char* id : kIds) {
        SCOPED_TRACE(id);
        const QString text = tooltips.tooltipForId(QString::fromLatin1(id));
        ASSERT_FALSE(text.isEmpty());
        EXPECT_TRUE(text.endsWith(Tooltips::tooltipSeparator()));
        // Together with the check above: the last line is closed by its separator, but no blank
        // line follows it.
        EXPECT_FALSE(text.endsWith(QStringLiteral("\n\n")));
    }
}

// Ids match exactly. "pregain" has an entry, yet other capitals or a trailing space miss it, and a
// miss gives an empty string instead of some placeholder text.
TEST(TooltipsTest, UnknownIdsGiveNoText) {
    const Tooltips tooltips;
    for (const char* id : {"", "PREGAIN", "Pregain", "pregain ", "no_such_id"}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(tooltips.tooltipForId(QString::fromLatin1(id)).isEmpty());
    }
}

TEST(TooltipsTest, EntriesJoinTheirLines) {
    // The lines are written without their breaks, in the untranslated source wording, so these
    // comparisons hold only while no translator changes the texts.
    struct Case {
        const char* id;
        QStringList lines;
    };
    // Neighbouring literals without a comma between them are one line, merely wrapped here; a
    // comma starts the next line of the tooltip. Note that waveform_zoom_up carries the Zoom Out
    // text and waveform_zoom_down the Zoom In text.
    const Case cases[] = {
            {"waveform_zoom_up", {"Waveform Zoom Out"}},
            {"waveform_zoom_down", {"Waveform Zoom In"}},
            {"waveform_zoom_set_default", {"Waveform Zoom", "Reset to default value."}},
            {"pregain",
                    {"Gain", "Adjusts the pre-fader gain of the track (to avoid clipping).",
                            "Right-click: Reset to default value."}},
            {"channel_PeakIndicator",
                    {"Channel Peak Indicator",
                            "Indicates when the signal on the channel is clipping,",
                            "(too loud for the hardware and is being distorted)."}},
            {"loop_in",
                    {"Loop-In Marker",
                            "Left-click (loop inactive): Sets the track Loop-In Marker to the "
                            "current play position.",
                            "If quantize is enabled, snaps to the nearest beat.",
                            "Left-click (loop active): Press and hold to move Loop-In Marker.",
                            "Right-click: Jump to Loop-In Marker."}},
            {"beatjump_forward",
                    {"Beatjump Forward",
                            "Left-click (loop inactive): Jump forward by the set number of beats.",
                            "Left-click (loop active): Move the loop forward by the set number "
                            "of beats.",
                            "Right-click (loop inactive): Jump forward by 1 beat.",
                            "Right-click (loop active): Move the loop forward by 1 beat."}},
            {"cue_default_cue_gotoandstop",
                    {"Cue",
                            "Left-click (while playing): Stops track at cue point, OR go to cue "
                            "point and play after release (CUP mode).",
                            "Left-click (while stopped): Set cue point (Pioneer/Tarvo/Numark "
                            "mode), set cue point and play after release (CUP mode) OR preview "
                            "from it (Denon mode).",
                            "Hint: Change the default cue mode in Preferences -> Interface.",
                            "If quantize is enabled, snaps to the nearest beat.",
                            "Right-click: Seeks the track to the cue point and stops."}},
            {"rate_perm_up_rate_perm_up_small",
                    {"Raise Pitch", "Left-click: Sets the pitch higher.",
                            "Right-click: Sets the pitch higher in small steps.",
                            "Change the step-size in the Preferences -> Interface menu."}},
            {"EffectUnit_deck_enabled",
                    {"Assign Effect Unit", "Route this deck through the indicated effect unit.",
                            "Effects within the chain must be enabled to hear them."}},
            {"hotcue_toggle", {"Changes the number of hotcue buttons displayed in the deck"}},
    };
    const Tooltips tooltips;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // join() puts breaks between the lines and the added one closes the last. "Waveform Zoom"
        // and "Reset to default value." thus become "Waveform Zoom\nReset to default value.\n",
        // and a single line such as that of hotcue_toggle still gets its one break.
        EXPECT_EQ(c.lines.join('\n') + '\n', tooltips.tooltipForId(QString::fromLatin1(c.id)));
    }
}

// Some source strings hold line breaks themselves, and these stay in the text next to those added
// between lines. This entry has 8 breaks, which split() turns into 9 pieces: the blank ones at 2
// and 5 lie inside the text, while the empty one at 8 is just what follows the closing break.
TEST(TooltipsTest, TextsWithLineBreaksOfTheirOwnLeaveBlankLines) {
    const QString text = Tooltips().tooltipForId(QStringLiteral("EffectUnit_mix_mode"));
    const QStringList lines = text.split('\n');
    // Must stop the test on a mismatch, since the indexes up to 8 below are valid only with 9
    // pieces.
    ASSERT_EQ(9, lines.size());
    EXPECT_EQ(QStringLiteral("Mix Mode"), lines[0]);
    EXPECT_TRUE(lines[2].isEmpty());
    EXPECT_TRUE(lines[5].isEmpty());
    EXPECT_TRUE(lines[8].isEmpty());
}

TEST(TooltipsTest, BothBroadcastIdsShareOneText) {
    const Tooltips tooltips;
    EXPECT_EQ(tooltips.tooltipForId(QStringLiteral("shoutcast_enabled")),
            tooltips.tooltipForId(QStringLiteral("broadcast_enabled")));
    // Equality alone would also hold for two ids without an entry, both giving empty strings. The
    // count rules that out: four breaks, one after each of four lines.
    EXPECT_EQ(4, tooltips.tooltipForId(QStringLiteral("broadcast_enabled")).count('\n'));
}

// Answers only the texts of the class's own context, marked.
class MarkingTranslator : public QTranslator {
  public:
    // This translator loads no file, and a QTranslator without loaded messages counts as empty,
    // for which installTranslator() reports failure. Saying otherwise makes it a full translator
    // whose translate() is the sole source of texts.
    bool isEmpty() const override {
        return false;
    }
    QString translate(const char* context, const char* sourceText,
            const char* disambiguation, int n) const override {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        // A null string tells Qt that this translator has no answer, so it asks the next one and
        // at last falls back to the source text. Strings looked up under another context therefore
        // stay unmarked, and a Tooltips text without marks would mean a wrong context.
        if (qstrcmp(context, "Tooltips") != 0) {
            return QString();
        }
        // The marks go around one looked-up string at a time, so whatever stands outside them in a
        // finished tooltip was added by code and not translated.
        return QStringLiteral("<") + QString::fromUtf8(sourceText) + QStringLiteral(">");
    }
};

// The order of the steps is the test: install, build, remove, then look up. The lookups run
// without the translator, so marks can appear only if the constructor already stored translated
// texts. For users of the class it follows that an object built before a translator is installed
// keeps its old texts.
TEST(TooltipsTest, TextsAreTranslatedInTheClassContextWhenBuilt) {
    MarkingTranslator translator;
    QCoreApplication::installTranslator(&translator);
    const Tooltips tooltips;
    QCoreApplication::removeTranslator(&translator);
    // Four translated strings make up three lines: "Right-click" and "Reset to default value." are
    // looked up apart, and the colon and space between them come from code.
    EXPECT_EQ(QStringLiteral("<Gain>\n<Adjusts the pre-fader gain of the track (to avoid "
                             "clipping).>\n<Right-click>: <Reset to default value.>\n"),
            tooltips.tooltipForId(QStringLiteral("pregain")));
    // 17 characters are the whole first line: 14 of "Loop-In Marker", two marks and the line
    // break.
    EXPECT_EQ(QStringLiteral("<Loop-In Marker>\n"),
            tooltips.tooltipForId(QStringLiteral("loop_in")).left(17));
    // The condition in parentheses is a translated string of its own as well; the parentheses and
    // the colon are not part of it.
    EXPECT_TRUE(tooltips.tooltipForId(QStringLiteral("loop_in"))
                        .contains(QStringLiteral("<Left-click> (<loop active>): ")));
}

} // namespace

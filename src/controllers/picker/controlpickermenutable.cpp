// The categories of the control picker and the controls each offers.

#include <QCoreApplication>
#include <QMap>

#include "control/controlobject.h"
#include "controllers/picker/controlpickermenu.h"
#include "effects/effectparameterslot.h"
#include "effects/effectrack.h"
#include "engine/loopingcontrol.h"
#include "mixer/playermanager.h"

namespace {

// The last hotcue number offered, inclusive: the loop in addHotcueControls runs from 1 to 37. It
// is fixed here, whereas the numbers of decks, samplers, effect units and slots are read from
// controls.
const int kNumHotcues = 37;

// Control values are doubles; the cast cuts off any fraction, so 4.0 gives 4 and 3.9 gives 3. The
// loops that use the result start at 1 and run up to and including it, so zero or a negative value
// gives no entries.
int countOf(const QString& group, const QString& item) {
    return static_cast<int>(ControlObject::get(ConfigKey(group, item)));
}

int masterCount(const char* item) {
    return countOf(QStringLiteral("[Master]"), QString::fromLatin1(item));
}

// A beat size as items write it: up to six significant digits.
QString beatSizeItemText(double size) {
    // The text becomes part of an item name, so it must match the control's spelling exactly. The
    // 'g' format drops trailing zeros: 4 gives "4", 0.5 gives "0.5" and 0.03125 gives "0.03125".
    // QString::number ignores the user's locale, so the decimal separator is a point everywhere.
    // From 1000000 on, the format would change to an exponent, "1e+06".
    return QString::number(size, 'g', 6);
}

} // namespace

// The master controls exist once and become plain entries of this submenu. The orientation
// controls exist per player, so each gets a nested submenu that lists the decks and samplers.
void ControlPickerMenu::addMixerControls() {
    QMenu* pMixerMenu = addSubmenu(tr("Mixer"));
    const QString master = QStringLiteral("[Master]");
    // As the mixer is the first category, this call takes the first positions in the list: the
    // crossfader gets index 0 and "crossfader_set_default" index 1. The gain then has 2 and 3, and
    // so on in pairs as long as a reset is asked for.
    addControl(master, "crossfader", tr("Crossfader"), tr("Master crossfader"), pMixerMenu, true);
    addControl(master, "gain", tr("Master Gain"), tr("Master gain"), pMixerMenu, true);
    addControl(master, "balance", tr("Master Balance"), tr("Master balance"), pMixerMenu, true);
    addControl(master, "delay", tr("Master Delay"), tr("Master delay"), pMixerMenu, true);
    addControl(master, "headGain", tr("Headphone Gain"), tr("Headphone gain"), pMixerMenu, true);
    addControl(master,
            "headMix",
            tr("Headphone Mix"),
            tr("Headphone mix (pre/main)"),
            pMixerMenu,
            true);
    // A toggle without a reset entry, so it takes one index instead of two: 12 here, after six
    // pairs, and the headphone delay below gets 13 and 14.
    addControl(master,
            "headSplit",
            tr("Headphone Split Cue"),
            tr("Toggle headphone split cueing"),
            pMixerMenu);
    addControl(master, "headDelay", tr("Headphone Delay"), tr("Headphone delay"), pMixerMenu, true);
    // One item carries the orientation as a value, the three that follow each set one fixed side.
    // Preview decks are left out of all four by the choice of helper.
    addDeckAndSamplerControl("orientation",
            tr("Orientation"),
            tr("Mix orientation (e.g. left, right, center)"),
            pMixerMenu);
    addDeckAndSamplerControl("orientation_left",
            tr("Orient Left"),
            tr("Set mix orientation to left"),
            pMixerMenu);
    addDeckAndSamplerControl("orientation_center",
            tr("Orient Center"),
            tr("Set mix orientation to center"),
            pMixerMenu);
    addDeckAndSamplerControl("orientation_right",
            tr("Orient Right"),
            tr("Set mix orientation to right"),
            pMixerMenu);
}

// Mixes two helpers on purpose of scope: items added with the longer one are listed for decks,
// preview decks and samplers, the others for decks and samplers. Changing the helper of an item
// changes which players it is offered for, so check that the control exists in those groups first.
void ControlPickerMenu::addTransportControls() {
    QMenu* pMenu = addSubmenu(tr("Transport"));
    // With 4 decks, 1 preview deck and 8 samplers, the "Play" submenu gets 13 entries, in the
    // order decks, preview deck, samplers. The recorded titles run from "Deck 1: Play" to "Sampler
    // 8: Play".
    addDeckAndSamplerAndPreviewDeckControl("play", tr("Play"), tr("Play button"), pMenu);
    addDeckAndSamplerAndPreviewDeckControl("back", tr("Fast Rewind"), tr("Fast rewind button"), pMenu);
    addDeckAndSamplerAndPreviewDeckControl("fwd", tr("Fast Forward"), tr("Fast forward button"), pMenu);
    addDeckAndSamplerAndPreviewDeckControl(
            "playposition", tr("Strip Search"), tr("Strip-search through track"), pMenu);
    addDeckAndSamplerAndPreviewDeckControl("reverse",
            tr("Play Reverse"),
            tr("Play reverse button"),
            pMenu);
    addDeckAndSamplerAndPreviewDeckControl("reverseroll",
            tr("Reverse Roll (Censor)"),
            tr("Reverse roll (Censor) button"),
            pMenu);
    addDeckAndSamplerAndPreviewDeckControl(
            "start", tr("Jump To Start"), tr("Jumps to start of track"), pMenu);
    addDeckAndSamplerAndPreviewDeckControl("start_play",
            tr("Play From Start"),
            tr("Jump to start of track and play"),
            pMenu);
    addDeckAndSamplerAndPreviewDeckControl("stop", tr("Stop"), tr("Stop button"), pMenu);
    addDeckAndSamplerAndPreviewDeckControl("start_stop",
            tr("Stop And Jump To Start"),
            tr("Stop playback and jump to start of track"),
            pMenu);
    addDeckAndSamplerAndPreviewDeckControl(
            "end", tr("Jump To End"), tr("Jump to end of track"), pMenu);
    // The reset flag adds a second submenu next to this one, "Volume (Reset to default)", with the
    // same decks and samplers in it. Its keys use the item "volume_set_default".
    addDeckAndSamplerControl("volume", tr("Volume"), tr("Volume Fader"), pMenu, true);
    addDeckAndSamplerControl(
            "volume_set_one", tr("Full Volume"), tr("Set to full volume"), pMenu);
    addDeckAndSamplerControl(
            "volume_set_zero", tr("Zero Volume"), tr("Set to zero volume"), pMenu);
    // Unlike the volume, the track gain is listed for preview decks too, and so is its reset.
    addDeckAndSamplerAndPreviewDeckControl(
            "pregain", tr("Track Gain"), tr("Track Gain knob"), pMenu, true);
    addDeckAndSamplerControl("mute", tr("Mute"), tr("Mute button"), pMenu);
    addDeckAndSamplerAndPreviewDeckControl("eject", tr("Eject"), tr("Eject track"), pMenu);
    addDeckAndSamplerControl(
            "pfl", tr("Headphone Listen"), tr("Headphone listen (pfl) button"), pMenu);
    addDeckAndSamplerControl("repeat", tr("Repeat Mode"), tr("Toggle repeat mode"), pMenu);
    addDeckAndSamplerControl("slip_enabled", tr("Slip Mode"), tr("Toggle slip mode"), pMenu);
}

// Tempo and beatgrid items. The BPM itself is a value and gets a reset submenu; the steps, the tap
// and the grid moves are separate items without one.
void ControlPickerMenu::addBpmControls() {
    QMenu* pMenu = addSubmenu(tr("BPM"));
    addDeckAndSamplerControl("bpm", tr("BPM"), tr("BPM"), pMenu, true);
    addDeckAndSamplerControl("bpm_up", tr("BPM +1"), tr("Increase BPM by 1"), pMenu);
    addDeckAndSamplerControl("bpm_down", tr("BPM -1"), tr("Decrease BPM by 1"), pMenu);
    // The fine steps are items of their own with the suffix "_small", not a parameter of the
    // coarse ones. The speed and internal clock items are named the same way.
    addDeckAndSamplerControl("bpm_up_small", tr("BPM +0.1"), tr("Increase BPM by 0.1"), pMenu);
    addDeckAndSamplerControl("bpm_down_small", tr("BPM -0.1"), tr("Decrease BPM by 0.1"), pMenu);
    addDeckAndSamplerControl("bpm_tap", tr("BPM Tap"), tr("BPM tap button"), pMenu);
    addDeckAndSamplerControl("beats_adjust_faster",
            tr("Adjust Beatgrid Faster +.01"),
            tr("Increase track's average BPM by 0.01"),
            pMenu);
    addDeckAndSamplerControl("beats_adjust_slower",
            tr("Adjust Beatgrid Slower -.01"),
            tr("Decrease track's average BPM by 0.01"),
            pMenu);
    addDeckAndSamplerControl("beats_translate_earlier",
            tr("Move Beatgrid Earlier"),
            tr("Adjust the beatgrid to the left"),
            pMenu);
    addDeckAndSamplerControl("beats_translate_later",
            tr("Move Beatgrid Later"),
            tr("Adjust the beatgrid to the right"),
            pMenu);
    // This item and the next are listed for decks alone, while the other grid adjustments above
    // cover samplers as well.
    addDeckControl("beats_translate_curpos",
            tr("Adjust Beatgrid"),
            tr("Align beatgrid to current position"),
            pMenu);
    addDeckControl("beats_translate_match_alignment",
            tr("Adjust Beatgrid - Match Alignment"),
            tr("Adjust beatgrid to match another playing deck."),
            pMenu);
    addDeckAndSamplerControl("quantize", tr("Quantize Mode"), tr("Toggle quantize mode"), pMenu);
}

// Combines the sync items of the players with those of the internal clock. The clock is a single
// group, so its entries stand directly in this submenu, between the nested submenus of the player
// items.
void ControlPickerMenu::addSyncControls() {
    QMenu* pMenu = addSubmenu(tr("Sync"));
    addDeckAndSamplerControl("sync_enabled",
            tr("Sync Mode"),
            tr("Tap to sync tempo (and phase with quantize enabled), hold to enable permanent "
               "sync"),
            pMenu);
    // The clock shares item names such as "bpm" and "bpm_up" with the decks; the group alone tells
    // the keys apart. As addControl puts no prefix before a title, the word "Internal" has to be
    // in the title itself, or a looked-up title could not be told from that of a deck.
    const QString clock = QStringLiteral("[InternalClock]");
    addControl(clock,
            "sync_master",
            tr("Internal Sync Master"),
            tr("Toggle Internal Sync Master"),
            pMenu);
    addControl(clock, "bpm", tr("Internal Master BPM"), tr("Internal Master BPM"), pMenu);
    addControl(clock,
            "bpm_up",
            tr("Internal Master BPM +1"),
            tr("Increase internal master BPM by 1"),
            pMenu);
    addControl(clock,
            "bpm_down",
            tr("Internal Master BPM -1"),
            tr("Decrease internal master BPM by 1"),
            pMenu);
    addControl(clock,
            "bpm_up_small",
            tr("Internal Master BPM +0.1"),
            tr("Increase internal master BPM by 0.1"),
            pMenu);
    addControl(clock,
            "bpm_down_small",
            tr("Internal Master BPM -0.1"),
            tr("Decrease internal master BPM by 0.1"),
            pMenu);
    addDeckAndSamplerControl(
            "sync_master", tr("Sync Master"), tr("Toggle sync master"), pMenu);
    addDeckAndSamplerControl("sync_mode",
            tr("Sync Mode"),
            tr("Sync mode 3-state toggle (OFF, FOLLOWER, MASTER)"),
            pMenu);
    // The next three are one-time actions that differ in what they align: tempo and phase
    // together, the tempo alone, or the phase alone.
    addDeckAndSamplerControl("beatsync",
            tr("Beat Sync One-Shot"),
            tr("One-time beat sync (tempo and phase)"),
            pMenu);
    addDeckAndSamplerControl("beatsync_tempo",
            tr("Sync Tempo One-Shot"),
            tr("One-time beat sync (tempo only)"),
            pMenu);
    addDeckAndSamplerControl("beatsync_phase",
            tr("Sync Phase One-Shot"),
            tr("One-time beat sync (phase only)"),
            pMenu);
}

// Keylock, the continuous speed and pitch values, the key actions and the speed steps, all for
// decks and samplers. The steps come in eight items: up or down, permanent or temporary, coarse or
// fine, such as "rate_temp_down_small".
void ControlPickerMenu::addSpeedControls() {
    QMenu* pMenu = addSubmenu(tr("Speed (Pitch/Tempo)"));
    addDeckAndSamplerControl("keylock", tr("Keylock Mode"), tr("Toggle keylock mode"), pMenu);
    addDeckAndSamplerControl("rate",
            tr("Playback Speed"),
            tr("Playback speed control (Vinyl \"Pitch\" slider)"),
            pMenu,
            true);
    // This pitch leaves the tempo alone, unlike the playback speed above. Both are continuous
    // values, so each gets a reset submenu beside its own.
    addDeckAndSamplerControl("pitch",
            tr("Pitch (Musical key)"),
            tr("Pitch control (does not affect tempo), center is original pitch"),
            pMenu,
            true);
    addDeckAndSamplerControl("pitch_adjust",
            tr("Pitch Adjust"),
            tr("Adjust pitch from speed slider pitch"),
            pMenu,
            true);
    addDeckAndSamplerControl(
            "sync_key", tr("Match Key"), tr("Match musical key"), pMenu, true);
    addDeckAndSamplerControl(
            "reset_key", tr("Reset Key"), tr("Resets key to original"), pMenu, true);
    addDeckAndSamplerControl("rate_perm_up",
            tr("Increase Speed"),
            tr("Adjust speed faster (coarse)"),
            pMenu);
    addDeckAndSamplerControl("rate_perm_up_small",
            tr("Increase Speed (Fine)"),
            tr("Adjust speed faster (fine)"),
            pMenu);
    addDeckAndSamplerControl("rate_perm_down",
            tr("Decrease Speed"),
            tr("Adjust speed slower (coarse)"),
            pMenu);
    addDeckAndSamplerControl("rate_perm_down_small",
            tr("Decrease Speed (Fine)"),
            tr("Adjust speed slower (fine)"),
            pMenu);
    addDeckAndSamplerControl("rate_temp_up",
            tr("Temporarily Increase Speed"),
            tr("Temporarily increase speed (coarse)"),
            pMenu);
    addDeckAndSamplerControl("rate_temp_up_small",
            tr("Temporarily Increase Speed (Fine)"),
            tr("Temporarily increase speed (fine)"),
            pMenu);
    addDeckAndSamplerControl("rate_temp_down",
            tr("Temporarily Decrease Speed"),
            tr("Temporarily decrease speed (coarse)"),
            pMenu);
    addDeckAndSamplerControl("rate_temp_down_small",
            tr("Temporarily Decrease Speed (Fine)"),
            tr("Temporarily decrease speed (fine)"),
            pMenu);
}

// Builds a submenu per deck with one submenu per band in it, and passes on the deck count it read.
// The entries use addPrefixedControl rather than a player helper, because here the deck is the
// outer level of the menu and the group is that of an effect slot, not of the deck.
int ControlPickerMenu::addEqualizerControls() {
    QMenu* pEqMenu = addSubmenu(tr("Equalizers"));
    const int numDecks = masterCount("num_decks");
    const QString bandNames[] = {tr("Low EQ"), tr("Mid EQ"), tr("High EQ")};
    // Zero-based, as is the slot index passed next to it; the deck in the channel name counts from
    // 1.
    const int rackIndex = 0;
    for (int deck = 1; deck <= numDecks; ++deck) {
        QMenu* pDeckMenu = addSubmenu(QStringLiteral("Deck %1").arg(deck), pEqMenu);
        const QString group = equalizerEffectSlotGroupName(
                rackIndex, 0, QStringLiteral("[Channel%1]").arg(deck));
        const QString prefix = m_deckStr.arg(deck);
        // Runs downwards so that the high band stands at the top of the submenu. Item numbers are
        // one more than the band index: band 2 is "High EQ" with "parameter3" and
        // "button_parameter3", band 0 is "Low EQ" with "parameter1" and "button_parameter1". The
        // order of bandNames therefore has to follow the parameter numbers.
        for (int band = 2; band >= 0; --band) {
            QMenu* pBandMenu = addSubmenu(bandNames[band], pDeckMenu);
            const QString adjust = tr("Adjust %1").arg(bandNames[band]);
            // The level of a band gets a reset entry, the kill switch below does not. For deck 1
            // and band 2 the recorded titles are "Deck 1: Adjust High EQ", the same with the reset
            // text in parentheses, and "Deck 1: Kill High EQ"; that makes nine entries per deck.
            addPrefixedControl(group,
                    QStringLiteral("parameter%1").arg(band + 1),
                    adjust,
                    adjust,
                    prefix,
                    pBandMenu,
                    true);
            const QString kill = tr("Kill %1").arg(bandNames[band]);
            addPrefixedControl(group,
                    QStringLiteral("button_parameter%1").arg(band + 1),
                    kill,
                    kill,
                    prefix,
                    pBandMenu);
        }
    }
    return numDecks;
}

// The four per-deck items get a submenu each, listing decks without samplers or preview decks.
void ControlPickerMenu::addVinylControlControls() {
    QMenu* pMenu = addSubmenu(tr("Vinyl Control"));
    addDeckControl("vinylcontrol_enabled",
            tr("Toggle Vinyl Control"),
            tr("Toggle Vinyl Control (ON/OFF)"),
            pMenu);
    addDeckControl("vinylcontrol_mode",
            tr("Vinyl Control Mode"),
            tr("Toggle vinyl-control mode (ABS/REL/CONST)"),
            pMenu);
    addDeckControl("vinylcontrol_cueing",
            tr("Vinyl Control Cueing Mode"),
            tr("Toggle vinyl-control cueing mode (OFF/ONE/HOT)"),
            pMenu);
    addDeckControl("passthrough",
            tr("Vinyl Control Passthrough"),
            tr("Pass through external audio into the internal mixer"),
            pMenu);
    // Belongs to the vinyl control group instead of a deck, so it is one plain entry below the
    // four submenus.
    addControl(QStringLiteral("[VinylControl]"),
            "Toggle",
            tr("Vinyl Control Next Deck"),
            tr("Single deck mode - Switch vinyl control to next deck"),
            pMenu);
}

// Main cue point items. They are listed for decks, with one exception, "cue_gotoandplay", which is
// also offered for samplers and preview decks.
void ControlPickerMenu::addCueControls() {
    QMenu* pMenu = addSubmenu(tr("Cues"));
    addDeckControl("cue_default", tr("Cue"), tr("Cue button"), pMenu);
    addDeckControl("cue_set", tr("Set Cue"), tr("Set cue point"), pMenu);
    addDeckControl("cue_goto", tr("Go-To Cue"), tr("Go to cue point"), pMenu);
    addDeckAndSamplerAndPreviewDeckControl("cue_gotoandplay",
            tr("Go-To Cue And Play"),
            tr("Go to cue point and play"),
            pMenu);
    addDeckControl("cue_gotoandstop",
            tr("Go-To Cue And Stop"),
            tr("Go to cue point and stop"),
            pMenu);
    addDeckControl("cue_preview", tr("Preview Cue"), tr("Preview from cue point"), pMenu);
    addDeckControl("cue_cdj", tr("Cue (CDJ Mode)"), tr("Cue button (CDJ mode)"), pMenu);
    addDeckControl("play_stutter", tr("Stutter Cue"), tr("Stutter cue"), pMenu);
    // Starts playback when the button is released, in contrast to "cue_gotoandplay", whose
    // description has no such wait.
    addDeckControl("cue_play",
            tr("CUP (Cue + Play)"),
            tr("Go to cue point and play after release"),
            pMenu);
}

// Nests three levels below this category: the hotcue number, the action and the player. The rows
// are the actions; a new action for all hotcues takes one more row and nothing else, provided that
// its item, title and description each hold a %1 for the number.
void ControlPickerMenu::addHotcueControls() {
    QMenu* pHotcueMenu = addSubmenu(tr("Hotcues"));
    const QString hotcueSubmenuTitle = tr("Hotcue %1");
    struct Row {
        const char* item;
        QString title;
        QString description;
    };
    // The texts are translated once, with %1 still in them, and filled in for each hotcue in the
    // loop below. A translation that lost its %1 would give all hotcues the same title.
    const Row rows[] = {
            {"hotcue_%1_activate", tr("Hotcue %1"), tr("Set, preview from or jump to hotcue %1")},
            {"hotcue_%1_clear", tr("Clear Hotcue %1"), tr("Clear hotcue %1")},
            {"hotcue_%1_set", tr("Set Hotcue %1"), tr("Set hotcue %1")},
            {"hotcue_%1_goto", tr("Jump To Hotcue %1"), tr("Jump to hotcue %1")},
            {"hotcue_%1_gotoandstop",
                    tr("Jump To Hotcue %1 And Stop"),
                    tr("Jump to hotcue %1 and stop")},
            {"hotcue_%1_gotoandplay",
                    tr("Jump To Hotcue %1 And Play"),
                    tr("Jump to hotcue %1 and play")},
            {"hotcue_%1_activate_preview",
                    tr("Preview Hotcue %1"),
                    tr("Preview from hotcue %1")},
    };
    // By far the largest category: 37 hotcues with 7 rows make 259 submenus, each listing the
    // decks and samplers. With 4 decks and 8 samplers that comes to 259 times 12, or 3108 entries.
    // Raising the number of hotcues or rows therefore adds noticeably to what the constructor has
    // to build.
    for (int hotcue = 1; hotcue <= kNumHotcues; ++hotcue) {
        QMenu* pMenu = addSubmenu(hotcueSubmenuTitle.arg(hotcue), pHotcueMenu);
        for (const Row& row : rows) {
            // For hotcue 5 and the row "hotcue_%1_gotoandplay" this gives the item
            // "hotcue_5_gotoandplay" and, on deck 2, the title "Deck 2: Jump To Hotcue 5 And
            // Play". The hotcue number is put in here, the player's label later by the helper.
            addDeckAndSamplerControl(QString::fromLatin1(row.item).arg(hotcue),
                    row.title.arg(hotcue),
                    row.description.arg(hotcue),
                    pMenu);
        }
    }
}

namespace {

// The label of a beat size: a fraction or number of the map, else the
// size with up to six significant digits.
class BeatSizeLabels {
  public:
    // This class is no QObject and has no tr of its own, so the texts are looked up in the context
    // of ControlPickerMenu, where the other texts of the menu are. The categories create an
    // instance when they need one, which keeps the lookup at run time, after translators can have
    // been installed.
    BeatSizeLabels() {
        m_labels.insert(0.03125, QCoreApplication::translate("ControlPickerMenu", "1/32"));
        m_labels.insert(0.0625, QCoreApplication::translate("ControlPickerMenu", "1/16"));
        m_labels.insert(0.125, QCoreApplication::translate("ControlPickerMenu", "1/8"));
        m_labels.insert(0.25, QCoreApplication::translate("ControlPickerMenu", "1/4"));
        m_labels.insert(0.5, QCoreApplication::translate("ControlPickerMenu", "1/2"));
        m_labels.insert(1, QCoreApplication::translate("ControlPickerMenu", "1"));
        m_labels.insert(2, QCoreApplication::translate("ControlPickerMenu", "2"));
        m_labels.insert(4, QCoreApplication::translate("ControlPickerMenu", "4"));
        m_labels.insert(8, QCoreApplication::translate("ControlPickerMenu", "8"));
        m_labels.insert(16, QCoreApplication::translate("ControlPickerMenu", "16"));
        m_labels.insert(32, QCoreApplication::translate("ControlPickerMenu", "32"));
        m_labels.insert(64, QCoreApplication::translate("ControlPickerMenu", "64"));
    }
    // The size must equal a key exactly. 0.125 gives "1/8" and 16 gives "16"; a size that is not
    // in the map, such as 128, falls back to its item text, "128". Labels are for display and must
    // not go into an item name, where 0.125 stays "0.125".
    QString label(double size) const {
        return m_labels.value(size, beatSizeItemText(size));
    }

  private:
    // Doubles work as keys here because the sizes are powers of two, from 1/32 to 64, which binary
    // floating point holds without rounding. A size like 1/3 would match just if it were computed
    // to the very same bits.
    QMap<double, QString> m_labels;
};

} // namespace

// Loop points, loop length and loop moves, for decks. The fixed items come first, then two entries
// per beat size, one for each direction.
void ControlPickerMenu::addLoopingControls() {
    QMenu* pMenu = addSubmenu(tr("Looping"));
    // The two controls that use these texts are offered again under "Beat-Looping". The title and
    // description kept for a key are those recorded last, so the texts there have to stay the same
    // as these; otherwise an entry picked here would be shown under the other wording.
    const QString loopSelectedTitle = tr("Loop Selected Beats");
    const QString loopSelectedDescription = tr("Create a beat loop of selected beat size");
    const QString loopRollSelectedTitle = tr("Loop Roll Selected Beats");
    const QString loopRollSelectedDescription =
            tr("Create a rolling beat loop of selected beat size");
    addDeckControl("loop_in", tr("Loop In"), tr("Loop In button"), pMenu);
    addDeckControl("loop_out", tr("Loop Out"), tr("Loop Out button"), pMenu);
    addDeckControl("loop_exit", tr("Loop Exit"), tr("Loop Exit button"), pMenu);
    addDeckControl("reloop_toggle",
            tr("Reloop/Exit Loop"),
            tr("Toggle loop on/off and jump to Loop In point if loop is behind play position"),
            pMenu);
    addDeckControl("reloop_andstop",
            tr("Reloop And Stop"),
            tr("Enable loop, jump to Loop In point, and stop"),
            pMenu);
    addDeckControl("loop_halve", tr("Loop Halve"), tr("Halve the loop length"), pMenu);
    addDeckControl("loop_double", tr("Loop Double"), tr("Double the loop length"), pMenu);
    addDeckControl("beatloop_activate", loopSelectedTitle, loopSelectedDescription, pMenu);
    addDeckControl(
            "beatlooproll_activate", loopRollSelectedTitle, loopRollSelectedDescription, pMenu);

    // The sizes are asked of LoopingControl rather than listed here, so a change of its list
    // reaches the item names of this menu, and of the beat loop and beat jump menus, by itself.
    const QList<double> beatSizes = LoopingControl::getBeatSizes();
    const BeatSizeLabels labels;
    // For a size of 0.25 the item is "loop_move_0.25_forward" and the title "Move Loop +1/4
    // Beats": the number in the item, the fraction in the text.
    for (double size : beatSizes) {
        addDeckControl(QStringLiteral("loop_move_%1_forward").arg(beatSizeItemText(size)),
                tr("Move Loop +%1 Beats").arg(labels.label(size)),
                tr("Move loop forward by %1 beats").arg(labels.label(size)),
                pMenu);
    }
    // A second pass over the sizes, so that the forward moves stand together above all backward
    // moves instead of alternating with them.
    for (double size : beatSizes) {
        addDeckControl(QStringLiteral("loop_move_%1_backward").arg(beatSizeItemText(size)),
                tr("Move Loop -%1 Beats").arg(labels.label(size)),
                tr("Move loop backward by %1 beats").arg(labels.label(size)),
                pMenu);
    }
}

// Beat loops of the selected size and of each fixed size. A plain loop is switched by a "toggle"
// item, a loop roll by an "activate" item, and the two kinds are added in separate passes to keep
// them grouped.
void ControlPickerMenu::addBeatLoopingControls() {
    QMenu* pMenu = addSubmenu(tr("Beat-Looping"));
    // This key and the next were already recorded by addLoopingControls. They are appended to the
    // list a second time, which gives the new actions indices of their own that lead to the same
    // controls.
    addDeckControl("beatloop_activate",
            tr("Loop Selected Beats"),
            tr("Create a beat loop of selected beat size"),
            pMenu);
    addDeckControl("beatlooproll_activate",
            tr("Loop Roll Selected Beats"),
            tr("Create a rolling beat loop of selected beat size"),
            pMenu);
    const QList<double> beatSizes = LoopingControl::getBeatSizes();
    const BeatSizeLabels labels;
    for (double size : beatSizes) {
        // A size of 4 gives "beatloop_4_toggle" with the title "Loop 4 Beats", a size of 0.5 gives
        // "beatloop_0.5_toggle" with "Loop 1/2 Beats".
        addDeckControl(QStringLiteral("beatloop_%1_toggle").arg(beatSizeItemText(size)),
                tr("Loop %1 Beats").arg(labels.label(size)),
                tr("Create %1-beat loop").arg(labels.label(size)),
                pMenu);
    }
    for (double size : beatSizes) {
        // In the roll items the size stands between the name and "activate", as in
        // "beatlooproll_0.5_activate"; without the size the name is that of the item for the
        // selected size above.
        addDeckControl(QStringLiteral("beatlooproll_%1_activate").arg(beatSizeItemText(size)),
                tr("Loop Roll %1 Beats").arg(labels.label(size)),
                tr("Create temporary %1-beat loop roll").arg(labels.label(size)),
                pMenu);
    }
}

// One item serves two purposes, depending on the deck's state: it jumps the play position, or
// moves the loop while one is enabled. The texts name both, since the menu can't tell which will
// apply.
void ControlPickerMenu::addBeatJumpControls() {
    QMenu* pMenu = addSubmenu(tr("Beat Jump / Loop Move"));
    addDeckControl("beatjump_forward",
            tr("Beat Jump / Loop Move Forward Selected Beats"),
            tr("Jump forward by the selected number of beats, or if a loop is enabled, move the "
               "loop forward by the selected number of beats"),
            pMenu);
    addDeckControl("beatjump_backward",
            tr("Beat Jump / Loop Move Backward Selected Beats"),
            tr("Jump backward by the selected number of beats, or if a loop is enabled, move the "
               "loop backward by the selected number of beats"),
            pMenu);
    const QList<double> beatSizes = LoopingControl::getBeatSizes();
    const BeatSizeLabels labels;
    for (double size : beatSizes) {
        const QString label = labels.label(size);
        // The description holds %1 twice, and a single arg call replaces both places. A second arg
        // call would find no placeholder left. For a size of 8 the item is "beatjump_8_forward".
        addDeckControl(QStringLiteral("beatjump_%1_forward").arg(beatSizeItemText(size)),
                tr("Jump / Move Loop Forward %1 Beats").arg(label),
                tr("Jump forward by %1 beats, or if a loop is enabled, move the loop forward %1 "
                   "beats")
                        .arg(label),
                pMenu);
    }
    // Same sizes in the same order as the forward pass; just the direction in the item and the
    // texts differs.
    for (double size : beatSizes) {
        const QString label = labels.label(size);
        addDeckControl(QStringLiteral("beatjump_%1_backward").arg(beatSizeItemText(size)),
                tr("Jump / Move Loop Backward %1 Beats").arg(label),
                tr("Jump backward by %1 beats, or if a loop is enabled, move the loop backward %1 "
                   "beats")
                        .arg(label),
                pMenu);
    }
}

// Navigation of the library, its Auto DJ entries, loading into players and the recording switch.
// The first and the last group carry the library prefix in their titles; the load items go through
// the player helpers and carry the name of the player instead.
void ControlPickerMenu::addLibraryControls() {
    QMenu* pMenu = addSubmenu(tr("Library"));
    const QString library = QStringLiteral("[Library]");
    struct Row {
        const char* item;
        QString title;
        QString description;
    };
    // The order of the rows is the order of the entries. Movements come in threes: two buttons for
    // the single directions and one item for a knob that covers both, such as "MoveUp", "MoveDown"
    // and "MoveVertical".
    const Row rows[] = {
            {"MoveUp", tr("Move up"), tr("Equivalent to pressing the UP key on the keyboard")},
            {"MoveDown",
                    tr("Move down"),
                    tr("Equivalent to pressing the DOWN key on the keyboard")},
            {"MoveVertical",
                    tr("Move up/down"),
                    tr("Move vertically in either direction using a knob, as if pressing UP/DOWN "
                       "keys")},
            {"ScrollUp",
                    tr("Scroll Up"),
                    tr("Equivalent to pressing the PAGE UP key on the keyboard")},
            {"ScrollDown",
                    tr("Scroll Down"),
                    tr("Equivalent to pressing the PAGE DOWN key on the keyboard")},
            {"ScrollVertical",
                    tr("Scroll up/down"),
                    tr("Scroll vertically in either direction using a knob, as if pressing "
                       "PGUP/PGDOWN keys")},
            {"MoveLeft",
                    tr("Move left"),
                    tr("Equivalent to pressing the LEFT key on the keyboard")},
            {"MoveRight",
                    tr("Move right"),
                    tr("Equivalent to pressing the RIGHT key on the keyboard")},
            {"MoveHorizontal",
                    tr("Move left/right"),
                    tr("Move horizontally in either direction using a knob, as if pressing "
                       "LEFT/RIGHT keys")},
            {"MoveFocusForward",
                    tr("Move focus to right pane"),
                    tr("Equivalent to pressing the TAB key on the keyboard")},
            {"MoveFocusBackward",
                    tr("Move focus to left pane"),
                    tr("Equivalent to pressing the SHIFT+TAB key on the keyboard")},
            {"MoveFocus",
                    tr("Move focus to right/left pane"),
                    tr("Move focus one pane to right or left using a knob, as if pressing "
                       "TAB/SHIFT+TAB keys")},
            {"GoToItem",
                    tr("Go to the currently selected item"),
                    tr("Choose the currently selected item and advance forward one pane if "
                       "appropriate")},
            {"AutoDjAddBottom",
                    tr("Add to Auto DJ Queue (bottom)"),
                    tr("Append the selected track to the Auto DJ Queue")},
            {"AutoDjAddTop",
                    tr("Add to Auto DJ Queue (top)"),
                    tr("Prepend selected track to the Auto DJ Queue")},
            {"AutoDjAddReplace",
                    tr("Add to Auto DJ Queue (replace)"),
                    tr("Replace Auto DJ Queue with selected tracks")},
    };
    for (const Row& row : rows) {
        // The entry reads "Scroll Up" and the recorded title "Library: Scroll Up". None of the
        // rows has a reset, so the 16 rows make 16 entries.
        addPrefixedControl(library, row.item, row.title, row.description, m_libraryStr, pMenu);
    }
    // The group of these items is that of the player to load into, not the library's, so they need
    // a submenu of players. Loading with playback is also offered for preview decks, plain loading
    // is not.
    addDeckAndSamplerControl(
            "LoadSelectedTrack", tr("Load Track"), tr("Load selected track"), pMenu);
    addDeckAndSamplerAndPreviewDeckControl("LoadSelectedTrackAndPlay",
            tr("Track Load and Play"),
            tr("Load selected track and play"),
            pMenu);
    // The control lives in the recording group but is filed under the library, so its title is
    // "Library: Record Mix".
    addPrefixedControl(QStringLiteral("[Recording]"),
            "toggle_recording",
            tr("Record Mix"),
            tr("Toggle mix recording"),
            m_libraryStr,
            pMenu);
}

// Two parts: the quick effect of each deck in one flat submenu, then the effect rack with its
// units, slots and parameters as nested submenus. The deck count is passed in and covers the first
// part; the assignments within the units read their own counts.
void ControlPickerMenu::addEffectControls(int numDecks) {
    QMenu* pEffectsMenu = addSubmenu(tr("Effects"));

    QMenu* pQuickEffectMenu = addSubmenu(tr("Quick Effects"), pEffectsMenu);
    const QString quickEffectPrefix = tr("Quick Effect");
    for (int deck = 1; deck <= numDecks; ++deck) {
        // The entries of all decks share one submenu, so the deck number has to be part of the
        // entry text. For deck 2 the group is "[QuickEffectRack1_[Channel2]]" and the title "Quick
        // Effect: Deck 2 Quick Effect Super Knob".
        addPrefixedControl(QStringLiteral("[QuickEffectRack1_[Channel%1]]").arg(deck),
                "super1",
                tr("Deck %1 Quick Effect Super Knob").arg(deck),
                tr("Quick Effect Super Knob (control linked effect parameters)"),
                quickEffectPrefix,
                pQuickEffectMenu);
        // The enable button belongs to the effect slot, not to the chain, so the group has
        // "_Effect1" added inside the outer bracket: "[QuickEffectRack1_[Channel2]_Effect1]" for
        // deck 2.
        addPrefixedControl(QStringLiteral("[QuickEffectRack1_[Channel%1]_Effect1]").arg(deck),
                "enabled",
                tr("Deck %1 Quick Effect Enable Button").arg(deck),
                tr("Quick Effect Enable Button"),
                quickEffectPrefix,
                pQuickEffectMenu);
    }

    // Numbers in labels count from 1 and the group functions of StandardEffectRack from 0, hence
    // the subtraction below. Mixing the two up would offer the controls of a neighbouring rack.
    const int rackNumber = 1;
    const QString rackGroup = StandardEffectRack::rackGroupName(rackNumber - 1);
    const QString rackLabel = m_effectRackStr.arg(rackNumber);
    QMenu* pRackMenu = addSubmenu(rackLabel, pEffectsMenu);
    addPrefixedControl(rackGroup,
            "clear",
            tr("Clear Effect Rack"),
            tr("Clear effect rack"),
            rackLabel,
            pRackMenu);
    // The rack's own control tells how many units there are, so the rack has to exist with its
    // units before the menu is constructed; units it does not report get no submenu.
    const int numUnits = countOf(rackGroup, QStringLiteral("num_effectunits"));
    for (int unit = 1; unit <= numUnits; ++unit) {
        addEffectUnitControls(pRackMenu, rackNumber, unit);
    }
}

// Fills the submenu of one effect unit from the outside in: the unit's own controls, the channels
// it can be switched to, then the slots with their parameters. The prefix grows at each level, so
// a title found by key names the full place of its control although the menu entry shows just the
// last part.
void ControlPickerMenu::addEffectUnitControls(QMenu* pRackMenu, int rackNumber, int unitNumber) {
    const int rackIndex = rackNumber - 1;
    const int unitIndex = unitNumber - 1;
    const QString rackLabel = m_effectRackStr.arg(rackNumber);
    const QString unitGroup = StandardEffectRack::effectUnitGroupName(rackIndex, unitIndex);
    const QString unitLabel = m_effectUnitStr.arg(unitNumber);
    // For the first unit this is "Effect Rack 1, Unit 1", and the entry "Dry/Wet" below is
    // recorded as "Effect Rack 1, Unit 1: Dry/Wet".
    const QString unitPrefix = QStringLiteral("%1, %2").arg(rackLabel, unitLabel);
    QMenu* pUnitMenu = addSubmenu(unitLabel, pRackMenu);

    addPrefixedControl(
            unitGroup, "clear", tr("Clear Unit"), tr("Clear effect unit"), unitPrefix, pUnitMenu);
    addPrefixedControl(unitGroup,
            "enabled",
            tr("Toggle Unit"),
            tr("Enable or disable effect processing"),
            unitPrefix,
            pUnitMenu);
    // The mix and the super knob are the two unit controls with a reset. Together with the seven
    // others that makes eleven entries before the submenus start.
    addPrefixedControl(unitGroup,
            "mix",
            tr("Dry/Wet"),
            tr("Adjust the balance between the original (dry) and processed (wet) signal."),
            unitPrefix,
            pUnitMenu,
            true);
    addPrefixedControl(unitGroup,
            "super1",
            tr("Super Knob"),
            tr("Super Knob (control effects' Meta Knobs)"),
            unitPrefix,
            pUnitMenu,
            true);
    // The chain slot's control is "mix_mode"; a key with a blank would name
    // no control at all.
    addPrefixedControl(unitGroup,
            "mix_mode",
            tr("Mix Mode Toggle"),
            tr("Toggle effect unit between D/W and D+W modes"),
            unitPrefix,
            pUnitMenu);
    addPrefixedControl(unitGroup,
            "next_chain",
            tr("Next Chain"),
            tr("Next chain preset"),
            unitPrefix,
            pUnitMenu);
    addPrefixedControl(unitGroup,
            "prev_chain",
            tr("Previous Chain"),
            tr("Previous chain preset"),
            unitPrefix,
            pUnitMenu);
    // A single item for both directions, beside the separate buttons for next and previous above.
    // The effect slots further down have the same trio.
    addPrefixedControl(unitGroup,
            "chain_selector",
            tr("Next/Previous Chain"),
            tr("Next or previous chain preset"),
            unitPrefix,
            pUnitMenu);
    addPrefixedControl(unitGroup,
            "show_parameters",
            tr("Show Effect Parameters"),
            tr("Show Effect Parameters"),
            unitPrefix,
            pUnitMenu);

    const QString toggleUnitStr = tr("Toggle Effect Unit");
    QMenu* pAssignMenu = addSubmenu(toggleUnitStr, pUnitMenu);
    // The assignment titles read like "Effect Rack 1, Unit 1 Toggle Effect Unit: Assign Deck 2".
    // The blank instead of a comma before the last part joins the action to its unit.
    const QString assignPrefix =
            QStringLiteral("%1, %2 %3").arg(rackLabel, unitLabel, toggleUnitStr);
    // The control belongs to the unit; the channel is merely part of the item name, brackets
    // included, as in "group_[Master]_enable". The lambda takes the locals by reference and is
    // used within this call alone, while they are still alive.
    const auto addAssignment = [&](const QString& channelGroup, const QString& text) {
        addPrefixedControl(unitGroup,
                QStringLiteral("group_%1_enable").arg(channelGroup),
                text,
                text,
                assignPrefix,
                pAssignMenu);
    };
    addAssignment(QStringLiteral("[Master]"), m_masterOutputStr);
    addAssignment(QStringLiteral("[Headphone]"), m_headphoneOutputStr);
    // The trailing blank is part of the text, because the label is appended directly: "Assign "
    // and "Deck 2" give "Assign Deck 2". The master and headphone outputs above are listed without
    // this word.
    const QString assignStr = tr("Assign ");
    // A row pairs the control that holds the count with the function that names the groups, so the
    // two must be of the same kind. Preview decks have no row and are not offered for assignment.
    struct Kind {
        const char* countItem;
        QString (*groupName)(int);
        const QString& label;
    };
    const Kind kinds[] = {
            {"num_decks", &PlayerManager::deckGroupName, m_deckStr},
            {"num_samplers", &PlayerManager::samplerGroupName, m_samplerStr},
            {"num_microphones", &PlayerManager::microphoneGroupName, m_microphoneStr},
            {"num_auxiliaries", &PlayerManager::auxiliaryGroupName, m_auxStr},
    };
    for (const Kind& kind : kinds) {
        // With 4 decks, 8 samplers, 1 microphone and 1 auxiliary the loops add 14 entries, which
        // makes 16 with the two outputs. The same set is built again for each unit.
        const int count = masterCount(kind.countItem);
        for (int i = 1; i <= count; ++i) {
            addAssignment(kind.groupName(i - 1), assignStr + kind.label.arg(i));
        }
    }

    // Read from the unit's group, so units may differ in their number of slots; a unit that
    // reports none ends with the assignment submenu.
    const int numSlots = countOf(unitGroup, QStringLiteral("num_effectslots"));
    for (int slot = 1; slot <= numSlots; ++slot) {
        const QString slotGroup =
                StandardEffectRack::effectSlotGroupName(rackIndex, unitIndex, slot - 1);
        const QString slotLabel = m_effectStr.arg(slot);
        QMenu* pSlotMenu = addSubmenu(slotLabel, pUnitMenu);
        // Adds the slot to the unit's prefix, giving "Effect Rack 1, Unit 1, Slot 2" for the
        // second slot.
        const QString slotPrefix = QStringLiteral("%1, %2").arg(unitPrefix, slotLabel);
        addPrefixedControl(slotGroup,
                "clear",
                tr("Clear"),
                tr("Clear the current effect"),
                slotPrefix,
                pSlotMenu);
        // The slot's meta knob drives the parameters linked to it, and the unit's super knob in
        // turn drives the meta knobs. The link items of the parameters below set how a parameter
        // follows.
        addPrefixedControl(slotGroup,
                "meta",
                tr("Meta Knob"),
                tr("Effect Meta Knob (control linked effect parameters)"),
                slotPrefix,
                pSlotMenu);
        addPrefixedControl(slotGroup,
                "enabled",
                tr("Toggle"),
                tr("Toggle the current effect"),
                slotPrefix,
                pSlotMenu);
        addPrefixedControl(slotGroup,
                "next_effect",
                tr("Next"),
                tr("Switch to next effect"),
                slotPrefix,
                pSlotMenu);
        addPrefixedControl(slotGroup,
                "prev_effect",
                tr("Previous"),
                tr("Switch to the previous effect"),
                slotPrefix,
                pSlotMenu);
        addPrefixedControl(slotGroup,
                "effect_selector",
                tr("Next or Previous"),
                tr("Switch to either next or previous effect"),
                slotPrefix,
                pSlotMenu);

        // The number of parameters is that of the slot's parameter positions, as its control
        // reports it when the menu is built. The entries are therefore labelled by number, not by
        // the name of a parameter of some loaded effect.
        const int numParameters = countOf(slotGroup, QStringLiteral("num_parameterslots"));
        for (int parameter = 1; parameter <= numParameters; ++parameter) {
            // The function takes an unsigned, zero-based index. As the loop starts at 1, the
            // difference is never negative and the cast can't wrap around to a huge number.
            const QString item = EffectParameterSlot::parameterItemPrefix(
                    static_cast<unsigned int>(parameter - 1));
            const QString parameterLabel = m_parameterStr.arg(parameter);
            QMenu* pParameterMenu = addSubmenu(parameterLabel, pSlotMenu);
            const QString parameterPrefix =
                    QStringLiteral("%1, %2").arg(slotPrefix, parameterLabel);
            // The bare item is the value, and its reset is the item with "_set_default" added. The
            // two link settings add their own suffixes to the same item and have no reset, so a
            // parameter takes four entries in all.
            addPrefixedControl(slotGroup,
                    item,
                    tr("Parameter Value"),
                    tr("Parameter Value"),
                    parameterPrefix,
                    pParameterMenu,
                    true);
            addPrefixedControl(slotGroup,
                    item + QStringLiteral("_link_type"),
                    tr("Meta Knob Mode"),
                    tr("Set how linked effect parameters change when turning the Meta Knob."),
                    parameterPrefix,
                    pParameterMenu);
            addPrefixedControl(slotGroup,
                    item + QStringLiteral("_link_inverse"),
                    tr("Meta Knob Mode Invert"),
                    tr("Invert how linked effect parameters change when turning the Meta Knob."),
                    parameterPrefix,
                    pParameterMenu);
        }
    }
}

// The two flags at the end of most calls say whether an item is listed for microphones and for
// auxiliaries, in this order; a third one asks for the reset submenu. Where both are set, the
// microphones come first in the submenu.
void ControlPickerMenu::addMicrophoneAndAuxiliaryControls() {
    QMenu* pMenu = addSubmenu(tr("Microphone / Auxiliary"));
    // The on/off switch has a different item for each kind: "talkover" here for microphones,
    // "passthrough" further down for auxiliaries. That is why the two are separate calls with
    // opposite flags.
    addMicrophoneAndAuxControl("talkover",
            tr("Microphone On/Off"),
            tr("Microphone on/off"),
            pMenu,
            true,
            false);
    // Ducking is set once for all microphones, so both controls are plain entries of the master
    // group. The strength is a value with a reset, the mode a switch without one.
    const QString master = QStringLiteral("[Master]");
    addControl(master,
            "duckStrength",
            tr("Microphone Ducking Strength"),
            tr("Microphone Ducking Strength"),
            pMenu,
            true);
    addControl(master,
            "talkoverDucking",
            tr("Microphone Ducking Mode"),
            tr("Toggle microphone ducking mode (OFF, AUTO, MANUAL)"),
            pMenu);
    addMicrophoneAndAuxControl("passthrough",
            tr("Auxiliary On/Off"),
            tr("Auxiliary on/off"),
            pMenu,
            false,
            true);
    // Gain and volume are the items here that have a reset for each input; the calls after them
    // leave the last argument at its default, false.
    addMicrophoneAndAuxControl("pregain", tr("Gain"), tr("Gain knob"), pMenu, true, true, true);
    addMicrophoneAndAuxControl(
            "volume", tr("Volume Fader"), tr("Volume Fader"), pMenu, true, true, true);
    addMicrophoneAndAuxControl(
            "volume_set_one", tr("Full Volume"), tr("Set to full volume"), pMenu, true, true);
    addMicrophoneAndAuxControl(
            "volume_set_zero", tr("Zero Volume"), tr("Set to zero volume"), pMenu, true, true);
    addMicrophoneAndAuxControl("mute", tr("Mute"), tr("Mute button"), pMenu, true, true);
    addMicrophoneAndAuxControl("orientation",
            tr("Orientation"),
            tr("Mix orientation (e.g. left, right, center)"),
            pMenu,
            true,
            true);
    addMicrophoneAndAuxControl("orientation_left",
            tr("Orient Left"),
            tr("Set mix orientation to left"),
            pMenu,
            true,
            true);
    addMicrophoneAndAuxControl("orientation_center",
            tr("Orient Center"),
            tr("Set mix orientation to center"),
            pMenu,
            true,
            true);
    addMicrophoneAndAuxControl("orientation_right",
            tr("Orient Right"),
            tr("Set mix orientation to right"),
            pMenu,
            true,
            true);
    addMicrophoneAndAuxControl("pfl",
            tr("Headphone Listen"),
            tr("Headphone listen button"),
            pMenu,
            true,
            true);
}

// The queue is a single one, so these are plain entries, and the titles name Auto DJ themselves
// because no prefix is added. Adding tracks to the queue is offered under the library category.
void ControlPickerMenu::addAutoDjControls() {
    QMenu* pMenu = addSubmenu(tr("Auto DJ"));
    const QString autoDj = QStringLiteral("[AutoDJ]");
    addControl(autoDj,
            "shuffle_playlist",
            tr("Auto DJ Shuffle"),
            tr("Shuffle the content of the Auto DJ queue"),
            pMenu);
    addControl(autoDj,
            "skip_next",
            tr("Auto DJ Skip Next"),
            tr("Skip the next track in the Auto DJ queue"),
            pMenu);
    addControl(autoDj,
            "fade_now",
            tr("Auto DJ Fade To Next"),
            tr("Trigger the transition to the next track"),
            pMenu);
    addControl(autoDj, "enabled", tr("Auto DJ Toggle"), tr("Toggle Auto DJ On/Off"), pMenu);
}

// Switches for the sections of the window, then the per-deck spinners and the waveform zoom. Each
// section has its own group, so the entries pass it one by one.
void ControlPickerMenu::addUserInterfaceControls(int numDecks) {
    QMenu* pMenu = addSubmenu(tr("User Interface"));
    addControl(QStringLiteral("[Samplers]"),
            "show_samplers",
            tr("Samplers Show/Hide"),
            tr("Show/hide the sampler section"),
            pMenu);
    addControl(QStringLiteral("[Microphone]"),
            "show_microphone",
            tr("Microphone Show/Hide"),
            tr("Show/hide the microphone section"),
            pMenu);
    addControl(QStringLiteral("[VinylControl]"),
            "show_vinylcontrol",
            tr("Vinyl Control Show/Hide"),
            tr("Show/hide the vinyl control section"),
            pMenu);
    addControl(QStringLiteral("[PreviewDeck]"),
            "show_previewdeck",
            tr("Preview Deck Show/Hide"),
            tr("Show/hide the preview deck"),
            pMenu);
    addControl(QStringLiteral("[EffectRack1]"),
            "show",
            tr("Effect Rack Show/Hide"),
            tr("Show/hide the effect rack"),
            pMenu);
    addControl(QStringLiteral("[Library]"),
            "show_coverart",
            tr("Cover Art Show/Hide"),
            tr("Show/hide cover art"),
            pMenu);
    addControl(QStringLiteral("[Master]"),
            "maximize_library",
            tr("Library Maximize/Restore"),
            tr("Maximize the track library to take up all the available screen space."),
            pMenu);

    const QString spinnyTitle = tr("Vinyl Spinner Show/Hide");
    const QString spinnyDescription = tr("Show/hide spinning vinyl widget");
    // A spinner has a group of its own, such as "[Spinny2]", rather than the deck's, so
    // addDeckControl can't reach it. The deck label is put into the title by hand instead, in the
    // same form as the player helpers use: "Deck 2: Vinyl Spinner Show/Hide". The entries stand
    // directly in this submenu.
    for (int deck = 1; deck <= numDecks; ++deck) {
        const QString deckLabel = m_deckStr.arg(deck);
        addControl(QStringLiteral("[Spinny%1]").arg(deck),
                "show_spinny",
                QStringLiteral("%1: %2").arg(deckLabel, spinnyTitle),
                QStringLiteral("%1: %2").arg(deckLabel, spinnyDescription),
                pMenu);
    }
    // The zoom items are in the decks' own groups, so the deck helper applies again and gives each
    // item a submenu of decks.
    addDeckControl("waveform_zoom", tr("Waveform Zoom"), tr("Waveform zoom"), pMenu);
    addDeckControl("waveform_zoom_down", tr("Waveform Zoom In"), tr("Zoom waveform in"), pMenu);
    addDeckControl("waveform_zoom_up", tr("Waveform Zoom Out"), tr("Zoom waveform out"), pMenu);
}

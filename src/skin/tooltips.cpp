/*
 * Keeps a table from string ids to lists of translated text lines, and turns such a list into one
 * tooltip string on request. The constructor fills the table through addStandardTooltips(), where
 * add() hands back the list stored under an id and the << operators append lines to it in display
 * order. tooltipForId() later joins those lines with tooltipSeparator(). The shared state is
 * m_tooltips, written through add() and read by tooltipForId(). The two file-local helpers build
 * "action: effect" lines from pieces that are translated separately. Text is translated while the
 * table is filled, so translators have to be installed before a Tooltips object is constructed.
 */
#include "skin/tooltips.h"

namespace {

// "%1: %2": an action word (or an action word and a state) and what it does.
QString actionLine(const QString& action, const QString& description) {
    // Both pieces go in through a single two-argument arg() call, which substitutes in one pass,
    // so a "%2" inside a translated action would stay plain text. Chained arg() calls would scan
    // the first result again and could replace it. "Right-click" and "Reset to default value."
    // give "Right-click: Reset to default value."
    return QStringLiteral("%1: %2").arg(action, description);
}

// "%1 %2: %3": an action word, while playing or stopped, what it does.
QString stateActionLine(const QString& action, const QString& state, const QString& description) {
    // The pattern adds no parentheses around the state, so the state has to bring its own:
    // "Left-click", "(while stopped)" and a description give "Left-click (while stopped): "
    // followed by the description.
    return QStringLiteral("%1 %2: %3").arg(action, state, description);
}

} // namespace

// Fills the table at construction, so lookups work as soon as the object exists. The strings are
// fixed in the language active at that moment; installing another translator later does not change
// an existing object.
Tooltips::Tooltips() {
    addStandardTooltips();
}

// Joins the stored lines in the order they were appended and ends the result with one more
// separator, so text appended by a caller starts on its own line. The id "channel_VuMeter" gives
// "Channel Volume Meter\nShows the current channel volume.\n". An id that was never added gives an
// empty string.
QString Tooltips::tooltipForId(const QString& id) const {
    // value() returns an empty list for an unknown id and leaves the table as it is, which
    // operator[] on a non-const table would not: that would insert an entry for every mistyped id.
    QString tooltip = m_tooltips.value(id).join(tooltipSeparator());
    // Without this check an unknown id would yield a lone newline, and a caller testing isEmpty()
    // would take it for a real tooltip.
    if (!tooltip.isEmpty()) {
        tooltip += tooltipSeparator();
    }
    return tooltip;
}

// static
QString Tooltips::tooltipSeparator() {
    // A plain newline, used both between lines and after the last one. The "EffectUnit_mix_mode"
    // entry writes "\n" directly into its text, so changing the separator here does not change the
    // breaks inside that entry.
    return QStringLiteral("\n");
}

// operator[] creates an empty list the first time an id is seen and otherwise returns the existing
// one. Adding the same id twice therefore appends to the first tooltip and does not replace it.
// The reference points into m_tooltips, so use it up in the same statement, as the calls below do,
// and do not keep it across later insertions.
QStringList& Tooltips::add(const QString& id) {
    return m_tooltips[id];
}

// Appends to whatever the table already holds, so a second call would double the lines of every
// entry. Phrases that recur are translated once into local constants first; the entries after them
// follow the order title, explanation, then mouse actions in most places, and that order is what
// the user sees. Ids are plain lookup keys and stay untranslated, while the text passed to tr() is
// also the key for its translation, so rewording it drops the existing translations until they are
// redone.
void Tooltips::addStandardTooltips() {
    // The action words stand apart from the descriptions so that one translation serves every line
    // that begins with them. They carry no colon, because actionLine() and stateActionLine() add
    // it.
    const QString leftClick = tr("Left-click");
    const QString rightClick = tr("Right-click");
    const QString scrollWheel = tr("Scroll-wheel");
    // The parentheses are added outside tr(), so translators see just the words "loop active". The
    // result is "(loop active)".
    const QString loopActive = QStringLiteral("(") + tr("loop active") + QStringLiteral(")");
    const QString loopInactive = QStringLiteral("(") + tr("loop inactive") + QStringLiteral(")");
    // These four combinations fold the loop state into the action word, so they can be passed to
    // actionLine() as its first argument. leftClickLoopActive becomes "Left-click (loop active)",
    // and a line made from it reads "Left-click (loop active): Turns the current loop off."
    const QString leftClickLoopActive = leftClick + QStringLiteral(" ") + loopActive;
    const QString leftClickLoopInactive = leftClick + QStringLiteral(" ") + loopInactive;
    const QString rightClickLoopActive = rightClick + QStringLiteral(" ") + loopActive;
    const QString rightClickLoopInactive = rightClick + QStringLiteral(" ") + loopInactive;
    // Unlike the loop states above, these two have their parentheses inside the translated text,
    // so a translation has to keep them. They are passed to stateActionLine(), which adds none.
    const QString whilePlaying = tr("(while playing)");
    const QString whileStopped = tr("(while stopped)");
    // Closes the entries for areas that accept a dropped track.
    const QString dropTracksHere = tr(
            "Drop tracks from library, external file manager, or other decks/samplers here.");
    // Kept apart from resetLine because "waveform_zoom_set_default" needs the sentence without a
    // mouse action in front.
    const QString resetToDefault = tr("Reset to default value.");
    // Evaluates to "Right-click: Reset to default value." and ends the entries of knobs and
    // sliders. Append it just where a right-click really resets the control, since the tooltip
    // promises exactly that.
    const QString resetLine = actionLine(rightClick, resetToDefault);
    const QString effectsWithinChain =
            tr("Effects within the chain must be enabled to hear them.");
    // Second half of a sentence. The line before it ends in a comma, as in "Indicates when the
    // signal on the channel is clipping,", so the two must stay adjacent and in this order. The
    // user sees them on two lines.
    const QString clippingHelp = tr("(too loud for the hardware and is being distorted).");
    const QString holdToKill = tr("Hold-to-kill or short click for latching.");
    // Placed directly after the action it qualifies. Its position in an entry matters, because the
    // reader relates "snaps" to the line above it.
    const QString quantizeSnap = tr("If quantize is enabled, snaps to the nearest beat.");
    // Tells the user that the displayed value comes from the file's tags, so a blank or wrong
    // value points to the tags and not to the player.
    const QString trackTags = tr("Information is loaded from the track's metadata tags.");
    const QString changeStepSize =
            tr("Change the step-size in the Preferences -> Interface menu.");

    // The first line serves as the title and the following ones as the body; nothing marks the
    // title apart from its position. Left and right button get a line each because they do
    // different things on the same area.
    add("waveform_overview")
            << tr("Waveform Overview")
            << tr("Shows information about the track currently loaded in this deck.")
            << actionLine(leftClick, tr("Jump around in the track."))
            << actionLine(rightClick, tr("Drag with mouse to make temporary pitch adjustments."))
            << dropTracksHere;

    // Shares its right-click sentence with the overview entry. Identical source text in the same
    // class also shares one translation, so rewording one of them splits it into two strings to
    // translate.
    add("waveform_display")
            << tr("Waveform Display")
            << tr("Shows the loaded track's waveform near the playback position.")
            << actionLine(leftClick, tr("Use the mouse to scratch, spin-back or throw tracks."))
            << actionLine(rightClick, tr("Drag with mouse to make temporary pitch adjustments."))
            << actionLine(scrollWheel, tr("Scroll to change the waveform zoom level."))
            << dropTracksHere;

    // The id ending in "up" zooms out.
    add("waveform_zoom_up") << tr("Waveform Zoom Out");
    add("waveform_zoom_down") << tr("Waveform Zoom In");
    // The "%1" pattern yields the sentence unchanged, "Reset to default value.", with no
    // "Right-click:" in front as resetLine would have.
    add("waveform_zoom_set_default")
            << tr("Waveform Zoom") << QStringLiteral("%1").arg(resetToDefault);

    // The mouse hints here are complete sentences and do not go through actionLine(), so a change
    // to the shared action words does not reach them. The last argument is two adjacent literals,
    // which the compiler merges into one string before tr() looks it up.
    add("spinny")
            << tr("Spinning Vinyl")
            << tr("Rotates during playback and shows the position of a track.")
            << tr("Use the mouse to scratch, spin-back or throw tracks.")
            << tr("Right click to show cover art of loaded track.")
            << dropTracksHere
            << tr("If Vinyl control is enabled, displays time-coded vinyl signal quality "
                  "(see Preferences -> Vinyl Control).");

    // This is the gain ahead of the channel fader, in contrast to "channel_volume" further down.
    add("pregain")
            << tr("Gain")
            << tr("Adjusts the pre-fader gain of the track (to avoid clipping).")
            << resetLine;

    // Peak indicators come as a combined variant and as separate left and right variants for the
    // channel and for the master output. The first lines differ by id while clippingHelp completes
    // the sentence in each of them.
    add("channel_PeakIndicator")
            << tr("Channel Peak Indicator")
            << tr("Indicates when the signal on the channel is clipping,")
            << clippingHelp;
    add("channel_PeakIndicatorL")
            << tr("Channel L Peak Indicator")
            << tr("Indicates when the left signal on the channel is clipping,")
            << clippingHelp;
    add("channel_PeakIndicatorR")
            << tr("Channel R Peak Indicator")
            << tr("Indicates when the right signal on the channel is clipping,")
            << clippingHelp;
    add("master_PeakIndicator")
            << tr("Master Peak Indicator")
            << tr("Indicates when the signal on the master output is clipping,")
            << clippingHelp;
    add("master_PeakIndicatorL")
            << tr("Master L Peak Indicator")
            << tr("Indicates when the left signal on the master output is clipping,")
            << clippingHelp;
    add("master_PeakIndicatorR")
            << tr("Master R Peak Indicator")
            << tr("Indicates when the right signal on the master output is clipping,")
            << clippingHelp;

    // Meters show a level and offer no mouse action, so these entries consist of a title and one
    // sentence.
    add("channel_VuMeter")
            << tr("Channel Volume Meter")
            << tr("Shows the current channel volume.");
    add("channel_VuMeterL")
            << tr("Channel L Volume Meter")
            << tr("Shows the current channel volume for the left channel.");
    add("channel_VuMeterR")
            << tr("Channel R Volume Meter")
            << tr("Shows the current channel volume for the right channel.");
    add("microphone_VuMeter")
            << tr("Microphone Volume Meter")
            << tr("Shows the current microphone volume.");
    add("microphone_PeakIndicator")
            << tr("Microphone Peak Indicator")
            << tr("Indicates when the signal on the microphone is clipping,")
            << clippingHelp;
    add("sampler_VuMeter")
            << tr("Sampler Volume Meter")
            << tr("Shows the current sampler volume.");
    add("sampler_PeakIndicator")
            << tr("Sampler Peak Indicator")
            << tr("Indicates when the signal on the sampler is clipping,")
            << clippingHelp;
    add("preview_VuMeter")
            << tr("Preview Deck Volume Meter")
            << tr("Shows the current Preview Deck volume.");
    add("preview_PeakIndicator")
            << tr("Preview Deck Peak Indicator")
            << tr("Indicates when the signal on the Preview Deck is clipping,")
            << clippingHelp;
    // The master output has left and right meter entries but no combined one; looking up
    // "master_VuMeter" gives an empty string.
    add("master_VuMeterL")
            << tr("Master Channel L Volume Meter")
            << tr("Shows the current master volume for the left channel.");
    add("master_VuMeterR")
            << tr("Master Channel R Volume Meter")
            << tr("Shows the current master volume for the right channel.");

    // From here to the headphone controls the entries follow one pattern: title, one sentence on
    // what is adjusted, then resetLine.
    add("channel_volume")
            << tr("Volume Control")
            << tr("Adjusts the volume of the selected channel.")
            << resetLine;
    add("master_volume")
            << tr("Master Volume")
            << tr("Adjusts the master output volume.")
            << resetLine;
    add("master_gain")
            << tr("Master Gain")
            << tr("Adjusts the master output gain.")
            << resetLine;
    add("booth_gain")
            << tr("Booth Gain")
            << tr("Adjusts the booth output gain.")
            << resetLine;
    add("crossfader")
            << tr("Crossfader")
            << tr("Determines the master output by fading between the left and right channels.")
            << resetLine;
    add("balance")
            << tr("Balance")
            << tr("Adjusts the left/right channel balance on the master output.")
            << resetLine;
    add("headphone_volume")
            << tr("Headphone Volume")
            << tr("Adjusts the headphone output volume.")
            << resetLine;
    add("headphone_gain")
            << tr("Headphone Gain")
            << tr("Adjusts the headphone output gain.")
            << resetLine;
    add("headMix")
            << tr("Headphone Mix")
            << tr("Crossfades the headphone output between the master mix and cueing (PFL or "
                  "Pre-Fader Listening) signal.")
            << resetLine;
    // Has no resetLine, being a switch and not a knob. The last line points to the separate
    // "headMix" control, because that mix decides what is heard in the left channel.
    add("headSplit")
            << tr("Headphone Split Cue")
            << tr("If activated, the master signal plays in the right channel, while the cueing "
                  "signal plays in the left channel.")
            << tr("Adjust the Headphone Mix so in the left channel is not the pure cueing signal.");
    // The two sentences describe three positions: left, right and center, where center leaves the
    // channel unaffected by the crossfader.
    add("orientation")
            << tr("Mix Orientation")
            << tr("Set the channel's crossfader orientation.")
            << tr("Either to the left side of crossfader, to the right side or to the center "
                  "(unaffected by crossfader)");

    // Entries for switches that show or hide parts of the skin. The title names the part and the
    // sentence names the effect of the switch, so they need no action prefix.
    add("show_microphone")
            << tr("Microphone")
            << tr("Show/hide the Microphone section.");
    add("show_samplers")
            << tr("Sampler")
            << tr("Show/hide the Sampler section.");
    add("show_vinylcontrol")
            << tr("Vinyl Control")
            << tr("Show/hide the Vinyl Control section.");
    add("show_previewdeck")
            << tr("Preview Deck")
            << tr("Show/hide the Preview deck.");
    add("show_coverart")
            << tr("Cover Art")
            << tr("Show/hide Cover Art.");
    add("toggle_4decks")
            << tr("Toggle 4 Decks")
            << tr("Switches between showing 2 decks and 4 decks.");
    add("show_library")
            << tr("Library")
            << tr("Show or hide the track library.");
    add("show_effects")
            << tr("Effects")
            << tr("Show or hide the effects.");
    add("maximize_library")
            << tr("Maximize Library")
            << tr("Hides all skin sections except the decks to have more screen space for the "
                  "track library.");
    add("show_mixer")
            << tr("Mixer")
            << tr("Show or hide the mixer.");

    add("microphone_volume")
            << tr("Volume Control")
            << tr("Adjusts the microphone volume.")
            << resetLine;
    add("microphone_pregain")
            << tr("Gain")
            << tr("Adjusts the pre-fader microphone gain.")
            << resetLine;
    // The wording covers two gestures on one button: holding it talks while it is pressed, a short
    // click latches it on.
    add("microphone_talkover")
            << tr("Microphone Talk-Over")
            << tr("Hold-to-talk or short click for latching to mix microphone input into the "
                  "master output.");
    // Explains the three modes in one translated string, so a translation must keep them together.
    // The manual mode refers to the knob described by the next entry.
    add("talkover_duck_mode")
            << tr("Microphone Talkover Ducking Mode")
            << tr("Reduces music volume while the microphone is in use.")
            << tr("Off: no ducking. Auto: ducks while the microphone signal is strong. Manual: "
                  "ducks by the strength set with the ducking knob.");
    add("talkover_duck_strength")
            << tr("Microphone Talkover Ducking Strength")
            << tr("Sets how much the music volume is reduced while the microphone is in use.")
            << resetLine;

    // One button with two actions, which the id lists one after the other. Left-click takes the
    // normal step and right-click the small one, and changeStepSize tells where both sizes are
    // set. The permanent and temporary, up and down variants follow the same four-line layout, so
    // change them together.
    add("rate_perm_up_rate_perm_up_small")
            << tr("Raise Pitch")
            << actionLine(leftClick, tr("Sets the pitch higher."))
            << actionLine(rightClick, tr("Sets the pitch higher in small steps."))
            << changeStepSize;
    add("rate_perm_down_rate_perm_down_small")
            << tr("Lower Pitch")
            << actionLine(leftClick, tr("Sets the pitch lower."))
            << actionLine(rightClick, tr("Sets the pitch lower in small steps."))
            << changeStepSize;
    // The temporary variant says "while active" because the shift lasts as long as the button is
    // held, whereas the permanent one above leaves the pitch changed.
    add("rate_temp_up_rate_temp_up_small")
            << tr("Raise Pitch Temporary (Nudge)")
            << actionLine(leftClick, tr("Holds the pitch higher while active."))
            << actionLine(rightClick, tr("Holds the pitch higher (small amount) while active."))
            << changeStepSize;
    add("rate_temp_down_rate_temp_down_small")
            << tr("Lower Pitch Temporary (Nudge)")
            << actionLine(leftClick, tr("Holds the pitch lower while active."))
            << actionLine(rightClick, tr("Holds the pitch lower (small amount) while active."))
            << changeStepSize;

    add("filterLow")
            << tr("Low EQ")
            << tr("Adjusts the gain of the low EQ filter.")
            << resetLine;
    add("filterMid")
            << tr("Mid EQ")
            << tr("Adjusts the gain of the mid EQ filter.")
            << resetLine;
    add("filterHigh")
            << tr("High EQ")
            << tr("Adjusts the gain of the high EQ filter.")
            << resetLine;
    // The kill entries use holdToKill where the gain entries above use resetLine: a kill is a
    // button that is held or latched and has no default value to return to.
    add("filterHighKill")
            << tr("High EQ Kill")
            << tr("Holds the gain of the high EQ to zero while active.")
            << holdToKill;
    add("filterMidKill")
            << tr("Mid EQ Kill")
            << tr("Holds the gain of the mid EQ to zero while active.")
            << holdToKill;
    add("filterLowKill")
            << tr("Low EQ Kill")
            << tr("Holds the gain of the low EQ to zero while active.")
            << holdToKill;

    add("visual_bpm")
            << tr("Tempo")
            << tr("Displays the tempo of the loaded track in BPM (beats per minute).");
    // Describes the key after pitch shifting. "track_key" further down describes the key taken
    // from the metadata tags, so the two can show different values for one track.
    add("visual_key")
            << tr("Key")
            << tr("Displays the current musical key of the loaded track after pitch shifting.");
    add("bpm_tap")
            << tr("BPM Tap")
            << tr("When tapped repeatedly, adjusts the BPM to match the tapped BPM.");
    add("beats_adjust_slower")
            << tr("Adjust BPM Down")
            << tr("When tapped, adjusts the average BPM down by a small amount.");
    add("beats_adjust_faster")
            << tr("Adjust BPM Up")
            << tr("When tapped, adjusts the average BPM up by a small amount.");
    add("beats_translate_earlier")
            << tr("Adjust Beats Earlier")
            << tr("When tapped, moves the beatgrid left by a small amount.");
    add("beats_translate_later")
            << tr("Adjust Beats Later")
            << tr("When tapped, moves the beatgrid right by a small amount.");
    // The first sentence has no action prefix and describes the ordinary click; the second is
    // marked as the right-click. Its text is the same as in "beats_translate_match_alignment", so
    // both share one translation.
    add("beats_translate_curpos")
            << tr("Adjust Beatgrid")
            << tr("Adjust beatgrid so the closest beat is aligned with the current play position.")
            << actionLine(rightClick,
                       tr("Adjust beatgrid to match another playing deck."));
    add("beats_translate_match_alignment")
            << tr("Adjust Beatgrid - Match Alignment")
            << tr("Adjust beatgrid to match another playing deck.");
    // Covers a widget that shows the tempo and also accepts taps, so it combines the "visual_bpm"
    // and "bpm_tap" explanations. The tap sentence is identical to the one there; the tempo
    // sentence begins with "Show" and is a separate string for translators.
    add("bpm_tap_visual_bpm")
            << tr("Tempo and BPM Tap")
            << tr("Show the tempo of the loaded track in BPM (beats per minute).")
            << tr("When tapped repeatedly, adjusts the BPM to match the tapped BPM.");
    add("show_spinny")
            << tr("Spinning Vinyl")
            << tr("Show/hide the spinning vinyl section.");
    add("keylock")
            << tr("Keylock")
            << tr("Toggling keylock during playback may result in a momentary audio glitch.");

    // Consists of a single line with no title. join() adds no separator to a one-line list, so the
    // tooltip is that sentence followed by the one trailing newline.
    add("hotcue_toggle") << tr("Changes the number of hotcue buttons displayed in the deck");
    add("rate_toggle") << tr("Show/hide the rate controls of the deck");

    add("quantize")
            << tr("Quantize")
            << tr("Toggles quantization.")
            << tr("Loops and cues snap to the nearest beat when quantization is enabled.");
    // Two different behaviours are listed, ordinary reverse and reverse while held. The last
    // sentence belongs to the held one: after a two-second hold, playback resumes two seconds
    // further on from where the hold began, not where the reversed audio stopped.
    add("reverse")
            << tr("Reverse")
            << tr("Reverses track playback during regular playback.")
            << tr("Puts a track into reverse while being held (Censor).")
            << tr("Playback continues where the track would have been if it had not been "
                  "temporarily reversed.");
    // Same title and left-click line as "play_cue_set"; the two differ in what the right-click
    // does, jumping to the start here and placing a cue point there.
    add("play_start")
            << tr("Play/Pause")
            << actionLine(leftClick, tr("Plays or pauses the track."))
            << actionLine(rightClick, tr("Jumps to the beginning of the track."));
    add("play_cue_set")
            << tr("Play/Pause")
            << actionLine(leftClick, tr("Plays or pauses the track."))
            << actionLine(rightClick, tr("Places a cue point at the current position on the "
                                         "waveform."));
    // The effect of a left-click depends on whether the deck is playing, so the same action word
    // appears twice with different states, giving lines that begin "Left-click (while playing):"
    // and "Left-click (while stopped):". The capital OR inside the descriptions separates cue
    // modes, which the hint line says can be changed. quantizeSnap follows the left-click lines
    // because it concerns setting a cue point.
    add("cue_default_cue_gotoandstop")
            << tr("Cue")
            << stateActionLine(leftClick, whilePlaying,
                       tr("Stops track at cue point, OR go to cue point and play after release "
                          "(CUP mode)."))
            << stateActionLine(leftClick, whileStopped,
                       tr("Set cue point (Pioneer/Tarvo/Numark mode), set cue point and play "
                          "after release (CUP mode) OR preview from it (Denon mode)."))
            << tr("Hint: Change the default cue mode in Preferences -> Interface.")
            << quantizeSnap
            << actionLine(rightClick, tr("Seeks the track to the cue point and stops."));
    // Repeats both left-click descriptions of the entry above word for word, so edit them in both
    // places or their translations part. It omits the Preferences hint, and its right-click line
    // ends in "plays" where the other ends in "stops".
    add("cue_gotoandplay_cue_default")
            << tr("Cue")
            << stateActionLine(leftClick, whilePlaying,
                       tr("Stops track at cue point, OR go to cue point and play after release "
                          "(CUP mode)."))
            << stateActionLine(leftClick, whileStopped,
                       tr("Set cue point (Pioneer/Tarvo/Numark mode), set cue point and play "
                          "after release (CUP mode) OR preview from it (Denon mode)."))
            << quantizeSnap
            << actionLine(rightClick, tr("Seeks the track to the cue point and plays."));
    // The second and third lines form one sentence broken at the comma, so they have to stay in
    // this order.
    add("pfl")
            << tr("Headphone")
            << tr("Sends the selected channel's audio to the headphone output,")
            << tr("selected in Preferences -> Sound Hardware.");
    add("mute")
            << tr("Mute")
            << tr("Mutes the selected channel's audio in the master output.");
    add("back_start")
            << tr("Fast Rewind")
            << actionLine(leftClick, tr("Fast rewind through the track."))
            << actionLine(rightClick, tr("Jumps to the beginning of the track."));
    add("fwd_end")
            << tr("Fast Forward")
            << actionLine(leftClick, tr("Fast forward through the track."))
            << actionLine(rightClick, tr("Jumps to the end of the track."));
    // Left-click matches tempo and phase, right-click matches tempo alone. The phase is therefore
    // the one difference between the two lines.
    add("beatsync_beatsync_tempo")
            << tr("Sync")
            << actionLine(leftClick, tr("Syncs the tempo (BPM) and phase to that of the other "
                                        "track, if BPM is detected on both."))
            << actionLine(rightClick, tr("Syncs the tempo (BPM) to that of the other track, "
                                         "if BPM is detected on both."));
    // Three gestures on the same button are told apart by the action text, so two action words are
    // translated in place instead of coming from the shared constants. A plain click is a one-time
    // match; holding locks the deck to the leader, and a click while locked releases it.
    add("sync_enabled")
            << tr("Enable Sync")
            << actionLine(leftClick,
                       tr("Matches the tempo to that of the sync leader once; sync stays off."))
            << actionLine(tr("Left-click and hold"),
                       tr("Locks sync: the deck follows the tempo of the sync leader."))
            << actionLine(tr("Left-click while locked"), tr("Unlocks sync."));
    add("sync_reset_key")
            << tr("Sync and Reset Key")
            << actionLine(leftClick, tr("Syncs the key to that of the other track."))
            << actionLine(rightClick, tr("Resets the key to the original track key."));
    add("sync_master")
            << tr("Sync Master")
            << tr("Toggle whether this deck is the sync leader that other decks follow.");
    // Contrast with "pitch" below: this control changes tempo and pitch together unless keylock
    // holds the pitch, while "pitch" leaves the tempo alone.
    add("rate")
            << tr("Speed Control")
            << tr("Changes the track playback speed (affects both the tempo and the pitch). "
                  "If keylock is enabled, only the tempo is affected.")
            << resetLine;
    add("pitch")
            << tr("Pitch Control")
            << tr("Changes the track pitch independent of the tempo.")
            << resetLine;
    // A semitone is 100 cents, so ten right-clicks equal one left-click. The "pitch_down" entry
    // mirrors these steps and should keep the same sizes.
    add("pitch_up")
            << tr("Pitch Control")
            << actionLine(leftClick, tr("Changes the track pitch up by one semitone."))
            << actionLine(rightClick, tr("Changes the track pitch up by 10 cents."));
    add("pitch_down")
            << tr("Pitch Control")
            << actionLine(leftClick, tr("Changes the track pitch down by one semitone."))
            << actionLine(rightClick, tr("Changes the track pitch down by 10 cents."));
    add("pitch_adjust")
            << tr("Pitch Adjust")
            << tr("Adjust the pitch in addition to the speed slider pitch.")
            << resetLine;
    add("rate_display")
            << tr("Pitch Rate")
            << tr("Displays the current playback rate of the track.");
    add("repeat")
            << tr("Repeat")
            << tr("When active the track will repeat if you go past the end or reverse before "
                  "the start.");
    add("eject")
            << tr("Eject")
            << tr("Ejects track from the player.");
    // Left-click appears twice because its effect depends on whether the hotcue is set. Here the
    // condition is part of the description and not of the action word, so actionLine() is enough.
    // quantizeSnap comes right after the line about setting the hotcue.
    add("hotcue")
            << tr("Hotcue")
            << actionLine(leftClick, tr("If hotcue is set, jumps to the hotcue."))
            << actionLine(leftClick, tr("If hotcue is not set, sets the hotcue to the current "
                                        "play position."))
            << quantizeSnap
            << actionLine(rightClick, tr("If hotcue is set, clears the hotcue."));
    add("toggle_recording")
            << tr("Record Mix")
            << tr("Toggle mix recording.");
    add("recording_duration")
            << tr("Recording Duration")
            << tr("Displays the duration of the running recording.");

    // Two ids share one text, so the loop keeps them identical. Another id for the same control
    // can be added to the braces.
    for (const char* id : {"shoutcast_enabled", "broadcast_enabled"}) {
        // The loop variable is a plain character pointer and is converted explicitly; the ids are
        // ASCII, which Latin-1 maps unchanged. Each pass stores its own list under its own id.
        add(QString::fromLatin1(id))
                << tr("Enable Live Broadcasting")
                << tr("Stream your mix over the Internet.")
                << tr("Provides visual feedback for Live Broadcasting status:")
                << tr("disabled, connecting, connected, failure.");
    }

    add("passthrough_enabled")
            << tr("Enable Passthrough")
            << tr("When enabled, the deck directly plays the audio arriving on the vinyl input.");
    // The two sentences are the two states of the switch: when off, the on-screen controls drive
    // the track, and when on, the external vinyl does.
    add("vinylcontrol_enabled")
            << tr("Enable Vinyl Control")
            << tr("When disabled, the track is controlled by Tarvo playback controls.")
            << tr("When enabled, the track responds to external vinyl control.");
    add("vinylcontrol_status")
            << tr("Vinyl Status")
            << tr("Provides visual feedback for vinyl control status:")
            << tr("Green for control enabled.")
            << tr("Blinking yellow for when the needle reaches the end of the record.")
            << tr("Blue for passthrough enabled.");
    // One line per mode, each starting with the mode name. The modes differ in how much of the
    // needle they follow: position and speed, speed alone, or neither.
    add("vinylcontrol_mode")
            << tr("Vinyl Control Mode")
            << tr("Absolute mode - track position equals needle position and speed.")
            << tr("Relative mode - track speed equals needle speed regardless of needle position.")
            << tr("Constant mode - track speed equals last known-steady speed regardless of "
                  "needle input.");
    // The title line after this one limits the three options to Relative mode, so keep it ahead of
    // them.
    add("vinylcontrol_cueing")
            << tr("Vinyl Cueing Mode")
            << tr("Determines how cue points are treated in vinyl control Relative mode:")
            << tr("Off - Cue points ignored.")
            << tr("One Cue - If needle is dropped after the cue point, track will seek to that "
                  "cue point.")
            << tr("Hot Cue - Track will seek to nearest previous hot cue point.");

    // quantizeSnap stands between the two left-click lines on purpose of reading order: it
    // qualifies setting the marker while no loop is active, and would seem to describe moving it
    // if it came one line later. "loop_out" keeps the same order.
    add("loop_in")
            << tr("Loop-In Marker")
            << actionLine(leftClickLoopInactive,
                       tr("Sets the track Loop-In Marker to the current play position."))
            << quantizeSnap
            << actionLine(leftClickLoopActive, tr("Press and hold to move Loop-In Marker."))
            << actionLine(rightClick, tr("Jump to Loop-In Marker."));
    add("loop_out")
            << tr("Loop-Out Marker")
            << actionLine(leftClickLoopInactive,
                       tr("Sets the track Loop-Out Marker to the current play position."))
            << quantizeSnap
            << actionLine(leftClickLoopActive, tr("Press and hold to move Loop-Out Marker."))
            << actionLine(rightClick, tr("Jump to Loop-Out Marker."));
    // Halving moves the end and keeps the start. A loop from beat 0 to beat 8 becomes 0 to 4, and
    // a deck that is then at beat 6 lies past the new end, which is the case the last line
    // explains. "loop_double" moves the same marker the other way and has no such case.
    add("loop_halve")
            << tr("Loop Halve")
            << tr("Halves the current loop's length by moving the end marker.")
            << tr("Deck immediately loops if past the new endpoint.");
    add("loop_double")
            << tr("Loop Double")
            << tr("Doubles the current loop's length by moving the end marker.");
    // The size has a double role: it sets the length of the next loop and also resizes a loop that
    // matches it. With a four-beat loop and the size at 4, choosing 8 lengthens that loop to eight
    // beats.
    add("beatloop_size")
            << tr("Beatloop Size")
            << tr("Select the size of the loop in beats to set with the Beatloop button.")
            << tr("Changing this resizes the loop if the loop already matches this size.");
    // Like "hotcue_toggle", this entry and the next have no title line, just one sentence. It
    // covers both cases, an existing loop and the next one to be set.
    add("beatloop_halve") << tr("Halve the size of an existing beatloop, or halve the size of "
                                "the next beatloop set with the Beatloop button.");
    add("beatloop_double") << tr("Double the size of an existing beatloop, or double the size "
                                 "of the next beatloop set with the Beatloop button.");
    add("beatloop_activate")
            << tr("Beatloop")
            << actionLine(leftClick, tr("Start a loop over the set number of beats."))
            << quantizeSnap
            << actionLine(rightClick, tr("Temporarily enable a rolling loop over the set number "
                                         "of beats."));
    add("beatjump_size")
            << tr("Beatjump/Loop Move Size")
            << tr("Select the number of beats to jump or move the loop with the Beatjump "
                  "Forward/Backward buttons.");
    // Four lines cover two mouse buttons times two loop states. The button picks the distance, the
    // set number of beats or 1 beat, and the loop state picks whether the deck jumps or the loop
    // moves. With the size at 4 and a loop active, left-click moves the loop by 4 beats and
    // right-click by 1. The backward entry has the same layout.
    add("beatjump_forward")
            << tr("Beatjump Forward")
            << actionLine(leftClickLoopInactive, tr("Jump forward by the set number of beats."))
            << actionLine(leftClickLoopActive,
                       tr("Move the loop forward by the set number of beats."))
            << actionLine(rightClickLoopInactive, tr("Jump forward by 1 beat."))
            << actionLine(rightClickLoopActive, tr("Move the loop forward by 1 beat."));
    add("beatjump_backward")
            << tr("Beatjump Backward")
            << actionLine(leftClickLoopInactive, tr("Jump backward by the set number of beats."))
            << actionLine(leftClickLoopActive,
                       tr("Move the loop backward by the set number of beats."))
            << actionLine(rightClickLoopInactive, tr("Jump backward by 1 beat."))
            << actionLine(rightClickLoopActive, tr("Move the loop backward by 1 beat."));
    add("loop_exit")
            << tr("Loop Exit")
            << tr("Turns the current loop off.")
            << tr("Works only if Loop-In and Loop-Out marker are set.");
    // The left-click toggles, so its two lines carry the loop state. The right-click line carries
    // none, since it describes the same action in either state.
    add("reloop_toggle")
            << tr("Reloop")
            << actionLine(leftClickLoopInactive,
                       tr("Enables the loop and jumps to Loop-In Marker if the play position is "
                          "behind the loop."))
            << actionLine(leftClickLoopActive, tr("Turns the current loop off."))
            << actionLine(rightClick, tr("Enables the loop and stops at Loop-In Marker."));
    // The two sentences belong together: playback runs on silently during the effect, which is why
    // the audible position jumps ahead once the mode is switched off.
    add("slip_mode")
            << tr("Slip Mode")
            << tr("When active, the playback continues muted in the background during a loop, "
                  "reverse, scratch etc.")
            << tr("Once disabled, the audible playback will resume where the track would have "
                  "been.");

    // The one entry in this group that describes a click, as the display cycles through elapsed,
    // remaining and both.
    add("track_time")
            << tr("Track Time")
            << tr("Displays the elapsed and/or remaining time of the track loaded.")
            << tr("Click to toggle between time elapsed/remaining time/both.");
    add("track_duration")
            << tr("Track Duration")
            << tr("Displays the duration of the loaded track.")
            << trackTags;
    // Artist, title and the combined "text" entry end with dropTracksHere, while duration, album
    // and key stop at trackTags. Add the drop line to another entry just when its widget accepts
    // tracks.
    add("track_artist")
            << tr("Track Artist")
            << tr("Displays the artist of the loaded track.")
            << trackTags
            << dropTracksHere;
    add("track_title")
            << tr("Track Title")
            << tr("Displays the title of the loaded track.")
            << trackTags
            << dropTracksHere;
    add("track_album")
            << tr("Track Album")
            << tr("Displays the album name of the loaded track.")
            << trackTags;
    add("track_key")
            << tr("Track Key")
            << tr("Displays the musical key of the loaded track.")
            << trackTags;
    add("text")
            << tr("Track Artist/Title")
            << tr("Displays the artist and title of the loaded track.")
            << trackTags
            << dropTracksHere;
    add("time")
            << tr("Clock")
            << tr("Displays the current time.");
    // The lines run from what is measured to what a high value means and what to avoid then, so
    // the advice "in this situation" depends on the line before it.
    add("audio_latency_usage")
            << tr("Audio Latency Usage Meter")
            << tr("Displays the fraction of latency used for audio processing.")
            << tr("A high value indicates that audible glitches are likely.")
            << tr("Do not enable keylock, effects or additional decks in this situation.");
    add("audio_latency_overload")
            << tr("Audio Latency Overload Indicator")
            << tr("Indicates that the audio buffer is too small to do all audio processing.");
    add("coverart")
            << tr("Cover Art")
            << tr("Displays cover artwork of the loaded track.")
            << tr("Displays options for editing cover artwork.")
            << tr("Displays the cover artwork in a separate window when clicked.");
    add("starrating")
            << tr("Star Rating")
            << tr("Assign ratings to individual tracks by clicking the stars.");

    add("EffectUnit_clear")
            << tr("Clear Unit")
            << tr("Clear effect unit.");
    add("EffectUnit_show_parameters")
            << tr("Show Effect Parameters")
            << tr("Show/hide the parameters of the effects in this unit.");
    add("EffectUnit_enabled")
            << tr("Toggle Unit")
            << tr("Enable or disable this whole effect unit.");
    // Describes a balance between the untouched and the processed signal. How the two are combined
    // at a given knob position depends on the mode explained in the next entry.
    add("EffectUnit_mix")
            << tr("Dry/Wet")
            << tr("Adjust the balance between the original (dry) and processed (wet) signal.")
            << resetLine;
    // Operator + binds tighter than <<, so the extra "\n" becomes part of the line it follows and
    // does not start a new entry. Together with the separator that join() inserts, it makes two
    // newlines in a row, which show as a blank line between the introduction and each mode. The
    // "\n" inside the mode texts breaks a mode into name and advice, and is part of the string
    // that translators receive.
    add("EffectUnit_mix_mode")
            << tr("Mix Mode")
            << tr("Adjust how the dry (input) signal is mixed with the wet (output) signal of "
                  "the effect unit") + QStringLiteral("\n")
            << tr("Dry/Wet mode (crossed lines): Mix knob crossfades between dry and wet\n"
                  "Use this to change the sound of the track with EQ and filter effects.") +
                    QStringLiteral("\n")
            << tr("Dry+Wet mode (flat dry line): Mix knob adds wet to dry\n"
                  "Use this to change only the effected (wet) signal with EQ and filter "
                  "effects.");
    // Acts on the Meta Knobs of the whole unit, whereas "EffectSlot_metaknob" below describes the
    // knob of a single effect.
    add("EffectUnit_super1")
            << tr("Super Knob")
            << tr("Controls the Meta Knob of all effects in this unit together.")
            << resetLine;
    add("EffectUnit_next_chain")
            << tr("Next Chain")
            << tr("Next chain preset");
    add("EffectUnit_prev_chain")
            << tr("Previous Chain")
            << tr("Previous chain preset");
    add("EffectUnit_chain_selector")
            << tr("Next/Previous Chain")
            << tr("Next or previous chain preset");

    // Title shared by the nine assignment entries that follow. It is declared here, next to its
    // uses, and not with the general phrases at the top.
    const QString assignEffectUnit = tr("Assign Effect Unit");
    // Each assignment entry has three parts: the shared title, a sentence naming the signal that
    // is routed, and effectsWithinChain. The last one answers the case where a unit is assigned
    // but nothing is heard because its effects are still off.
    add("EffectUnit_group_enabled")
            << assignEffectUnit
            << tr("Assign this effect unit to the channel output.")
            << effectsWithinChain;
    add("EffectUnit_headphones_enabled")
            << assignEffectUnit
            << tr("Route the headphone channel through this effect unit.")
            << effectsWithinChain;
    add("EffectUnit_master_enabled")
            << assignEffectUnit
            << tr("Route the master mix through this effect unit.")
            << effectsWithinChain;
    add("EffectUnit_BusLeft_enabled")
            << assignEffectUnit
            << tr("Route the left crossfader bus through this effect unit.")
            << effectsWithinChain;
    add("EffectUnit_BusRight_enabled")
            << assignEffectUnit
            << tr("Route the right crossfader bus through this effect unit.")
            << effectsWithinChain;
    add("EffectUnit_deck_enabled")
            << assignEffectUnit
            << tr("Route this deck through the indicated effect unit.")
            << effectsWithinChain;
    add("EffectUnit_sampler_enabled")
            << assignEffectUnit
            << tr("Route this sampler through the indicated effect unit.")
            << effectsWithinChain;
    add("EffectUnit_microphone_enabled")
            << assignEffectUnit
            << tr("Route this microphone through the indicated effect unit.")
            << effectsWithinChain;
    add("EffectUnit_auxiliary_enabled")
            << assignEffectUnit
            << tr("Route this auxiliary input through the indicated effect unit.")
            << effectsWithinChain;

    add("EffectSlot_clear")
            << tr("Clear")
            << tr("Clear the current effect.");
    add("EffectSlot_enabled")
            << tr("Toggle")
            << tr("Toggle the current effect.");
    add("EffectSlot_next_effect")
            << tr("Next")
            << tr("Switch to the next effect.");
    add("EffectSlot_prev_effect")
            << tr("Previous")
            << tr("Switch to the previous effect.");
    add("EffectSlot_effect_selector")
            << tr("Next or Previous")
            << tr("Switch to either the next or previous effect.");
    // The parameters this knob moves are those linked to it; the "EffectSlot_parameter_link_type"
    // and "EffectSlot_parameter_inversion" entries explain how the link and its direction are set.
    add("EffectSlot_metaknob")
            << tr("Meta Knob")
            << tr("Controls linked parameters of this effect")
            << resetLine;
    add("EffectSlot_focus")
            << tr("Effect Focus Button")
            << actionLine(leftClick, tr("Focuses this effect."))
            << actionLine(rightClick, tr("Unfocuses this effect."))
            << tr("Refer to the web page on the Tarvo wiki for your controller for more "
                  "information.");
    add("EffectSlot_parameter")
            << tr("Effect Parameter")
            << tr("Adjusts a parameter of the effect.")
            << resetLine;
    add("EffectSlot_parameter_link_type")
            << tr("Meta Knob Link")
            << tr("Set how this parameter is linked to the effect's Meta Knob.");
    add("EffectSlot_parameter_inversion")
            << tr("Meta Knob Link Inversion")
            << tr("Inverts the direction this parameter moves when turning the effect's Meta "
                  "Knob.");
    // The text matches "EqualizerRack_effect_button_parameter" below line for line, so a change
    // here belongs there too.
    add("EffectSlot_button_parameter")
            << tr("Equalizer Parameter Kill")
            << tr("Holds the gain of the EQ to zero while active.")
            << holdToKill;

    add("QuickEffectRack_super1")
            << tr("Quick Effect Super Knob")
            << tr("Quick Effect Super Knob (control linked effect parameters).")
            << resetLine;
    add("QuickEffectRack_enabled")
            << tr("Quick Effect")
            << tr("Toggle the quick effect of this deck.");
    // Works on the gain of one equalizer filter, so it ends in resetLine; the kill button entry
    // after it ends in holdToKill for the same filter type.
    add("EqualizerRack_effect_parameter")
            << tr("Equalizer Parameter")
            << tr("Adjusts the gain of the EQ filter.")
            << resetLine;
    add("EqualizerRack_effect_button_parameter")
            << tr("Equalizer Parameter Kill")
            << tr("Holds the gain of the EQ to zero while active.")
            << holdToKill;

    add("skin_settings")
            << tr("Skin Settings Menu")
            << tr("Show/hide skin settings menu");
    // Saving and loading are a pair: what this control saves is what "LoadSamplerBank" brings back
    // into the samplers.
    add("SaveSamplerBank")
            << tr("Save Sampler Bank")
            << tr("Save the collection of samples loaded in the samplers.");
    add("LoadSamplerBank")
            << tr("Load Sampler Bank")
            << tr("Load a previously saved collection of samples into the samplers.");
}

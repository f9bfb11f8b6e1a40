// Mapping script of the Korvan MX2, a two-deck MIDI controller.
// Deck 1 sends on MIDI channel 1, deck 2 on channel 2. The jog wheels send
// relative steps around 0x40 and a note when their top is touched.

var KorvanMX2 = {};

// Jog-wheel resolution and scratch filter settings.
KorvanMX2.jogTicksPerTurn = 512;
KorvanMX2.scratchRpm = 33 + 1 / 3;
KorvanMX2.scratchAlpha = 1 / 8;
KorvanMX2.scratchBeta = KorvanMX2.scratchAlpha / 32;
// Steps a jog wheel seeks per tick while shift is held.
KorvanMX2.fastSeekFactor = 0.02;

// The deck groups by MIDI channel.
KorvanMX2.decks = ["[Channel1]", "[Channel2]"];
KorvanMX2.shifted = [false, false];

// Lights that follow a control, by MIDI note.
KorvanMX2.lights = [
    { key: "play_indicator", note: 0x0B },
    { key: "cue_indicator", note: 0x0C },
    { key: "hotcue_1_enabled", note: 0x10 },
    { key: "hotcue_2_enabled", note: 0x11 },
    { key: "hotcue_3_enabled", note: 0x12 },
    { key: "hotcue_4_enabled", note: 0x13 }
];

KorvanMX2.setAllLights = function (on) {
    for (var channel = 0; channel < KorvanMX2.decks.length; channel++) {
        for (var i = 0; i < KorvanMX2.lights.length; i++) {
            var light = KorvanMX2.lights[i];
            var lit = on && engine.getValue(KorvanMX2.decks[channel], light.key) > 0.5;
            midi.sendShortMsg(0x90 + channel, light.note, lit ? 0x7F : 0x00);
        }
    }
};

KorvanMX2.init = function (id, debugging) {
    KorvanMX2.shifted = [false, false];
    KorvanMX2.setAllLights(true);
};

KorvanMX2.shutdown = function () {
    KorvanMX2.setAllLights(false);
};

KorvanMX2.shiftButton = function (channel, control, value, status, group) {
    KorvanMX2.shifted[channel] = value > 0;
};

KorvanMX2.jogTouch = function (channel, control, value, status, group) {
    var deck = channel + 1;
    if (value > 0) {
        engine.scratchEnable(deck, KorvanMX2.jogTicksPerTurn, KorvanMX2.scratchRpm,
            KorvanMX2.scratchAlpha, KorvanMX2.scratchBeta, true);
    } else {
        engine.scratchDisable(deck, true);
    }
};

KorvanMX2.jogTurn = function (channel, control, value, status, group) {
    var deck = channel + 1;
    var steps = value - 0x40;
    if (KorvanMX2.shifted[channel]) {
        var position = engine.getValue(group, "playposition") + steps * KorvanMX2.fastSeekFactor;
        engine.setValue(group, "playposition", Math.max(0, Math.min(1, position)));
    } else if (engine.isScratching(deck)) {
        engine.scratchTick(deck, steps);
    } else {
        engine.setValue(group, "jog", steps / 4);
    }
};

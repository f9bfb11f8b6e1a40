// Mapping script of the Lumo Pad 16, a pad controller on MIDI channel 10.
// Its pad lights take a colour number as note velocity: 0x01 is a dim
// white, 0x45 green, 0x48 red.

var LumoPad16 = {};

LumoPad16.colourDim = 0x01;
LumoPad16.colourPlaying = 0x48;
LumoPad16.colourLoaded = 0x45;
LumoPad16.firstSamplerNote = 0x30;
LumoPad16.samplerCount = 4;

// The device wakes up its pad lights on this message.
LumoPad16.wakeUpMessage = [0xF0, 0x7D, 0x4C, 0x50, 0x01, 0xF7];

LumoPad16.connections = [];

LumoPad16.samplerGroup = function (index) {
    return "[Sampler" + (index + 1) + "]";
};

LumoPad16.updateSamplerLight = function (index) {
    var group = LumoPad16.samplerGroup(index);
    var colour = LumoPad16.colourDim;
    if (engine.getValue(group, "play") > 0) {
        colour = LumoPad16.colourPlaying;
    } else if (engine.getValue(group, "track_loaded") > 0) {
        colour = LumoPad16.colourLoaded;
    }
    midi.sendShortMsg(0x99, LumoPad16.firstSamplerNote + index, colour);
};

LumoPad16.init = function (id, debugging) {
    midi.sendSysexMsg(LumoPad16.wakeUpMessage, LumoPad16.wakeUpMessage.length);
    LumoPad16.connections = [];
    for (var i = 0; i < LumoPad16.samplerCount; i++) {
        var update = (function (index) {
            return function () {
                LumoPad16.updateSamplerLight(index);
            };
        })(i);
        var group = LumoPad16.samplerGroup(i);
        LumoPad16.connections.push(engine.makeConnection(group, "play", update));
        LumoPad16.connections.push(engine.makeConnection(group, "track_loaded", update));
        update();
    }
};

LumoPad16.shutdown = function () {
    for (var i = 0; i < LumoPad16.connections.length; i++) {
        if (LumoPad16.connections[i]) {
            LumoPad16.connections[i].disconnect();
        }
    }
    LumoPad16.connections = [];
    for (var note = 0x24; note <= 0x33; note++) {
        midi.sendShortMsg(0x99, note, 0x00);
    }
};

// A pad starts its sampler from the start; pressed while it plays, it
// stops it.
LumoPad16.samplerPad = function (channel, control, value, status, group) {
    if (value === 0) {
        return;
    }
    if (engine.getValue(group, "play") > 0) {
        engine.setValue(group, "cue_gotoandstop", 1);
    } else {
        engine.setValue(group, "cue_gotoandplay", 1);
    }
};

// The encoders send 0x41 and up clockwise, 0x3F and down the other way;
// a turn presses one of two controls.
LumoPad16.encoderTurn = function (group, value, clockwiseKey, otherKey) {
    var steps = value - 0x40;
    if (steps > 0) {
        engine.setValue(group, clockwiseKey, 1);
    } else if (steps < 0) {
        engine.setValue(group, otherKey, 1);
    }
};

LumoPad16.loopSizeEncoder = function (channel, control, value, status, group) {
    LumoPad16.encoderTurn(group, value, "loop_double", "loop_halve");
};

LumoPad16.beatJumpEncoder = function (channel, control, value, status, group) {
    LumoPad16.encoderTurn(group, value, "beatjump_forward", "beatjump_backward");
};

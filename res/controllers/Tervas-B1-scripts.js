// Mapping script of the Tervas B1, a single-deck USB bulk controller.
//
// Every input packet is 6 bytes:
//   byte 0  packet type (0x10 = state)
//   byte 1  buttons: bit 0 play, bit 1 cue, bit 2 sync, bit 3 jog touch
//   byte 2  jog wheel steps since the last packet, signed (two's complement)
//   byte 3  tempo fader high 7 bits
//   byte 4  tempo fader low 7 bits
//   byte 5  unused
// The device lights its buttons from a 3-byte packet: 0x20, light bits, 0.

var TervasB1 = {};

TervasB1.group = "[Channel1]";
TervasB1.deck = 1;
TervasB1.statePacket = 0x10;
TervasB1.lightPacket = 0x20;
TervasB1.previousButtons = 0;
TervasB1.connections = [];

TervasB1.sendLights = function () {
    var bits = 0;
    if (engine.getValue(TervasB1.group, "play_indicator") > 0.5) {
        bits |= 0x01;
    }
    if (engine.getValue(TervasB1.group, "cue_indicator") > 0.5) {
        bits |= 0x02;
    }
    controller.send([TervasB1.lightPacket, bits, 0x00], 3);
};

TervasB1.init = function (id, debugging) {
    TervasB1.previousButtons = 0;
    TervasB1.connections = [
        engine.makeConnection(TervasB1.group, "play_indicator", TervasB1.sendLights),
        engine.makeConnection(TervasB1.group, "cue_indicator", TervasB1.sendLights)
    ];
    TervasB1.sendLights();
};

TervasB1.shutdown = function () {
    for (var i = 0; i < TervasB1.connections.length; i++) {
        if (TervasB1.connections[i]) {
            TervasB1.connections[i].disconnect();
        }
    }
    TervasB1.connections = [];
    controller.send([TervasB1.lightPacket, 0x00, 0x00], 3);
};

TervasB1.pressed = function (buttons, bit) {
    return (buttons & bit) !== 0 && (TervasB1.previousButtons & bit) === 0;
};

TervasB1.incomingData = function (data, length) {
    if (length < 6 || data[0] !== TervasB1.statePacket) {
        return;
    }
    var buttons = data[1];
    if (TervasB1.pressed(buttons, 0x01)) {
        engine.setValue(TervasB1.group, "play", engine.getValue(TervasB1.group, "play") > 0 ? 0 : 1);
    }
    engine.setValue(TervasB1.group, "cue_default", (buttons & 0x02) !== 0 ? 1 : 0);
    if (TervasB1.pressed(buttons, 0x04)) {
        engine.setValue(TervasB1.group, "beatsync", 1);
    }

    var touched = (buttons & 0x08) !== 0;
    if (touched && (TervasB1.previousButtons & 0x08) === 0) {
        engine.scratchEnable(TervasB1.deck, 256, 33 + 1 / 3, 1 / 8, 1 / 256, true);
    } else if (!touched && (TervasB1.previousButtons & 0x08) !== 0) {
        engine.scratchDisable(TervasB1.deck, true);
    }
    var steps = data[2] > 0x7F ? data[2] - 0x100 : data[2];
    if (steps !== 0) {
        if (engine.isScratching(TervasB1.deck)) {
            engine.scratchTick(TervasB1.deck, steps);
        } else {
            engine.setValue(TervasB1.group, "jog", steps / 2);
        }
    }

    var tempo = ((data[3] & 0x7F) << 7) | (data[4] & 0x7F);
    engine.setParameter(TervasB1.group, "rate", tempo / 16383);
    TervasB1.previousButtons = buttons;
};

// Mapping script of the Sarvi HX4, a four-channel HID mixer.
//
// Input report 1, 16 bytes:
//   byte 0      report id (1)
//   bytes 1-8   channel faders 1-4, 16 bits each, low byte first
//   byte 9      crossfader, 0-255
//   byte 10     touch strip A, 0 when not touched, else 1-255
//   byte 11     touch strip B, as A
//   byte 12     buttons: bit n = play of deck n + 1, bit n + 4 = cue
//   bytes 13-15 unused
// Output report 2, 8 bytes: byte n = light of button n (0 off, 1-127 on).

var SarviHX4 = {};

SarviHX4.decks = ["[Channel1]", "[Channel2]", "[Channel3]", "[Channel4]"];
SarviHX4.inputReportId = 1;
SarviHX4.inputReportLength = 16;
SarviHX4.lightReportId = 2;
SarviHX4.lightsOn = 0x7F;
SarviHX4.previousButtons = 0;
SarviHX4.lights = [0, 0, 0, 0, 0, 0, 0, 0];

SarviHX4.sendLights = function () {
    controller.send(SarviHX4.lights, SarviHX4.lights.length, SarviHX4.lightReportId);
};

SarviHX4.init = function (id, debugging) {
    SarviHX4.previousButtons = 0;
    SarviHX4.lights = [0, 0, 0, 0, 0, 0, 0, 0];
    SarviHX4.sendLights();
};

SarviHX4.shutdown = function () {
    SarviHX4.lights = [0, 0, 0, 0, 0, 0, 0, 0];
    SarviHX4.sendLights();
};

SarviHX4.fader = function (data, offset) {
    return (data[offset] | (data[offset + 1] << 8)) / 65535;
};

SarviHX4.buttonPressed = function (buttons, bit) {
    return (buttons & (1 << bit)) !== 0 && (SarviHX4.previousButtons & (1 << bit)) === 0;
};

SarviHX4.stripToRate = function (value) {
    // The strip's middle leaves the tempo alone; its ends bend it fully.
    return value === 0 ? 0 : (value - 128) / 127;
};

SarviHX4.incomingData = function (data, length) {
    if (length < SarviHX4.inputReportLength || data[0] !== SarviHX4.inputReportId) {
        return;
    }
    for (var deck = 0; deck < SarviHX4.decks.length; deck++) {
        engine.setParameter(SarviHX4.decks[deck], "volume", SarviHX4.fader(data, 1 + 2 * deck));
    }
    engine.setParameter("[Master]", "crossfader", data[9] / 255);
    engine.setValue("[Channel1]", "rate_temp", SarviHX4.stripToRate(data[10]));
    engine.setValue("[Channel2]", "rate_temp", SarviHX4.stripToRate(data[11]));

    var buttons = data[12];
    for (var i = 0; i < SarviHX4.decks.length; i++) {
        var group = SarviHX4.decks[i];
        if (SarviHX4.buttonPressed(buttons, i)) {
            var playing = engine.getValue(group, "play") > 0;
            engine.setValue(group, "play", playing ? 0 : 1);
            SarviHX4.lights[i] = playing ? 0 : SarviHX4.lightsOn;
        }
        engine.setValue(group, "cue_default", (buttons & (1 << (i + 4))) !== 0 ? 1 : 0);
        SarviHX4.lights[i + 4] = (buttons & (1 << (i + 4))) !== 0 ? SarviHX4.lightsOn : 0;
    }
    SarviHX4.previousButtons = buttons;
    SarviHX4.sendLights();
};

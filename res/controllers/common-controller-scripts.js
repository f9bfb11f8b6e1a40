// Helpers shared by every mapping script. Loaded before a preset's own
// files, with or without a controller: nothing here runs at load time
// except these definitions, and nothing touches "controller" or "midi".

var Common = {};

// Clamps a number into [low, high].
Common.clamp = function (value, low, high) {
    return Math.min(high, Math.max(low, value));
};

// True for a button message that reports a press (non-zero value).
Common.isPressed = function (value) {
    return value > 0;
};

// Maps a 7-bit MIDI value (0 to 127) linearly onto [low, high].
Common.midiToRange = function (value, low, high) {
    return low + (Common.clamp(value, 0, 127) / 127) * (high - low);
};

// Joins the two 7-bit halves of a 14-bit message into 0 to 16383.
Common.join14Bit = function (msb, lsb) {
    return ((msb & 0x7F) << 7) | (lsb & 0x7F);
};

// Steps of a relative encoder that sends 0x40 for "no movement".
Common.offsetSteps = function (value) {
    return (value & 0x7F) - 0x40;
};

// Steps of a relative encoder that sends 7-bit two's complement.
Common.twosComplementSteps = function (value) {
    value &= 0x7F;
    return value >= 0x40 ? value - 0x80 : value;
};

// The deck number of a group such as "[Channel2]", or 0 for other groups.
Common.deckOfGroup = function (group) {
    var match = /^\[Channel(\d+)\]$/.exec(group);
    return match ? parseInt(match[1], 10) : 0;
};

// The group of a deck number: 1 gives "[Channel1]".
Common.groupOfDeck = function (deck) {
    return "[Channel" + deck + "]";
};

// Flips a two-state control of the engine.
Common.toggle = function (group, key) {
    engine.setValue(group, key, engine.getValue(group, key) > 0 ? 0 : 1);
};

// Sets a control's parameter from a 7-bit MIDI value.
Common.setParameterFromMidi = function (group, key, value) {
    engine.setParameter(group, key, Common.clamp(value, 0, 127) / 127);
};

// Calls fn(index) for index 0 to count - 1.
Common.repeat = function (count, fn) {
    for (var i = 0; i < count; i++) {
        fn(i);
    }
};

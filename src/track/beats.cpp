/*
 * Builds fractional beat steps and beat counts on the virtual position queries alone, so they work
 * for each kind of beats, and holds the rule for picking the nearer neighbour.
 */
#include "track/beats.h"

double Beats::findNBeatsFromSample(double fromSample, double beats) const {
    double prevBeat;
    double nextBeat;
    if (!findPrevNextBeats(fromSample, &prevBeat, &nextBeat)) {
        return fromSample;
    }
    const double fromFraction = (fromSample - prevBeat) / (nextBeat - prevBeat);
    const double beatsFromPrevBeat = fromFraction + beats;
    const int fullBeats = static_cast<int>(beatsFromPrevBeat);
    const double fractionBeats = beatsFromPrevBeat - fullBeats;

    double nthBeat;
    // A position on a beat counts as that beat, so n = 1 from nextBeat and n = -1 from prevBeat
    // give those beats themselves. With beats at 0, 100, 200 and 300, going 1.25 beats from 150
    // makes 0.5 + 1.25 = 1.75: beat 200 plus 0.75 of the interval after it, 275.
    if (fullBeats > 0) {
        nthBeat = findNthBeat(nextBeat, fullBeats);
    } else {
        nthBeat = findNthBeat(prevBeat, fullBeats - 1);
    }
    if (nthBeat == -1) {
        return fromSample;
    }
    if (fractionBeats == 0) {
        return nthBeat;
    }
    const double followingBeat = findNthBeat(nthBeat, 2);
    if (followingBeat == -1) {
        return fromSample;
    }
    return nthBeat + (followingBeat - nthBeat) * fractionBeats;
}

int Beats::numBeatsInRange(double startSample, double endSample) const {
    if (endSample <= 0) {
        return -1;
    }
    int counter = 1;
    for (;;) {
        const double beat = findNthBeat(startSample, counter);
        if (beat == -1) {
            break;
        }
        ++counter;
        if (beat >= endSample) {
            break;
        }
    }
    // Takes off the starting 1 and the beat that ended the search.
    return counter - 2;
}

double Beats::closerBeat(double dSamples, double prevBeat, double nextBeat) {
    if (prevBeat == -1) {
        return nextBeat;
    } else if (nextBeat == -1) {
        return prevBeat;
    }
    return (nextBeat - dSamples > dSamples - prevBeat) ? prevBeat : nextBeat;
}

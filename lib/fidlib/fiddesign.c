/* The design routines behind the table of formats: analogue prototypes
 * turned into low-, high-, band-pass and band-stop filters and mapped into
 * the z-plane, resonators, proportional-integral filters, biquads, windows
 * and the two searches that adjust a design to -3.01dB at its corners. */
#include "fiddesign.h"

#include <float.h>
#include <math.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifndef M_PI
#define M_PI 3.14159265358979323846
#endif

/* The band transforms double the number of poles, so they take at most 32 prototype poles, while
   low- and high-pass designs can fill all 64 slots. */
#define MAX_SLOTS 64
/* Marks a zero at infinity. transform_slots() recognises it by exact comparison, so nothing may
   scale it before the z-plane mapping. */
#define MINUS_INFINITY (-DBL_MAX)

/* Slot types: a real value, or a conjugate pair whose first slot holds the
 * real part and whose second slot the imaginary part of one member. */
enum { SLOT_IMAG = 0, SLOT_REAL = 1, SLOT_PAIR = 2 };

/* Poles and zeros of one design, first in the s-plane with time counted in samples, then in place
   in the z-plane. The type arrays run parallel to the values. Prototypes put pairs first and a
   lone real pole last: order 5 has pairs at slots 0 and 2 and a real pole at slot 4. z2fidfilter()
   relies on such pairs starting at even slots. */
typedef struct PoleZeroSet {
    int pole_count;
    double poles[MAX_SLOTS];
    char poltyp[MAX_SLOTS];
    int zero_count;
    double zeros[MAX_SLOTS];
    char zertyp[MAX_SLOTS];
} PoleZeroSet;

/* Bessel poles for orders 1 to 10, -3.01dB at 1 rad/s; order n starts at
 * slot n (n - 1) / 2. */
static const double bessel_pole_table[] = {
    -1.0,
    -1.10160133059, 0.636009824757,
    -1.04740916101, 0.999264436281, -1.32267579991,
    -0.99520876435, 1.25710573945, -1.37006783055, 0.410249717494,
    -0.957676548563, 1.47112432073, -1.38087732586, 0.717909587627, -1.50231627145,
    -0.930656522947, 1.66186326894, -1.3818580976, 0.971471890712, -1.57149040362,
    0.320896374221,
    -0.909867780623, 1.83645135304, -1.3789032168, 1.1915667778, -1.61203876622,
    0.589244506931, -1.68436817927,
    -0.892869718847, 1.99832584364, -1.37384121764, 1.38835657588, -1.63693941813,
    0.822795625139, -1.7574084004, 0.272867575103,
    -0.878399276161, 2.14980052431, -1.36758830979, 1.56773371224, -1.65239648458,
    1.03138956698, -1.80717053496, 0.512383730575, -1.85660050123,
    -0.865756901707, 2.29260483098, -1.36069227838, 1.73350574267, -1.6618102414,
    1.22110021857, -1.84219624443, 0.727257597722, -1.92761969145, 0.241623471082,
};

#define MAX_BESSEL_ORDER 10
#define MAX_BUTTERWORTH_ORDER 64

/* The matcher only passes orders of 1 or more; a design must never index
 * its tables with anything else. */
static void check_positive_order(int order) {
    if (order < 1) {
        fid_fatal_error("Bad order %d", order);
    }
}

/* Lays out pole_count slots as pairs, with a real pole at the end for an odd count: 3 gives
   SLOT_PAIR, SLOT_IMAG, SLOT_REAL. */
static void set_pole_types(PoleZeroSet* set) {
    for (int i = 0; i + 1 < set->pole_count; i += 2) {
        set->poltyp[i] = SLOT_PAIR;
        set->poltyp[i + 1] = SLOT_IMAG;
    }
    if (set->pole_count & 1) {
        set->poltyp[set->pole_count - 1] = SLOT_REAL;
    }
}

static void proto_bessel(PoleZeroSet* set, int order) {
    /* Both bounds are tested before the table is touched, as it has rows for orders 1 to 10 only. */
    if (order > MAX_BESSEL_ORDER) {
        fid_fatal_error("Maximum Bessel order is 10");
    }
    check_positive_order(order);
    set->pole_count = order;
    /* Order 4, for example, starts at slot 6 and copies four values, which are two pairs. */
    memcpy(set->poles, bessel_pole_table + order * (order - 1) / 2,
            (size_t)order * sizeof(double));
    set_pole_types(set);
}

/* Spreads the poles evenly over the left half of the unit circle and stores one member of each
   conjugate pair. */
static void proto_butterworth(PoleZeroSet* set, int order) {
    if (order > MAX_BUTTERWORTH_ORDER) {
        fid_fatal_error("Maximum butterworth/chebyshev order is %d", MAX_BUTTERWORTH_ORDER);
    }
    check_positive_order(order);
    set->pole_count = order;
    for (int k = 0; 2 * k < order - 1; k++) {
        /* For order 3 and k = 0 theta is 2 pi / 3, giving the pair -0.5 +- 0.866i; the real pole
           -1 is added below. For order 2 it is 3 pi / 4, giving -0.707 +- 0.707i. */
        double theta = M_PI - (order - 1 - 2 * k) * 1.5707963267948966 * (1.0 / order);
        set->poles[2 * k] = cos(theta);
        set->poles[2 * k + 1] = sin(theta);
    }
    if (order & 1) {
        set->poles[order - 1] = -1;
    }
    set_pole_types(set);
}

/* Squeezes the Butterworth circle into an ellipse. The Butterworth call must come first, since it
   supplies both the poles and the slot types that the scaling loop reads. */
static void proto_chebyshev(PoleZeroSet* set, int order, double ripple) {
    proto_butterworth(set, order);
    if (ripple >= 0.0) {
        fid_fatal_error("Chebyshev ripple in dB should be -ve");
    }
    /* The ripple is a negative number of dB: -3 gives eps = sqrt(10^0.3 - 1), about 0.998. The
       next line is asinh(1 / eps) divided by the order. */
    double eps = sqrt(pow(10.0, -0.1 * ripple) - 1.0);
    double y = log(1.0 / eps + sqrt(1.0 / (eps * eps) + 1.0)) / order;
    if (y <= 0.0) {
        fid_fatal_error("Internal error; chebyshev y-value <= 0.0: %g", y);
    }
    double sh = sinh(y);
    double ch = cosh(y);
    for (int i = 0; i < set->pole_count; i++) {
        /* Real parts, also that of a lone real pole, shrink or grow by sinh(y) and imaginary parts
           by cosh(y). */
        set->poles[i] *= set->poltyp[i] == SLOT_IMAG ? ch : sh;
    }
}

/* Bends a frequency, given as a fraction of the sampling rate, so that the bilinear mapping puts
   it back in place. For 0.25 the result is 1 / pi, so w becomes 2, and the mapping takes 2i to i,
   which is a quarter of the rate again. */
static double prewarp(double f) {
    return tan(M_PI * f) / M_PI;
}

static void sp_lowpass(PoleZeroSet* set, double f) {
    double w = 2 * M_PI * f;
    for (int i = 0; i < set->pole_count; i++) {
        set->poles[i] *= w;
    }
    /* One zero at infinity goes with each pole, because z2fidfilter() needs equal counts when a
       single slot is left over. */
    set->zero_count = set->pole_count;
    for (int i = 0; i < set->zero_count; i++) {
        set->zeros[i] = MINUS_INFINITY;
        set->zertyp[i] = SLOT_REAL;
    }
}

/* Replaces each pole p by w / p and puts the zeros at s = 0, which blocks a constant signal. */
static void sp_highpass(PoleZeroSet* set, double f) {
    double w = 2 * M_PI * f;
    for (int i = 0; i < set->pole_count; i++) {
        if (set->poltyp[i] == SLOT_REAL) {
            set->poles[i] = w / set->poles[i];
        } else if (set->poltyp[i] == SLOT_PAIR) {
            /* Both parts are read before either is written. w / (a + ib) equals w (a - ib) / m, so
               the stored member now has the opposite sign of imaginary part; section_from_slots()
               squares it, so the sign does not matter. */
            double a = set->poles[i];
            double b = set->poles[i + 1];
            double m = a * a + b * b;
            set->poles[i] = w * a / m;
            set->poles[i + 1] = -w * b / m;
            i++;
        }
    }
    set->zero_count = set->pole_count;
    for (int i = 0; i < set->zero_count; i++) {
        set->zeros[i] = 0;
        set->zertyp[i] = SLOT_REAL;
    }
}

/* Principal square root of (re, im). */
static void complex_sqrt(double re, double im, double* outRe, double* outIm) {
    /* hypot() is no smaller than the size of re, which keeps both roots below real. For -3 + 4i
       the magnitude is 5 and the result is 1 + 2i. */
    double mag = hypot(re, im);
    *outRe = sqrt((mag + re) / 2);
    double i = sqrt((mag - re) / 2);
    *outIm = im < 0 ? -i : i;
}

/* Expands every entry into a list twice as long for the band transforms
 * between the prewarped corners f0 and f1 and returns the centre w0,
 * from the last entry backwards so that entry i's results take slots 2i...
 * q is p h (band-pass) or h / p (band-stop); with r the principal root of
 * 1 - (w0 / q)^2 a real pole gives the pair q (1 + r) and a pair gives the
 * pairs q (1 + r) and q (1 - r). When r is real for a real pole, the two
 * poles q (1 + r) and q (1 - r) are real. */
static double band_expand(PoleZeroSet* set, double f0, double f1, int stop) {
    /* Tested before any write, because the expansion fills twice as many slots as it reads. */
    if (2 * set->pole_count > MAX_SLOTS) {
        fid_fatal_error(stop ? "Maximum order for bandstop filters is %d"
                             : "Maximum order for bandpass filters is %d",
                MAX_SLOTS / 2);
    }
    /* The centre is the geometric mean of the corners, and h is half the bandwidth, both in
       radians per sample. */
    double w0 = 2 * M_PI * sqrt(f0 * f1);
    double h = M_PI * (f1 - f0);
    for (int i = set->pole_count - 1; i >= 0; i--) {
        if (set->poltyp[i] == SLOT_IMAG) {
            continue;
        }
        int pair = set->poltyp[i] == SLOT_PAIR;
        double pRe = set->poles[i];
        double pIm = pair ? set->poles[i + 1] : 0;
        double qRe, qIm;
        if (stop) {
            double m = pRe * pRe + pIm * pIm;
            /* h / p is written as h times the conjugate of p over the squared magnitude. */
            qRe = h * pRe / m;
            qIm = -h * pIm / m;
        } else {
            qRe = pRe * h;
            qIm = pIm * h;
        }
        double qm = qRe * qRe + qIm * qIm;
        double uRe = w0 * qRe / qm; /* w0 / q */
        double uIm = -w0 * qIm / qm;
        double rRe, rIm;
        /* The arguments are the real and imaginary parts of 1 - u^2 with u = w0 / q. */
        complex_sqrt(1 - (uRe * uRe - uIm * uIm), -2 * uRe * uIm, &rRe, &rIm);
        int j = 2 * i;
        /* For a real pole rIm is 0 when w0 is at most the size of q. With a pole at -1, a
           band-pass and prewarped corners 0.01 and 0.25, w0 / q has size 0.05 / 0.12, or 0.417, so
           r is about 0.909 and two real poles result. A negative radicand gives a nonzero rIm and
           the pair below. */
        if (!pair && rIm == 0) {
            /* A wide band: the real pole splits into two real poles. */
            set->poles[j] = qRe * (1 + rRe);
            set->poles[j + 1] = qRe * (1 - rRe);
            set->poltyp[j] = SLOT_REAL;
            set->poltyp[j + 1] = SLOT_REAL;
            continue;
        }
        /* Product of q and 1 + r. For a real pole r is purely imaginary here, so q (1 - r) is the
           conjugate and needs no slots of its own. */
        set->poles[j] = qRe * (1 + rRe) - qIm * rIm;
        set->poles[j + 1] = qRe * rIm + qIm * (1 + rRe);
        set->poltyp[j] = SLOT_PAIR;
        set->poltyp[j + 1] = SLOT_IMAG;
        if (pair) {
            set->poles[j + 2] = qRe * (1 - rRe) + qIm * rIm;
            set->poles[j + 3] = -qRe * rIm + qIm * (1 - rRe);
            set->poltyp[j + 2] = SLOT_PAIR;
            set->poltyp[j + 3] = SLOT_IMAG;
        }
    }
    /* Doubled only now, since the loop above counts the entries of the prototype. */
    set->pole_count *= 2;
    return w0;
}

static void sp_bandpass(PoleZeroSet* set, double f0, double f1) {
    band_expand(set, f0, f1, 0);
    set->zero_count = set->pole_count;
    for (int i = 0; i < set->zero_count; i++) {
        /* Half the zeros go to s = 0 and half to infinity, blocking both ends of the spectrum.
           With an odd order the middle section mixes them: order 3 has six zeros, and slots 2 and
           3 hold one of each kind. */
        set->zeros[i] = i < set->zero_count / 2 ? 0 : MINUS_INFINITY;
        set->zertyp[i] = SLOT_REAL;
    }
}

/* Puts every zero pair at +-i w0, so the response vanishes at the centre of the band. */
static void sp_bandstop(PoleZeroSet* set, double f0, double f1) {
    double w0 = band_expand(set, f0, f1, 1);
    set->zero_count = set->pole_count;
    for (int i = 0; i + 1 < set->zero_count; i += 2) {
        set->zeros[i] = 0;
        set->zeros[i + 1] = w0;
        set->zertyp[i] = SLOT_PAIR;
        set->zertyp[i + 1] = SLOT_IMAG;
    }
}

/* Maps one member of a conjugate pair in place; the other member follows by symmetry and is not
   stored. */
typedef void (*SlotTransform)(double* re, double* im);

static void bilinear_pair(double* re, double* im) {
    /* Copies come first because both outputs overwrite the inputs. The result is (2 + s) / (2 -
       s): for s = 2i m is 8, which gives 0 + 1i, a point on the unit circle. */
    double a = *re;
    double b = *im;
    double m = (2 - a) * (2 - a) + b * b;
    *re = (4 - a * a - b * b) / m;
    *im = 4 * b / m;
}

/* Computes exp(s), so the real part sets the radius and the imaginary part the angle. */
static void matched_pair(double* re, double* im) {
    double r = exp(*re);
    double b = *im;
    *re = r * cos(b);
    *im = r * sin(b);
}

static void transform_slots(double* slots, const char* types, int count,
        SlotTransform pairTransform, int matched) {
    for (int i = 0; i < count; i++) {
        if (types[i] == SLOT_REAL) {
            double x = slots[i];
            if (x == MINUS_INFINITY) {
                /* Infinity maps to the limit of each formula: exp(x) tends to 0 and (2 + x) / (2 -
                   x) to -1. */
                slots[i] = matched ? 0 : -1;
            } else {
                slots[i] = matched ? exp(x) : (2 + x) / (2 - x);
            }
        } else if (types[i] == SLOT_PAIR) {
            pairTransform(&slots[i], &slots[i + 1]);
            /* Steps over the imaginary slot, which the pair transform has already written. */
            i++;
        }
    }
}

static void zt_bilinear(PoleZeroSet* set) {
    transform_slots(set->poles, set->poltyp, set->pole_count, bilinear_pair, 0);
    transform_slots(set->zeros, set->zertyp, set->zero_count, bilinear_pair, 0);
}

static void zt_matched(PoleZeroSet* set) {
    transform_slots(set->poles, set->poltyp, set->pole_count, matched_pair, 1);
    transform_slots(set->zeros, set->zertyp, set->zero_count, matched_pair, 1);
}

/* Appends one element at ff and returns the place for the next. It checks no space, so the
   caller's block must be large enough. A mask of -1 is stored with all 16 bits set. */
static FidFilter* put_element(FidFilter* ff, int type, int const_mask, int count,
        const double* values) {
    ff->type = (int16_t)type;
    ff->const_mask = (uint16_t)const_mask;
    ff->count = count;
    memcpy(ff->coef, values, (size_t)count * sizeof(double));
    return fid_next(ff);
}

/* A second-order polynomial 1, x1, x2 from two slots; 0 for bad types. */
static int section_from_slots(const double* slots, const char* types, int i,
        double* out) {
    out[0] = 1;
    if (types[i] == SLOT_REAL && types[i + 1] == SLOT_REAL) {
        out[1] = -(slots[i] + slots[i + 1]);
        out[2] = slots[i] * slots[i + 1];
        return 1;
    }
    if (types[i] == SLOT_PAIR && types[i + 1] == SLOT_IMAG) {
        /* A pair a +- ib gives 1, -2a, a^2 + b^2: 0.5 +- 0.5i becomes 1, -1, 0.5. Two real values
           may be unrelated and are simply multiplied out. */
        out[1] = -2 * slots[i];
        out[2] = slots[i] * slots[i] + slots[i + 1] * slots[i + 1];
        return 1;
    }
    return 0;
}

/* Turns z-plane slots into a list made of the gain, then an IIR and a FIR section for each two
   slots. The gain has to stay the first element, as finish_prototype() writes its coef[0]. The
   caller frees the list. */
static FidFilter* z2fidfilter(const PoleZeroSet* set, double gain, int const_mask) {
    /* Generous on purpose of one pass: an element takes 8 bytes plus 8 for each coefficient, so
       two poles and two zeros use 88 of the 120 bytes. The block is trimmed at the end. */
    FidFilter* filter = fid_alloc_zeroed((set->pole_count + set->zero_count + 1) * 24);
    FidFilter* ff = put_element(filter, FID_FIR, 0, 1, &gain);
    int i = 0;
    for (; i <= set->pole_count - 2 && i <= set->zero_count - 2; i += 2) {
        double values[3];
        if (!section_from_slots(set->poles, set->poltyp, i, values)) {
            fid_fatal_error("Internal error -- bad poltyp[] values for z2fidfilter()");
        }
        ff = put_element(ff, FID_IIR, 0, 3, values);
        if (!section_from_slots(set->zeros, set->zertyp, i, values)) {
            fid_fatal_error("Internal error -- bad zertyp[] values");
        }
        /* Two zeros at z = 0 give the polynomial 1, 0, 0, which leaves the signal as it is, so the
           section is dropped. The matched low-pass designs come here. A mask of 0 keeps the
           section, so the list has the same shape at every frequency. */
        if (!(const_mask && set->zeros[i] == 0 && set->zeros[i + 1] == 0)) {
            ff = put_element(ff, FID_FIR, const_mask, 3, values);
        }
    }
    /* An odd order leaves exactly one real pole and one real zero, for example slot 2 of a
       third-order low-pass. Other leftovers end in a fatal error. */
    if (i < set->pole_count || i < set->zero_count) {
        if (set->pole_count - i != 1 || set->pole_count != set->zero_count) {
            fid_fatal_error("Internal error: unexpected poles/zeros at end of list");
        }
        if (set->poltyp[i] != SLOT_REAL || set->zertyp[i] != SLOT_REAL) {
            fid_fatal_error("Internal error; bad poltyp or zertyp for final pole/zero");
        }
        double values[2] = {1, -set->poles[i]};
        ff = put_element(ff, FID_IIR, 0, 2, values);
        if (!(const_mask && set->zeros[i] == 0)) {
            values[1] = -set->zeros[i];
            ff = put_element(ff, FID_FIR, const_mask, 2, values);
        }
    }
    /* The extra 8 bytes keep a zeroed element header behind the last element as the end of the
       list. */
    size_t used = (size_t)((char*)ff - (char*)filter) + 8;
    FidFilter* shrunk = realloc(filter, used);
    if (!shrunk) {
        fid_fatal_error("Out of memory");
    }
    return shrunk;
}

/* Narrows lo to hi around the highest response and returns the middle. It assumes a single peak
   between them. */
double find_response_peak(const FidFilter* filter, double lo, double hi) {
    for (int iteration = 0; iteration < 20; iteration++) {
        /* The two probes lie just either side of the middle, so a round keeps 51% of the range.
           After 20 rounds about 1.4 millionths of it is left. Equal probes mean that doubles can
           split it no further. */
        double c = 0.51 * lo + 0.49 * hi;
        double d = 0.49 * lo + 0.51 * hi;
        if (c == d) {
            break;
        }
        if (fid_response(filter, c) > fid_response(filter, d)) {
            hi = d;
        } else {
            lo = c;
        }
    }
    return (lo + hi) / 2;
}

enum Prototype { BESSEL, BUTTERWORTH, CHEBYSHEV };
enum PassKind { LOWPASS, HIGHPASS, BANDPASS, BANDSTOP };

static void fill_prototype(PoleZeroSet* set, enum Prototype prototype, int order,
        const double* args) {
    switch (prototype) {
    case BESSEL:
        proto_bessel(set, order);
        break;
    case BUTTERWORTH:
        proto_butterworth(set, order);
        break;
    case CHEBYSHEV:
        /* Only Chebyshev reads an argument here, its ripple in dB. */
        proto_chebyshev(set, order, args[0]);
        break;
    }
}

/* Transforms the prototype in set, maps it into the z-plane and builds the
 * list with its gain set to 1 at the kind's reference frequency. */
static FidFilter* finish_prototype(PoleZeroSet* set, enum PassKind kind, int matched,
        double f0, double f1) {
    double w0 = prewarp(f0);
    double w1 = prewarp(f1);
    switch (kind) {
    case LOWPASS:
        sp_lowpass(set, w0);
        break;
    case HIGHPASS:
        sp_highpass(set, w0);
        break;
    case BANDPASS:
        sp_bandpass(set, w0, w1);
        break;
    case BANDSTOP:
        sp_bandstop(set, w0, w1);
        break;
    }
    if (matched) {
        zt_matched(set);
    } else {
        zt_bilinear(set);
    }
    /* Bit k of the mask marks coefficient k as independent of the corner frequencies. Band-stop
       zeros lie on the unit circle, so their section is 1, x, 1 and only the middle value moves:
       bits 0 and 2 make 5. The other kinds have zeros fixed at 1, -1 or 0, so all bits are set. */
    FidFilter* filter = z2fidfilter(set, 1.0, kind == BANDSTOP ? 5 : -1);
    /* Low-pass and band-stop are measured at frequency 0, high-pass at half the sampling rate and
       band-pass at its peak. */
    double reference = 0;
    if (kind == HIGHPASS) {
        reference = 0.5;
    } else if (kind == BANDPASS) {
        reference = find_response_peak(filter, f0, f1);
    }
    /* The gain was 1 while the response was measured, so its reciprocal is the gain needed: a
       response of 4 gives 0.25. */
    filter->coef[0] = 1 / fid_response(filter, reference);
    return filter;
}

static FidFilter* design_prototype(enum Prototype prototype, enum PassKind kind,
        int matched, double f0, double f1, int order, const double* args) {
    PoleZeroSet set;
    memset(&set, 0, sizeof(set));
    fill_prototype(&set, prototype, order, args);
    return finish_prototype(&set, kind, matched, f0, f1);
}

/* Defines one design function with the signature the format table calls. The rate goes unused
   because f0 and f1 are already fractions of it. */
#define PROTOTYPE_ROW(name, prototype, kind, matched) \
    FidFilter* name(double rate, double f0, double f1, int order, int arg_count, \
            const double* args) { \
        (void)rate; \
        (void)arg_count; \
        return design_prototype(prototype, kind, matched, f0, f1, order, args); \
    }

/* The rows whose names end in z pass matched = 1 and map with exp(s); the others use the bilinear
   mapping. */
PROTOTYPE_ROW(des_lpbe, BESSEL, LOWPASS, 0)
PROTOTYPE_ROW(des_hpbe, BESSEL, HIGHPASS, 0)
PROTOTYPE_ROW(des_bpbe, BESSEL, BANDPASS, 0)
PROTOTYPE_ROW(des_bsbe, BESSEL, BANDSTOP, 0)
PROTOTYPE_ROW(des_lpbu, BUTTERWORTH, LOWPASS, 0)
PROTOTYPE_ROW(des_hpbu, BUTTERWORTH, HIGHPASS, 0)
PROTOTYPE_ROW(des_bpbu, BUTTERWORTH, BANDPASS, 0)
PROTOTYPE_ROW(des_bsbu, BUTTERWORTH, BANDSTOP, 0)
PROTOTYPE_ROW(des_lpch, CHEBYSHEV, LOWPASS, 0)
PROTOTYPE_ROW(des_hpch, CHEBYSHEV, HIGHPASS, 0)
PROTOTYPE_ROW(des_bpch, CHEBYSHEV, BANDPASS, 0)
PROTOTYPE_ROW(des_bsch, CHEBYSHEV, BANDSTOP, 0)
PROTOTYPE_ROW(des_lpbez, BESSEL, LOWPASS, 1)
PROTOTYPE_ROW(des_hpbez, BESSEL, HIGHPASS, 1)
PROTOTYPE_ROW(des_bpbez, BESSEL, BANDPASS, 1)
PROTOTYPE_ROW(des_bsbez, BESSEL, BANDSTOP, 1)
PROTOTYPE_ROW(des_lpbuz, BUTTERWORTH, LOWPASS, 1)
PROTOTYPE_ROW(des_hpbuz, BUTTERWORTH, HIGHPASS, 1)
PROTOTYPE_ROW(des_bpbuz, BUTTERWORTH, BANDPASS, 1)
PROTOTYPE_ROW(des_bsbuz, BUTTERWORTH, BANDSTOP, 1)
PROTOTYPE_ROW(des_lpchz, CHEBYSHEV, LOWPASS, 1)
PROTOTYPE_ROW(des_hpchz, CHEBYSHEV, HIGHPASS, 1)
PROTOTYPE_ROW(des_bpchz, CHEBYSHEV, BANDPASS, 1)
PROTOTYPE_ROW(des_bschz, CHEBYSHEV, BANDSTOP, 1)

/* Butterworth-Bessel cross: args[0] = 0 is Butterworth, 100 is Bessel. */
FidFilter* des_lpbube(double rate, double f0, double f1, int order, int arg_count,
        const double* args) {
    (void)rate;
    (void)arg_count;
    PoleZeroSet set;
    memset(&set, 0, sizeof(set));
    /* Bessel comes first and is copied away, because the Butterworth call writes into the same
       slots. It also limits the order to 10. */
    proto_bessel(&set, order);
    double bessel[MAX_SLOTS];
    memcpy(bessel, set.poles, sizeof(bessel));
    proto_butterworth(&set, order);
    for (int i = 0; i < set.pole_count; i++) {
        /* Both prototypes order their pairs alike, so slots can be blended one by one. For order 2
           and args[0] = 50 the real part is halfway between -0.707 and -1.102, about -0.904. */
        set.poles[i] += (bessel[i] - set.poles[i]) * 0.01 * args[0];
    }
    return finish_prototype(&set, LOWPASS, 0, f0, f1);
}

/* Places a pole pair so that the resonator peaks at f, with zeros at z = 1 and z = -1. des_bsre()
   and des_apre() reuse the poles and replace the zeros. */
static void find_resonator_poles(PoleZeroSet* set, double f, double q) {
    double theta = 2 * M_PI * f;
    set->pole_count = 2;
    set->poltyp[0] = SLOT_PAIR;
    set->poltyp[1] = SLOT_IMAG;
    set->zero_count = 2;
    set->zeros[0] = 1;
    set->zeros[1] = -1;
    set->zertyp[0] = set->zertyp[1] = SLOT_REAL;
    /* A q of 0 puts the poles on the unit circle itself, where an oscillation does not decay; no
       search is needed. */
    if (q == 0) {
        set->poles[0] = cos(theta);
        set->poles[1] = sin(theta);
        return;
    }
    /* The radius is fixed by q, and only the angle is searched. For f = 0.25 and q = 10 it is
       exp(-0.0785), about 0.924. */
    double rho = exp(-theta / (2 * q));
    double zRe = cos(theta);
    double zIm = sin(theta);
    /* (z^2 - 1) */
    double nRe = zRe * zRe - zIm * zIm - 1;
    double nIm = 2 * zRe * zIm;
    double lo = 0;
    double hi = M_PI;
    /* Bisects the pole angle until the response at the wanted frequency is real, which means no
       phase shift. The sign of the imaginary part tells which half to keep. */
    for (int iteration = 0; iteration < 60; iteration++) {
        double phi = (lo + hi) / 2;
        double pRe = rho * cos(phi);
        double pIm = rho * sin(phi);
        set->poles[0] = pRe;
        set->poles[1] = pIm;
        /* (z - p)(z - conj p) */
        double aRe = zRe - pRe, aIm = zIm - pIm;
        double bRe = zRe - pRe, bIm = zIm + pIm;
        double dRe = aRe * bRe - aIm * bIm;
        double dIm = aRe * bIm + aIm * bRe;
        double dm = dRe * dRe + dIm * dIm;
        /* The quotient of numerator and denominator, using the conjugate of the denominator. */
        double hRe = (nRe * dRe + nIm * dIm) / dm;
        double hIm = (nIm * dRe - nRe * dIm) / dm;
        if (fabs(hIm / hRe) < 1e-10) {
            return;
        }
        if (hIm > 0) {
            hi = phi;
        } else {
            lo = phi;
        }
    }
    /* Only a message is printed: the poles keep the last angle tried and the design goes on. */
    fprintf(stderr, "Resonator binary search failed to converge");
}

FidFilter* des_bpre(double rate, double f0, double f1, int order, int arg_count,
        const double* args) {
    (void)rate, (void)f1, (void)order, (void)arg_count;
    PoleZeroSet set;
    memset(&set, 0, sizeof(set));
    find_resonator_poles(&set, f0, args[0]);
    /* The gain stays 1.0, so unlike the prototype designs the peak is not scaled to 1. */
    return z2fidfilter(&set, 1.0, -1);
}

FidFilter* des_bsre(double rate, double f0, double f1, int order, int arg_count,
        const double* args) {
    (void)rate, (void)f1, (void)order, (void)arg_count;
    PoleZeroSet set;
    memset(&set, 0, sizeof(set));
    find_resonator_poles(&set, f0, args[0]);
    double theta = 2 * M_PI * f0;
    /* Zeros on the unit circle at the angle of f0 make the response vanish there, while poles just
       inside keep the notch narrow. They move with f0, hence the mask of 0. */
    set.zeros[0] = cos(theta);
    set.zeros[1] = sin(theta);
    set.zertyp[0] = SLOT_PAIR;
    set.zertyp[1] = SLOT_IMAG;
    return z2fidfilter(&set, 1.0, 0);
}

FidFilter* des_apre(double rate, double f0, double f1, int order, int arg_count,
        const double* args) {
    (void)rate, (void)f1, (void)order, (void)arg_count;
    PoleZeroSet set;
    memset(&set, 0, sizeof(set));
    find_resonator_poles(&set, f0, args[0]);
    /* Mirrors the poles at the unit circle: each zero has the pole's angle and the reciprocal
       radius. That makes the magnitude the same at all frequencies, namely 1 / m. */
    double m = set.poles[0] * set.poles[0] + set.poles[1] * set.poles[1];
    set.zeros[0] = set.poles[0] / m;
    set.zeros[1] = set.poles[1] / m;
    set.zertyp[0] = SLOT_PAIR;
    set.zertyp[1] = SLOT_IMAG;
    return z2fidfilter(&set, 1.0, 0);
}

/* Pairs an integrator, a pole at s = 0 that lands on z = 1, with one real zero set by f0. For f0 =
   0.25 the zero is at s = -2, which the bilinear mapping takes to z = 0. The mask of 0 keeps that
   FIR section in the list. */
static FidFilter* design_pi(double f0, int matched) {
    PoleZeroSet set;
    memset(&set, 0, sizeof(set));
    set.pole_count = 1;
    set.poles[0] = 0;
    set.poltyp[0] = SLOT_REAL;
    set.zero_count = 1;
    set.zeros[0] = -2 * M_PI * prewarp(f0);
    set.zertyp[0] = SLOT_REAL;
    if (matched) {
        zt_matched(&set);
    } else {
        zt_bilinear(&set);
    }
    return z2fidfilter(&set, 1.0, 0);
}

FidFilter* des_pi(double rate, double f0, double f1, int order, int arg_count,
        const double* args) {
    (void)rate, (void)f1, (void)order, (void)arg_count, (void)args;
    return design_pi(f0, 0);
}

FidFilter* des_piz(double rate, double f0, double f1, int order, int arg_count,
        const double* args) {
    (void)rate, (void)f1, (void)order, (void)arg_count, (void)args;
    return design_pi(f0, 1);
}

/* Builds order copies of a group of elements. For each element the arguments are type, mask and
   count as int, then count values that must be double: a plain 1 in place of 1.0 would be misread.
   value_count is the total of those values. */
FidFilter* stack_filter(int order, int element_count, int value_count, ...) {
    /* Worked out in 64 bits so that a large order is caught and not wrapped. Three elements with
       seven values make 80 bytes; the final 8 hold the end of the list. */
    int64_t groupBytes = ((int64_t)value_count + element_count) * 8;
    int64_t size = (order > 0 ? order : 0) * groupBytes + 8;
    if (groupBytes < 0 || size > INT32_MAX) {
        fid_fatal_error("Out of memory");
    }
    FidFilter* filter = fid_alloc_zeroed((int)size);
    /* An order of 0 or less gives an empty list. */
    if (order <= 0) {
        return filter;
    }
    va_list ap;
    va_start(ap, value_count);
    va_list sizes;
    va_copy(sizes, ap);
    int64_t written = 0;
    /* A trial pass over a copy of the arguments adds up the real size before anything is written,
       since the block was sized from the two counts alone. */
    for (int e = 0; e < element_count; e++) {
        (void)va_arg(sizes, int);
        (void)va_arg(sizes, int);
        int count = va_arg(sizes, int);
        for (int k = 0; k < count; k++) {
            (void)va_arg(sizes, double);
        }
        written += 8 + 8 * (int64_t)count;
    }
    va_end(sizes);
    if (written != groupBytes) {
        va_end(ap);
        fid_fatal_error("Internal error; bad call to stack_filter(); length mismatch (%d,%d)",
                (int)written, (int)groupBytes);
    }
    FidFilter* ff = filter;
    for (int e = 0; e < element_count; e++) {
        ff->type = (int16_t)va_arg(ap, int);
        ff->const_mask = (uint16_t)va_arg(ap, int);
        ff->count = va_arg(ap, int);
        for (int k = 0; k < ff->count; k++) {
            ff->coef[k] = va_arg(ap, double);
        }
        ff = fid_next(ff);
    }
    va_end(ap);
    /* The first group is complete by now, so the rest are plain byte copies. Order 2 thus runs the
       signal through two identical sections. */
    for (int copy = 1; copy < order; copy++) {
        memcpy((char*)filter + copy * groupBytes, filter, (size_t)groupBytes);
    }
    return filter;
}

typedef struct BiquadTerms {
    double c, s, alpha, a, beta;
} BiquadTerms;

/* args[0] divides the sine as the Q, or acts as the slope for the shelves, which use beta and not
   alpha. args[1] is a gain in dB, read only if withGain is set: 6 gives a = 10^0.15, about 1.413,
   and a squared is the full gain of about 1.995. */
static BiquadTerms biquad_terms(double f0, const double* args, int withGain) {
    BiquadTerms t;
    double w = 2 * M_PI * f0;
    t.c = cos(w);
    t.s = sin(w);
    t.alpha = t.s * 0.5 / args[0];
    t.a = withGain ? pow(10.0, 0.025 * args[1]) : 1;
    double a = t.a;
    t.beta = withGain ? t.s * sqrt((a * a + 1) / args[0] - (a - 1) * (a - 1)) : 0;
    return t;
}

/* order is absent here because the biquads do use it, as the number of equal sections. */
#define BIQUAD_UNUSED (void)rate, (void)f1, (void)arg_count

FidFilter* des_lpbq(double rate, double f0, double f1, int order, int arg_count,
        const double* args) {
    BIQUAD_UNUSED;
    BiquadTerms t = biquad_terms(f0, args, 0);
    /* The last element scales the response to 1 at frequency 0: the numerator adds up to 4 (1 - c)
       / 2 and the denominator to 2 - 2c. */
    return stack_filter(order, 3, 7, FID_IIR, 0, 3, 1 + t.alpha, -2 * t.c, 1 - t.alpha,
            FID_FIR, 7, 3, 1.0, 2.0, 1.0, FID_FIR, 0, 1, (1 - t.c) / 2);
}

FidFilter* des_hpbq(double rate, double f0, double f1, int order, int arg_count,
        const double* args) {
    BIQUAD_UNUSED;
    BiquadTerms t = biquad_terms(f0, args, 0);
    /* The same scaling at half the sampling rate, where both sides come to 2 + 2c. */
    return stack_filter(order, 3, 7, FID_IIR, 0, 3, 1 + t.alpha, -2 * t.c, 1 - t.alpha,
            FID_FIR, 7, 3, 1.0, -2.0, 1.0, FID_FIR, 0, 1, (1 + t.c) / 2);
}

FidFilter* des_bpbq(double rate, double f0, double f1, int order, int arg_count,
        const double* args) {
    BIQUAD_UNUSED;
    BiquadTerms t = biquad_terms(f0, args, 0);
    /* At f0 the terms without alpha cancel in the denominator, leaving alpha over alpha, so the
       peak is 1. */
    return stack_filter(order, 3, 7, FID_IIR, 0, 3, 1 + t.alpha, -2 * t.c, 1 - t.alpha,
            FID_FIR, 7, 3, 1.0, 0.0, -1.0, FID_FIR, 0, 1, t.alpha);
}

FidFilter* des_bsbq(double rate, double f0, double f1, int order, int arg_count,
        const double* args) {
    BIQUAD_UNUSED;
    BiquadTerms t = biquad_terms(f0, args, 0);
    /* The numerator is 0 at f0 and equals the denominator at frequency 0. Only its middle
       coefficient depends on f0, hence mask 5. */
    return stack_filter(order, 2, 6, FID_IIR, 0, 3, 1 + t.alpha, -2 * t.c, 1 - t.alpha,
            FID_FIR, 5, 3, 1.0, -2 * t.c, 1.0);
}

FidFilter* des_apbq(double rate, double f0, double f1, int order, int arg_count,
        const double* args) {
    BIQUAD_UNUSED;
    BiquadTerms t = biquad_terms(f0, args, 0);
    /* The numerator is the denominator in reverse order, which leaves every magnitude at 1 and
       changes only the phase. */
    return stack_filter(order, 2, 6, FID_IIR, 0, 3, 1 + t.alpha, -2 * t.c, 1 - t.alpha,
            FID_FIR, 0, 3, 1 - t.alpha, -2 * t.c, 1 + t.alpha);
}

FidFilter* des_pkbq(double rate, double f0, double f1, int order, int arg_count,
        const double* args) {
    BIQUAD_UNUSED;
    BiquadTerms t = biquad_terms(f0, args, 1);
    /* At f0 the response is the ratio of alpha a to alpha / a, which is a squared. At frequency 0
       both sums are 2 - 2c, so the gain there is 1. */
    return stack_filter(order, 2, 6,
            FID_IIR, 0, 3, 1 + t.alpha / t.a, -2 * t.c, 1 - t.alpha / t.a,
            FID_FIR, 0, 3, 1 + t.alpha * t.a, -2 * t.c, 1 - t.alpha * t.a);
}

FidFilter* des_lsbq(double rate, double f0, double f1, int order, int arg_count,
        const double* args) {
    BIQUAD_UNUSED;
    BiquadTerms t = biquad_terms(f0, args, 1);
    double a = t.a, c = t.c, b = t.beta;
    /* At frequency 0 the sums are 4 a^2 (1 - c) over 4 (1 - c), a gain of a squared; at half the
       sampling rate the gain is 1. */
    return stack_filter(order, 2, 6,
            FID_IIR, 0, 3, (a + 1) + (a - 1) * c + b, -2 * ((a - 1) + (a + 1) * c),
            (a + 1) + (a - 1) * c - b,
            FID_FIR, 0, 3, a * ((a + 1) - (a - 1) * c + b), 2 * a * ((a - 1) - (a + 1) * c),
            a * ((a + 1) - (a - 1) * c - b));
}

FidFilter* des_hsbq(double rate, double f0, double f1, int order, int arg_count,
        const double* args) {
    BIQUAD_UNUSED;
    BiquadTerms t = biquad_terms(f0, args, 1);
    double a = t.a, c = t.c, b = t.beta;
    /* The low shelf with the sign of c turned round: the gain is 1 at frequency 0 and a squared at
       half the sampling rate. */
    return stack_filter(order, 2, 6,
            FID_IIR, 0, 3, (a + 1) - (a - 1) * c + b, 2 * ((a - 1) - (a + 1) * c),
            (a + 1) - (a - 1) * c - b,
            FID_FIR, 0, 3, a * ((a + 1) + (a - 1) * c + b), -2 * a * ((a - 1) + (a + 1) * c),
            a * ((a + 1) + (a - 1) * c - b));
}

enum WindowShape { BLACKMAN, HAMMING, HANN, BARTLETT };

/* Height of the window i samples from its centre, where w is the half width. At i = w Hann,
   Blackman and Bartlett have fallen to 0 and Hamming to 0.08. */
static double window_value(enum WindowShape shape, int i, double w) {
    double x = i * M_PI / w;
    switch (shape) {
    case BLACKMAN:
        return 0.42 + 0.5 * cos(x) + 0.08 * cos(2 * x);
    case HAMMING:
        return 0.54 + 0.46 * cos(x);
    case HANN:
        return 0.5 + 0.5 * cos(x);
    case BARTLETT:
        break;
    }
    return 1 - i / w;
}

/* A symmetric FIR of 2n + 1 taps, n = floor(K / f0), adding up to 1. */
static FidFilter* design_window(enum WindowShape shape, double k, double f0) {
    double w = k / f0;
    /* The block of 16n + 24 bytes must be possible at all; a frequency of
     * 0 or a tiny one would ask for an unbounded filter. */
    if (!(w < (INT32_MAX - 24) / 16.0)) {
        fid_fatal_error("Out of memory");
    }
    /* For Hann and f0 = 0.1 w is about 3.6, so n is 3 and there are 7 taps. A w below 1 leaves the
       single tap 1. */
    int n = w >= 1 ? (int)floor(w) : 0;
    FidFilter* filter = fid_alloc_zeroed(16 * n + 24);
    filter->type = FID_FIR;
    filter->const_mask = 0;
    filter->count = 2 * n + 1;
    double* coef = filter->coef;
    double sum = 1;
    coef[n] = 1;
    for (int i = 1; i <= n; i++) {
        double v = window_value(shape, i, w);
        /* Each value is used on both sides of the centre, which is why it enters the sum twice. */
        coef[n - i] = coef[n + i] = v;
        sum += 2 * v;
    }
    for (int i = 0; i < 2 * n + 1; i++) {
        coef[i] /= sum;
    }
    return filter;
}

#define WINDOW_ROW(name, shape, k) \
    FidFilter* name(double rate, double f0, double f1, int order, int arg_count, \
            const double* args) { \
        (void)rate, (void)f1, (void)order, (void)arg_count, (void)args; \
        return design_window(shape, k, f0); \
    }

WINDOW_ROW(des_lpbl, BLACKMAN, 0.4109205)
WINDOW_ROW(des_lphm, HAMMING, 0.3262096)
WINDOW_ROW(des_lphn, HANN, 0.360144)
WINDOW_ROW(des_lpba, BARTLETT, 0.3189435)

#define TARGET 0.707106781186548

static FidFilter* design_match(const SpecMatch* m, double rate, double f0, double f1) {
    return fid_filter_table[m->format_index].design(rate, f0, f1, m->order, m->arg_count,
            m->args);
}

/* Looks for the corner whose design has a response of 1 / sqrt(2) at f0. It first finds a second
   corner on the other side of the target, then bisects between the two. One design is alive at a
   time, and the caller frees the returned one. */
FidFilter* auto_adjust_single(const SpecMatch* m, double rate, double f0) {
    FidFilter* ff = design_match(m, rate, f0, f0);
    double r0 = fid_response(ff, f0);
    int below = r0 < TARGET;
    double c = 0;
    double r = 0;
    int bracketed = 0;
    /* Tries corners ever further from f0, below and above in turn: for f0 = 0.1 they are 0.05,
       0.3, 0.025, 0.4 and so on, up to a divisor of 32. */
    for (int div = 2; div <= 32 && !bracketed; div *= 2) {
        free(ff);
        c = f0 / div;
        ff = design_match(m, rate, c, c);
        r = fid_response(ff, f0);
        if ((r < TARGET) != below) {
            bracketed = 1;
            break;
        }
        free(ff);
        c = 0.5 - (0.5 - f0) / div;
        ff = design_match(m, rate, c, c);
        r = fid_response(ff, f0);
        if ((r < TARGET) != below) {
            bracketed = 1;
        }
    }
    if (!bracketed) {
        fid_fatal_error("auto_adjust_single internal error -- can't establish enclosing range");
    }
    double lo = f0 < c ? f0 : c;
    double hi = f0 < c ? c : f0;
    /* True when a higher corner raises the response at f0, as with a low-pass. The second term
       turns the comparison round if c lies below f0. */
    int rising = (r > r0) ^ (f0 > c);
    double mid = (lo + hi) / 2;
    /* A midpoint equal to an end means that doubles can divide the range no further; the last
       design is then returned as it is. */
    while (mid != lo && mid != hi) {
        free(ff);
        ff = design_match(m, rate, mid, mid);
        r = fid_response(ff, f0);
        if (r >= 0.7071064276331575 && r < 0.7071071347399387) {
            return ff;
        }
        if ((r > TARGET) == rising) {
            hi = mid;
        } else {
            lo = mid;
        }
        mid = (lo + hi) / 2;
    }
    return ff;
}

/* Keeps both corners strictly between 0 and half the sampling rate. */
static int band_inside(double centre, double halfWidth) {
    return centre - halfWidth > 0 && centre + halfWidth < 0.5;
}

/* Adjusts centre and half width together until the response at both f0 and f1 meets the target.
   Each round tries a step in width, in centre and in both, keeps what lowers the summed error, and
   then shortens the step. */
FidFilter* auto_adjust_dual(const SpecMatch* m, double rate, double f0, double f1) {
    double mid = (f0 + f1) / 2;
    double wid = fabs(f1 - f0) / 2;
    double delta = wid / 2;
    FidFilter* ff = design_match(m, rate, mid - wid, mid + wid);
    /* A low response at frequency 0 tells a band-pass from a band-stop, for which the steps below
       go the other way. */
    int bandlike = fid_response(ff, 0.0) < 0.5;
    for (int iteration = 0; iteration < 1002; iteration++) {
        free(ff);
        ff = design_match(m, rate, mid - wid, mid + wid);
        double u = fid_response(ff, f0);
        double v = fid_response(ff, f1);
        double best = fabs(TARGET - u) + fabs(TARGET - v);
        /* In a band-pass, a higher response at f0 than at f1 means the band sits too low, so the
           centre moves up. */
        double mid2 = ((u > v) == bandlike) ? mid + delta : mid - delta;
        double wid2 = ((u + v < 1) == bandlike) ? wid + delta : wid - delta;
        double widOld = wid;
        /* The three candidates are fixed before the loop, so accepting one does not shift the
           next. */
        const double trials[3][2] = {{mid, wid2}, {mid2, widOld}, {mid2, wid2}};
        for (int t = 0; t < 3; t++) {
            double centre = trials[t][0];
            double halfWidth = trials[t][1];
            /* A skipped candidate leaves the current design in place, so ff is still valid for the
               next free(). */
            if (!band_inside(centre, halfWidth)) {
                continue;
            }
            free(ff);
            ff = design_match(m, rate, centre - halfWidth, centre + halfWidth);
            u = fid_response(ff, f0);
            v = fid_response(ff, f1);
            if (fabs(TARGET - u) < 4.99e-7 && fabs(TARGET - v) < 4.99e-7) {
                return ff;
            }
            double sum = fabs(TARGET - u) + fabs(TARGET - v);
            if (sum < best) {
                mid = centre;
                wid = halfWidth;
                best = sum;
            }
        }
        /* Shortened whether or not a candidate was accepted. */
        delta *= 0.51;
    }
    /* There is no design to return at this point, so the function counts on this call not coming
       back. */
    fid_fatal_error("auto_adjust_dual -- design not converging");
}

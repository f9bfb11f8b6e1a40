/* Spec strings, filter lists and coefficients: the table of formats, the
 * matcher, the design entry, the flattening into coefficients, the
 * frequency response and the failure routine. */
#define _GNU_SOURCE
#include "fiddesign.h"

#include <ctype.h>
#include <limits.h>
#include <locale.h>
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifndef M_PI
#define M_PI 3.14159265358979323846
#endif

/* match_spec_string tries the rows from the top, and the first one that does not give up decides
   the outcome. In a format, #F is one frequency, #R a range, #V a number, #O a required order and
   #o an optional one. A description takes its #V values in the order the format reads them, so
   both strings need their #V markers in the same sequence. A frequency that may be omitted has to
   be the last part of the format, as /#F or /#R. */
const FidFormat fid_filter_table[] = {
    {des_bpre, "BpRe/#V/#F", "Bandpass resonator, Q=#V (0 means Inf), frequency #F"},
    {des_bsre, "BsRe/#V/#F", "Bandstop resonator, Q=#V (0 means Inf), frequency #F"},
    {des_apre, "ApRe/#V/#F", "Allpass resonator, Q=#V (0 means Inf), frequency #F"},
    {des_pi, "Pi/#F", "Proportional-integral filter, frequency #F"},
    {des_piz, "PiZ/#F", "Proportional-integral filter, matched z-transform, frequency #F"},
    {des_lpbe, "LpBe#O/#F", "Lowpass Bessel filter, order #O, -3.01dB frequency #F"},
    {des_hpbe, "HpBe#O/#F", "Highpass Bessel filter, order #O, -3.01dB frequency #F"},
    {des_bpbe, "BpBe#O/#R", "Bandpass Bessel filter, order #O, -3.01dB frequencies #R"},
    {des_bsbe, "BsBe#O/#R", "Bandstop Bessel filter, order #O, -3.01dB frequencies #R"},
    {des_lpbu, "LpBu#O/#F", "Lowpass Butterworth filter, order #O, -3.01dB frequency #F"},
    {des_hpbu, "HpBu#O/#F", "Highpass Butterworth filter, order #O, -3.01dB frequency #F"},
    {des_bpbu, "BpBu#O/#R", "Bandpass Butterworth filter, order #O, -3.01dB frequencies #R"},
    {des_bsbu, "BsBu#O/#R", "Bandstop Butterworth filter, order #O, -3.01dB frequencies #R"},
    {des_lpch, "LpCh#O/#V/#F",
            "Lowpass Chebyshev filter, order #O, passband ripple #VdB, -3.01dB frequency #F"},
    {des_hpch, "HpCh#O/#V/#F",
            "Highpass Chebyshev filter, order #O, passband ripple #VdB, -3.01dB frequency #F"},
    {des_bpch, "BpCh#O/#V/#R",
            "Bandpass Chebyshev filter, order #O, passband ripple #VdB, -3.01dB frequencies #R"},
    {des_bsch, "BsCh#O/#V/#R",
            "Bandstop Chebyshev filter, order #O, passband ripple #VdB, -3.01dB frequencies #R"},
    {des_lpbez, "LpBeZ#O/#F",
            "Lowpass Bessel filter, matched z-transform, order #O, -3.01dB frequency #F"},
    {des_hpbez, "HpBeZ#O/#F",
            "Highpass Bessel filter, matched z-transform, order #O, -3.01dB frequency #F"},
    {des_bpbez, "BpBeZ#O/#R",
            "Bandpass Bessel filter, matched z-transform, order #O, -3.01dB frequencies #R"},
    {des_bsbez, "BsBeZ#O/#R",
            "Bandstop Bessel filter, matched z-transform, order #O, -3.01dB frequencies #R"},
    {des_lpbuz, "LpBuZ#O/#F",
            "Lowpass Butterworth filter, matched z-transform, order #O, -3.01dB frequency #F"},
    {des_hpbuz, "HpBuZ#O/#F",
            "Highpass Butterworth filter, matched z-transform, order #O, -3.01dB frequency #F"},
    {des_bpbuz, "BpBuZ#O/#R",
            "Bandpass Butterworth filter, matched z-transform, order #O, -3.01dB frequencies #R"},
    {des_bsbuz, "BsBuZ#O/#R",
            "Bandstop Butterworth filter, matched z-transform, order #O, -3.01dB frequencies #R"},
    {des_lpchz, "LpChZ#O/#V/#F",
            "Lowpass Chebyshev filter, matched z-transform, order #O, passband ripple #VdB, "
            "-3.01dB frequency #F"},
    {des_hpchz, "HpChZ#O/#V/#F",
            "Highpass Chebyshev filter, matched z-transform, order #O, passband ripple #VdB, "
            "-3.01dB frequency #F"},
    {des_bpchz, "BpChZ#O/#V/#R",
            "Bandpass Chebyshev filter, matched z-transform, order #O, passband ripple #VdB, "
            "-3.01dB frequencies #R"},
    {des_bschz, "BsChZ#O/#V/#R",
            "Bandstop Chebyshev filter, matched z-transform, order #O, passband ripple #VdB, "
            "-3.01dB frequencies #R"},
    {des_lpbube, "LpBuBe#O/#V/#F",
            "Lowpass Butterworth-Bessel #V% cross, order #O, -3.01dB frequency #F"},
    {des_lpbq, "LpBq#o/#V/#F", "Lowpass biquad filter, order #O, Q=#V, -3.01dB frequency #F"},
    {des_hpbq, "HpBq#o/#V/#F", "Highpass biquad filter, order #O, Q=#V, -3.01dB frequency #F"},
    {des_bpbq, "BpBq#o/#V/#F", "Bandpass biquad filter, order #O, Q=#V, centre frequency #F"},
    {des_bsbq, "BsBq#o/#V/#F", "Bandstop biquad filter, order #O, Q=#V, centre frequency #F"},
    {des_apbq, "ApBq#o/#V/#F", "Allpass biquad filter, order #O, Q=#V, centre frequency #F"},
    {des_pkbq, "PkBq#o/#V/#V/#F",
            "Peaking biquad filter, order #O, Q=#V, dBgain=#V, frequency #F"},
    {des_lsbq, "LsBq#o/#V/#V/#F",
            "Lowpass shelving biquad filter, S=#V, dBgain=#V, frequency #F"},
    {des_hsbq, "HsBq#o/#V/#V/#F",
            "Highpass shelving biquad filter, S=#V, dBgain=#V, frequency #F"},
    {des_lpbl, "LpBl/#F", "Lowpass Blackman window, -3.01dB frequency #F"},
    {des_lphm, "LpHm/#F", "Lowpass Hamming window, -3.01dB frequency #F"},
    {des_lphn, "LpHn/#F", "Lowpass Hann window, -3.01dB frequency #F"},
    {des_lpba, "LpBa/#F", "Lowpass Bartlet (triangular) window, -3.01dB frequency #F"},
    {NULL, NULL, NULL},
};

/* Callers count on this not returning: several go on to use a pointer or value that is only valid
   if the check before it passed. Text beyond 1023 characters is cut off, not overrun. */
void fid_fatal_error(const char* format, ...) {
    char buffer[1024];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buffer, sizeof(buffer), format, ap);
    va_end(ap);
    fprintf(stderr, "fidlib error: %s\n", buffer);
    exit(1);
}

/* The result is never null, so callers need no check. It comes from calloc and is released with
   free. */
void* fid_alloc_zeroed(int size) {
    if (size < 0) {
        fid_fatal_error("Out of memory");
    }
    /* calloc may return null for a zero size, which would look like a failure, so at least one
       byte is requested. */
    void* block = calloc(1, size > 0 ? (size_t)size : 1);
    if (!block) {
        fid_fatal_error("Out of memory");
    }
    return block;
}

/* Returns a heap copy that the caller frees. The text is built in a fixed buffer, and one longer
   than 1022 characters ends the program instead of being shortened; this also applies to error
   texts that quote a very long spec string. */
char* strdupf(const char* format, ...) {
    char buffer[1024];
    va_list ap;
    va_start(ap, format);
    int length = vsnprintf(buffer, sizeof(buffer), format, ap);
    va_end(ap);
    if (length < 0 || length > 1022) {
        fid_fatal_error("strdupf exceeded buffer");
    }
    char* text = strdup(buffer);
    if (!text) {
        fid_fatal_error("Out of memory");
    }
    return text;
}

/* A C numeric locale, so that spec numbers read the same in every locale. */
static locale_t new_c_locale(void) {
    /* The caller owns the returned locale and must pass it to freelocale. */
    locale_t c = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    if (c == (locale_t)0) {
        fid_fatal_error("Out of memory");
    }
    return c;
}

/* Reads a finite number at *pp; advances *pp past it. */
static int read_number(const char** pp, double* value, locale_t c) {
    char* end;
    double v = strtod_l(*pp, &end, c);
    /* strtod_l also accepts words such as "inf" and "nan" and returns an infinity on overflow, so
       the finiteness test is needed. On failure neither *pp nor *value is changed. */
    if (end == *pp || !isfinite(v)) {
        return 0;
    }
    *value = v;
    *pp = end;
    return 1;
}

/* Reads a decimal integer at *pp, clamped to the range of int. */
static int read_integer(const char** pp, int* value) {
    char* end;
    long v = strtol(*pp, &end, 10);
    if (end == *pp) {
        return 0;
    }
    /* Where long is wider than int, a plain cast could turn a huge order into a small or negative
       one. With a 32-bit int, 9999999999 becomes 2147483647. Values beyond long have already been
       clamped by strtol. */
    if (v > INT_MAX) {
        v = INT_MAX;
    } else if (v < INT_MIN) {
        v = INT_MIN;
    }
    *value = (int)v;
    *pp = end;
    return 1;
}

/* ROW_GIVE_UP means the spec belongs to some other row and the search goes on. ROW_BAD_MATCH means
   the spec cannot be read by this row, and it ends the search with an error. */
enum RowResult { ROW_MATCHED, ROW_GIVE_UP, ROW_BAD_MATCH };

/* Walks the spec string against one format. On an error other than a bad
 * match, *error receives a new text. */
static enum RowResult match_row(SpecMatch* m, const char* format, locale_t c,
        char** error) {
    const char* p = m->spec;
    const char* fmt = format;
    /* An earlier row may have stored values before giving up, for instance the order in "LpBu4/x",
       so every attempt starts afresh. Old entries in args can stay, because arg_count tells which
       are valid. */
    m->f0 = m->f1 = 0;
    m->adjust = 0;
    m->arg_count = 0;
    m->order = 0;
    while (*p) {
        if (!*fmt) {
            return ROW_BAD_MATCH; /* characters left after the format */
        }
        if (*fmt != '#') {
            /* Literal characters are compared with case. A difference here only rules out this
               row, while a number that fails to parse below rejects the whole spec. */
            if (*p != *fmt) {
                return ROW_GIVE_UP;
            }
            p++;
            fmt++;
            continue;
        }
        /* A letter where a value should start means a longer filter name. "LpBeZ4/100" agrees with
           "LpBe#O/#F" up to the Z, gives up here and is matched later by "LpBeZ#O/#F". Without
           this test the order would fail to parse and the search would stop at the wrong row. */
        if (isalpha((unsigned char)*p)) {
            return ROW_GIVE_UP;
        }
        char code = fmt[1];
        /* A marker takes two characters. A lone # at the end of a format advances by one only, so
           fmt stays on the terminating null and the default case reports it. */
        fmt += fmt[1] ? 2 : 1;
        switch (code) {
        case 'F':
            /* An equals sign before the frequency, as in "LpBu4/=100", asks for the automatic
               adjustment. Without it adjust becomes 0, so the caller's default_adjust applies only
               when the frequency is left out. */
            m->adjust = (*p == '=');
            if (*p == '=') {
                p++;
            }
            if (!read_number(&p, &m->f0, c)) {
                return ROW_BAD_MATCH;
            }
            m->f1 = 0;
            break;
        case 'R':
            m->adjust = (*p == '=');
            if (*p == '=') {
                p++;
            }
            /* For "100-200" the first number stops at the hyphen, which is then skipped before the
               second is read. A minus sign inside an exponent, as in "1e-3", still belongs to the
               number. */
            if (!read_number(&p, &m->f0, c) || *p != '-') {
                return ROW_BAD_MATCH;
            }
            p++;
            if (!read_number(&p, &m->f1, c)) {
                return ROW_BAD_MATCH;
            }
            /* Equal frequencies are accepted; only a falling range is refused. */
            if (m->f0 > m->f1) {
                *error = strdupf("Backwards frequency range in spec-string \"%s\"", m->spec);
                return ROW_BAD_MATCH;
            }
            break;
        case 'O':
        case 'o':
            if (!read_integer(&p, &m->order)) {
                if (code == 'O') {
                    return ROW_BAD_MATCH;
                }
                /* An optional order that is absent counts as 1 and consumes nothing, so in
                   "LpBq/0.7/100" the slash is still there to match the next literal. */
                m->order = 1;
            } else if (m->order <= 0) {
                *error = strdupf("Bad order %d in spec-string \"%s\"", m->order, m->spec);
                return ROW_BAD_MATCH;
            }
            break;
        case 'V':
            if (m->arg_count >= FID_MAX_ARGS) {
                *error = strdupf("Internal error -- maximum arguments exceeded");
                return ROW_BAD_MATCH;
            }
            if (!read_number(&p, &m->args[m->arg_count], c)) {
                return ROW_BAD_MATCH;
            }
            m->arg_count++;
            break;
        default:
            *error = strdupf("Internal error: Unknown format #%c in format: %s", code, format);
            return ROW_BAD_MATCH;
        }
    }
    /* The spec has ended, and what remains of the format shows what was omitted. "LpBu4" leaves
       exactly "/#F" and takes the default frequency and adjust flag. "LpBu4/" leaves "#F", which
       is not a default case, and is rejected by the final test. */
    if (strcmp(fmt, "/#F") == 0) {
        if (m->default_f0 < 0) {
            *error = strdupf("Frequency omitted from filter-spec, and no default provided");
            return ROW_BAD_MATCH;
        }
        m->f0 = m->default_f0;
        m->f1 = 0;
        m->adjust = m->default_adjust;
        fmt += 3;
    } else if (strcmp(fmt, "/#R") == 0) {
        /* A range needs both defaults; one negative value is enough to refuse it. */
        if (m->default_f0 < 0 || m->default_f1 < 0) {
            *error = strdupf("Frequency omitted from filter-spec, and no default provided");
            return ROW_BAD_MATCH;
        }
        m->f0 = m->default_f0;
        m->f1 = m->default_f1;
        m->adjust = m->default_adjust;
        fmt += 3;
    }
    return *fmt ? ROW_BAD_MATCH : ROW_MATCHED;
}

/* The caller sets spec and the three defaults beforehand. The frequencies come back in Hz, and
   format_index is set only on success. The returned error text belongs to the caller. */
char* match_spec_string(SpecMatch* m) {
    locale_t c = new_c_locale();
    char* error = NULL;
    m->f0 = m->f1 = 0;
    m->adjust = m->arg_count = m->order = 0;
    for (int row = 0; fid_filter_table[row].format; row++) {
        enum RowResult result = match_row(m, fid_filter_table[row].format, c, &error);
        if (result == ROW_GIVE_UP) {
            continue;
        }
        /* Every outcome other than giving up leaves the function, so the locale is released here
           once, before either return. */
        freelocale(c);
        if (result == ROW_BAD_MATCH) {
            return error ? error
                         : strdupf("Bad match of spec-string \"%s\" to format \"%s\"",
                                   m->spec, fid_filter_table[row].format);
        }
        m->format_index = row;
        return NULL;
    }
    freelocale(c);
    return strdupf("Spec-string \"%s\" matches no known format", m->spec);
}

/* Appends formatted text at *pos; fails when the block would be full. */
static void append_description(char* block, int size, int* pos, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
/* The write is bounded by the space left and the length checked afterwards, so an overlong text
   ends the program without overrunning the block. A success leaves *pos at most size - 2, which
   keeps the remaining space positive for the next call. */
static void append_description(char* block, int size, int* pos, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int length = vsnprintf(block + *pos, (size_t)(size - *pos), format, ap);
    va_end(ap);
    if (length < 0 || *pos + length + 1 >= size) {
        fid_fatal_error("Internal error: exceeded estimated description buffer");
    }
    *pos += length;
}

/* Expects f0 and f1 as fractions of the rate and multiplies them back to Hz: 0.0125 at a rate of
   8000 prints as 100. These are the frequencies asked for, also when the design was adjusted. The
   caller frees the block. */
static char* build_description(const SpecMatch* m, double rate) {
    const char* template = fid_filter_table[m->format_index].description;
    /* A %g value takes at most 13 characters, so 20 per argument is ample. The fixed 60 covers an
       order of up to 10 digits, a range of up to 27 and the terminator. */
    int size = (int)strlen(template) + 20 * m->arg_count + 60;
    char* block = fid_alloc_zeroed(size);
    locale_t c = new_c_locale();
    /* vsnprintf takes its decimal point from the current locale. uselocale switches the calling
       thread only, and the previous locale must be back in place before c is freed below. */
    locale_t previous = uselocale(c);
    int pos = 0;
    int next_arg = 0;
    for (const char* t = template; *t; t++) {
        if (*t != '#') {
            /* Copying through "%c" keeps a literal percent sign, as in "#V% cross", from being
               read as a conversion. */
            append_description(block, size, &pos, "%c", *t);
            continue;
        }
        t++;
        switch (*t) {
        case 'O':
            append_description(block, size, &pos, "%d", m->order);
            break;
        case 'F':
            append_description(block, size, &pos, "%g", m->f0 * rate);
            break;
        case 'R':
            append_description(block, size, &pos, "%g-%g", m->f0 * rate, m->f1 * rate);
            break;
        case 'V':
            if (next_arg >= m->arg_count) {
                fid_fatal_error("Internal error -- disagreement between filter short-spec\n"
                                " and long-description over number of arguments");
            }
            append_description(block, size, &pos, "%g", m->args[next_arg++]);
            break;
        default:
            fid_fatal_error("Internal error: unknown format in long description: #%c", *t);
        }
    }
    uselocale(previous);
    freelocale(c);
    return block;
}

/* Matches the spec, scales the frequencies, then designs directly or through an adjusting search.
   Errors end the program, so a return means success. freq0 and freq1 are used only if the spec
   omits its frequency, and a negative value means no default. When description is not null it
   receives a new text that the caller frees. */
FidFilter* fid_design_filter(const char* spec, double rate, double freq0,
        double freq1, int adjust, char** description) {
    SpecMatch m;
    memset(&m, 0, sizeof(m));
    m.spec = spec;
    m.default_f0 = freq0;
    m.default_f1 = freq1;
    m.default_adjust = adjust;
    char* error = match_spec_string(&m);
    if (error) {
        fid_fatal_error("%s", error);
    }
    /* From here on f0 and f1 are fractions of the sample rate, as the design routines expect. At a
       rate of 8000, 4000 Hz gives 0.5 and passes, while 5000 Hz gives 0.625 and is refused below. */
    m.f0 *= 1.0 / rate;
    m.f1 *= 1.0 / rate;
    /* Written so that a non-finite frequency fails as well. */
    if (!(m.f0 <= 0.5)) {
        fid_fatal_error("Frequency of %gHz out of range with sampling rate of %gHz",
                m.f0 * rate, rate);
    }
    if (!(m.f1 <= 0.5)) {
        fid_fatal_error("Frequency of %gHz out of range with sampling rate of %gHz",
                m.f1 * rate, rate);
    }
    const FidFormat* row = &fid_filter_table[m.format_index];
    FidFilter* filter;
    if (!m.adjust) {
        filter = row->design(rate, m.f0, m.f1, m.order, m.arg_count, m.args);
    } else if (strstr(row->format, "#R")) {
        filter = auto_adjust_dual(&m, rate, m.f0, m.f1);
    } else {
        filter = auto_adjust_single(&m, rate, m.f0);
    }
    if (description) {
        *description = build_description(&m, rate);
    }
    return filter;
}

/* Bits 0 to 14 stand for one coefficient each, and bit 15 for all from index 15 on; index 20, for
   example, is looked up in bit 15. */
static int is_constant(uint16_t const_mask, int j) {
    return (const_mask >> (j < 15 ? j : 15)) & 1;
}

/* Flattens the designed list into coef and returns the gain that goes with it. Only coefficients
   not marked constant are stored, so a caller must know the filter's structure and pass the exact
   count n. */
double fid_design_coef(double* coef, int n, const char* spec, double rate,
        double freq0, double freq1, int adjust) {
    FidFilter* filter = fid_design_filter(spec, rate, freq0, freq1, adjust, NULL);
    const FidFilter* ff = filter;
    double gain = 1;
    int found = 0;
    while (ff->type) {
        /* A single FIR coefficient is a plain scale factor, so it goes into the gain and takes no
           slot in coef. */
        if (ff->type == FID_FIR && ff->count == 1) {
            gain *= ff->coef[0];
            ff = fid_next(ff);
            continue;
        }
        if (ff->type != FID_IIR && ff->type != FID_FIR) {
            fid_fatal_error("fid_design_coef can't handle FidFilter type: %c", ff->type);
        }
        const FidFilter* iir = NULL;
        const FidFilter* fir = NULL;
        double d = 1;
        if (ff->type == FID_IIR) {
            iir = ff;
            /* The IIR part is scaled so that its first coefficient becomes 1. That coefficient is
               never stored; its reciprocal goes into the gain, and the others are multiplied by d
               when stored. */
            d = 1 / iir->coef[0];
            gain *= d;
            ff = fid_next(ff);
        }
        if (ff->type == FID_FIR) {
            fir = ff;
            ff = fid_next(ff);
        }
        int iirCount = iir ? iir->count : 1;
        int firCount = fir ? fir->count : 1;
        /* An IIR element and the FIR element right after it form one stage, stored from the
           highest index down with IIR before FIR. With three coefficients each and none constant,
           the order is iir 2, fir 2, iir 1, fir 1, fir 0. */
        for (int j = (iirCount > firCount ? iirCount : firCount) - 1; j >= 0; j--) {
            if (iir && j > 0 && j < iirCount && !is_constant(iir->const_mask, j)) {
                /* found keeps counting past n while the store is skipped, so the array is not
                   overrun and the message below can give the count really needed. */
                if (found < n) {
                    coef[found] = iir->coef[j] * d;
                }
                found++;
            }
            if (fir && j < firCount && !is_constant(fir->const_mask, j)) {
                if (found < n) {
                    coef[found] = fir->coef[j];
                }
                found++;
            }
        }
    }
    if (found != n) {
        fid_fatal_error("fid_design_coef called with the wrong number of coefficients.\n"
                        "  Given %d, expecting %d: (\"%s\",%g,%g,%g,%d)",
                n, found, spec, rate, freq0, freq1, adjust);
    }
    /* ff has moved to the end of the list, so the start kept in filter is what gets freed. */
    free(filter);
    return gain;
}

/* Returns the magnitude of the response at freq, a fraction of the sample rate. FIR elements
   multiply into the numerator and IIR elements into the denominator; an empty list gives 1. This
   loop stops at a count of 0 while fid_design_coef stops at a type of 0, so the closing element
   needs both to be zero. */
double fid_response(const FidFilter* filter, double freq) {
    double w = 2 * M_PI * freq;
    double zr = cos(w);
    double zi = sin(w);
    double topR = 1, topI = 0, botR = 1, botI = 0;
    for (const FidFilter* ff = filter; ff->count; ff = fid_next(ff)) {
        double sumR = 0, sumI = 0;
        double powR = 1, powI = 0;
        /* Evaluates the polynomial at the point z on the unit circle, with powR and powI holding z
           to the power k. For coefficients 1, 1 the sum is 2 at frequency 0, and 1 - 1 = 0 at 0.5,
           where z is -1. Using z instead of its inverse only changes the sign of the phase, as the
           coefficients are real. */
        for (int k = 0; k < ff->count; k++) {
            sumR += ff->coef[k] * powR;
            sumI += ff->coef[k] * powI;
            /* The new real part waits in nextR because the next line still needs the old powR. */
            double nextR = powR * zr - powI * zi;
            powI = powR * zi + powI * zr;
            powR = nextR;
        }
        double* accR;
        double* accI;
        if (ff->type == FID_IIR) {
            accR = &botR;
            accI = &botI;
        } else if (ff->type == FID_FIR) {
            accR = &topR;
            accI = &topI;
        } else {
            fid_fatal_error("Unknown filter type %d in fid_response()", ff->type);
        }
        /* Complex product of the accumulator and this element's sum. The real part is held in r
           until the imaginary part has been computed from the old value. */
        double r = *accR * sumR - *accI * sumI;
        *accI = *accR * sumI + *accI * sumR;
        *accR = r;
    }
    return hypot(topR, topI) / hypot(botR, botI);
}

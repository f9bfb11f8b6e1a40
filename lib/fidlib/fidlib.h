/* Filter design library: designs IIR and FIR filters from short spec
 * strings such as "LpBe4" or "BpBe4/600-4000".
 *
 * Every failure is fatal: the library prints "fidlib error: <message>" to
 * the standard error stream and ends the process with exit status 1.
 * Lists and texts it returns are heap blocks that the caller frees with
 * free(). No function keeps state between calls; all may run on any
 * thread at the same time. Numbers in spec strings and descriptions are
 * read and written with a '.' decimal point whatever the locale. */
#ifndef FIDLIB_H
#define FIDLIB_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One element of a filter list. Elements follow each other in one block;
 * an element takes 8 + 8 * count bytes and the list ends with an element
 * of type 0. The transfer function is the product of the 'F' polynomials
 * divided by the product of the 'I' polynomials; coef[k] multiplies z^-k. */
typedef struct FidFilter {
    int16_t type;        /* 'I' denominator, 'F' numerator, 0 end of list */
    uint16_t const_mask; /* bit k: coef[k] is fixed by the design's form;
                            bit 15 covers every coefficient from 15 on */
    int32_t count;
    double coef[];
} FidFilter;

#define FID_IIR 'I'
#define FID_FIR 'F'

/* The element after ff (ff must not be the terminator). */
static inline FidFilter* fid_next(const FidFilter* ff) {
    return (FidFilter*)((char*)ff + 8 + 8 * (long)ff->count);
}

/* Designs spec at rate (Hz). freq0/freq1 (Hz) and adjust are the defaults
 * for a spec string that leaves out its frequencies; negative means none.
 * With description non-null, *description receives the long description. */
FidFilter* fid_design_filter(const char* spec, double rate, double freq0,
        double freq1, int adjust, char** description);

/* Designs spec like fid_design_filter and writes the n coefficients that
 * vary with the corner frequencies into coef (for hand-written filter code
 * that keeps the constant ones in its own code). Returns the overall gain.
 * n must equal the design's number of variable coefficients. */
double fid_design_coef(double* coef, int n, const char* spec, double rate,
        double freq0, double freq1, int adjust);

/* Magnitude of the response at freq, a fraction of the sample rate. */
double fid_response(const FidFilter* filter, double freq);

/* Prints the formatted message and ends the process. */
void fid_fatal_error(const char* format, ...)
        __attribute__((noreturn, format(printf, 1, 2)));

#ifdef __cplusplus
}
#endif

#endif /* FIDLIB_H */

/* Internals of the filter design library shared by its two sources: the
 * spec-string match record, the table of formats and the design machinery.
 * Users of the library include fidlib.h only. */
#ifndef FIDDESIGN_H
#define FIDDESIGN_H

#include "fidlib.h"

#ifdef __cplusplus
extern "C" {
#endif

#define FID_MAX_ARGS 10

/* Result of matching a spec string against the table of formats. */
typedef struct SpecMatch {
    const char* spec;
    double default_f0; /* Hz; negative: none */
    double default_f1; /* Hz; negative: none */
    int default_adjust;
    double args[FID_MAX_ARGS];
    double f0; /* Hz as matched */
    double f1; /* Hz; 0 for one-frequency formats */
    int adjust;
    int arg_count;
    int order;
    int format_index;
} SpecMatch;

/* f0 and f1 are fractions of the sample rate. */
typedef FidFilter* (*FidDesignRoutine)(double rate, double f0, double f1,
        int order, int arg_count, const double* args);

typedef struct FidFormat {
    FidDesignRoutine design;
    const char* format;
    const char* description;
} FidFormat;

/* 42 rows and a row of nulls. */
extern const FidFormat fid_filter_table[];

/* Null on success, else a new error text. */
char* match_spec_string(SpecMatch* match);

void* fid_alloc_zeroed(int size);
char* strdupf(const char* format, ...) __attribute__((format(printf, 1, 2)));

/* Builds a list of order copies of one group of element_count elements
 * holding value_count values in all. After the counts, per element: int
 * type, int const_mask, int count, then count doubles. */
FidFilter* stack_filter(int order, int element_count, int value_count, ...);

double find_response_peak(const FidFilter* filter, double lo, double hi);

FidFilter* auto_adjust_single(const SpecMatch* match, double rate, double f0);
FidFilter* auto_adjust_dual(const SpecMatch* match, double rate, double f0,
        double f1);

/* The design routines of the table's rows. */
FidFilter* des_bpre(double, double, double, int, int, const double*);
FidFilter* des_bsre(double, double, double, int, int, const double*);
FidFilter* des_apre(double, double, double, int, int, const double*);
FidFilter* des_pi(double, double, double, int, int, const double*);
FidFilter* des_piz(double, double, double, int, int, const double*);
FidFilter* des_lpbe(double, double, double, int, int, const double*);
FidFilter* des_hpbe(double, double, double, int, int, const double*);
FidFilter* des_bpbe(double, double, double, int, int, const double*);
FidFilter* des_bsbe(double, double, double, int, int, const double*);
FidFilter* des_lpbu(double, double, double, int, int, const double*);
FidFilter* des_hpbu(double, double, double, int, int, const double*);
FidFilter* des_bpbu(double, double, double, int, int, const double*);
FidFilter* des_bsbu(double, double, double, int, int, const double*);
FidFilter* des_lpch(double, double, double, int, int, const double*);
FidFilter* des_hpch(double, double, double, int, int, const double*);
FidFilter* des_bpch(double, double, double, int, int, const double*);
FidFilter* des_bsch(double, double, double, int, int, const double*);
FidFilter* des_lpbez(double, double, double, int, int, const double*);
FidFilter* des_hpbez(double, double, double, int, int, const double*);
FidFilter* des_bpbez(double, double, double, int, int, const double*);
FidFilter* des_bsbez(double, double, double, int, int, const double*);
FidFilter* des_lpbuz(double, double, double, int, int, const double*);
FidFilter* des_hpbuz(double, double, double, int, int, const double*);
FidFilter* des_bpbuz(double, double, double, int, int, const double*);
FidFilter* des_bsbuz(double, double, double, int, int, const double*);
FidFilter* des_lpchz(double, double, double, int, int, const double*);
FidFilter* des_hpchz(double, double, double, int, int, const double*);
FidFilter* des_bpchz(double, double, double, int, int, const double*);
FidFilter* des_bschz(double, double, double, int, int, const double*);
FidFilter* des_lpbube(double, double, double, int, int, const double*);
FidFilter* des_lpbq(double, double, double, int, int, const double*);
FidFilter* des_hpbq(double, double, double, int, int, const double*);
FidFilter* des_bpbq(double, double, double, int, int, const double*);
FidFilter* des_bsbq(double, double, double, int, int, const double*);
FidFilter* des_apbq(double, double, double, int, int, const double*);
FidFilter* des_pkbq(double, double, double, int, int, const double*);
FidFilter* des_lsbq(double, double, double, int, int, const double*);
FidFilter* des_hsbq(double, double, double, int, int, const double*);
FidFilter* des_lpbl(double, double, double, int, int, const double*);
FidFilter* des_lphm(double, double, double, int, int, const double*);
FidFilter* des_lphn(double, double, double, int, int, const double*);
FidFilter* des_lpba(double, double, double, int, int, const double*);

#ifdef __cplusplus
}
#endif

#endif /* FIDDESIGN_H */

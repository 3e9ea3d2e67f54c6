// The few FFTW functions the pitch detector uses, resolved from
// libfftw3.so.3 when a detector is first made rather than linked: a
// program that never measures a pitch (the window until the tuner opens)
// never loads FFTW.
#pragma once

#include <cstddef>

#include <fftw3.h>

namespace harmovik {

struct FftwFunctions {
    double *(*allocReal)(std::size_t count);
    fftw_complex *(*allocComplex)(std::size_t count);
    void (*free)(void *memory);
    fftw_plan (*planRealToComplex)(int size, double *in, fftw_complex *out, unsigned flags);
    fftw_plan (*planComplexToReal)(int size, fftw_complex *in, double *out, unsigned flags);
    void (*execute)(const fftw_plan plan);
    void (*destroyPlan)(fftw_plan plan);
};

// FFTW's functions, loaded on the first call (from any thread). Throws
// std::runtime_error when the library or one of them is missing.
const FftwFunctions &Fftw();

} // namespace harmovik

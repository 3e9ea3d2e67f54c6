#include "core/fftw_functions.h"

#include "core/loadable_module.h"

#include <stdexcept>
#include <string>

namespace harmovik {

namespace {

constexpr const char *kFftwLibrary = "libfftw3.so.3";

template <typename Function>
void Resolve(const LoadedModule &library, const char *name, Function &function,
             std::string &error) {
    std::string missing;
    function = reinterpret_cast<Function>(ModuleSymbol(library, name, missing));
    if (function == nullptr && error.empty())
        error = missing;
}

// The functions, or why they could not be had.
struct LoadedFftw {
    FftwFunctions functions{};
    std::string error;
};

LoadedFftw LoadFftw() {
    LoadedFftw loaded;
    const LoadedModule library = OpenSystemLibrary(kFftwLibrary);
    if (library.handle == nullptr) {
        loaded.error = library.error;
        return loaded;
    }
    FftwFunctions &f = loaded.functions;
    Resolve(library, "fftw_alloc_real", f.allocReal, loaded.error);
    Resolve(library, "fftw_alloc_complex", f.allocComplex, loaded.error);
    Resolve(library, "fftw_free", f.free, loaded.error);
    Resolve(library, "fftw_plan_dft_r2c_1d", f.planRealToComplex, loaded.error);
    Resolve(library, "fftw_plan_dft_c2r_1d", f.planComplexToReal, loaded.error);
    Resolve(library, "fftw_execute", f.execute, loaded.error);
    Resolve(library, "fftw_destroy_plan", f.destroyPlan, loaded.error);
    return loaded;
}

} // namespace

const FftwFunctions &Fftw() {
    static const LoadedFftw loaded = LoadFftw();
    if (!loaded.error.empty())
        throw std::runtime_error("cannot load FFTW: " + loaded.error);
    return loaded.functions;
}

} // namespace harmovik

// The libFuzzer entry of one target, chosen at build time (PM_FUZZ_TARGET).
#include "engine/core/Log.h"
#include "fuzz/FuzzTargets.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pm::Log::SetSilent(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto failure = pm::fuzz::PM_FUZZ_TARGET(std::string_view(reinterpret_cast<const char*>(data), size));
    if (failure) {
        std::fprintf(stderr, "fuzz target failed: %s\n", failure->c_str());
        std::abort();
    }
    return 0;
}

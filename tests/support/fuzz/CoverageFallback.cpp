// An instrumented library also links into the ordinary tests, which have no
// fuzzer runtime. These do-nothing hooks stand in there; they are weak, so the
// coverage shim and libFuzzer replace them in the fuzz targets. This file is
// never instrumented itself.
#include <cstdint>

extern "C" {
__attribute__((weak)) void __sanitizer_cov_trace_pc() {}
__attribute__((weak)) void __sanitizer_cov_trace_cmp1(std::uint8_t, std::uint8_t) {}
__attribute__((weak)) void __sanitizer_cov_trace_cmp2(std::uint16_t, std::uint16_t) {}
__attribute__((weak)) void __sanitizer_cov_trace_cmp4(std::uint32_t, std::uint32_t) {}
__attribute__((weak)) void __sanitizer_cov_trace_cmp8(std::uint64_t, std::uint64_t) {}
__attribute__((weak)) void __sanitizer_cov_trace_const_cmp1(std::uint8_t, std::uint8_t) {}
__attribute__((weak)) void __sanitizer_cov_trace_const_cmp2(std::uint16_t, std::uint16_t) {}
__attribute__((weak)) void __sanitizer_cov_trace_const_cmp4(std::uint32_t, std::uint32_t) {}
__attribute__((weak)) void __sanitizer_cov_trace_const_cmp8(std::uint64_t, std::uint64_t) {}
__attribute__((weak)) void __sanitizer_cov_trace_cmpf(float, float) {}
__attribute__((weak)) void __sanitizer_cov_trace_cmpd(double, double) {}
__attribute__((weak)) void __sanitizer_cov_trace_switch(std::uint64_t, std::uint64_t*) {}
}

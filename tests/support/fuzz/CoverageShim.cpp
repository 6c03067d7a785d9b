// GCC can only emit -fsanitize-coverage=trace-pc, which libFuzzer no longer
// reads. This shim turns each traced call site into an inline 8-bit counter
// that libFuzzer does read, so GCC-built targets still get coverage feedback.
#include <cstddef>
#include <cstdint>

namespace {
constexpr std::size_t kSlots = 1 << 16;
std::uint8_t counters[kSlots];
std::uintptr_t pcTable[2 * kSlots];
}  // namespace

extern "C" {
void __sanitizer_cov_8bit_counters_init(std::uint8_t* begin, std::uint8_t* end);
void __sanitizer_cov_pcs_init(const std::uintptr_t* begin, const std::uintptr_t* end);

void __sanitizer_cov_trace_pc() {
    auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    ++counters[(pc ^ (pc >> 16)) & (kSlots - 1)];
}

// GCC also traces floating-point comparisons; libFuzzer has no hook for them.
void __sanitizer_cov_trace_cmpf(float, float) {}
void __sanitizer_cov_trace_cmpd(double, double) {}
}

__attribute__((constructor)) static void registerCoverageCounters() {
    for (std::size_t slot = 0; slot < kSlots; ++slot) {
        pcTable[2 * slot] = slot + 1;
    }
    __sanitizer_cov_8bit_counters_init(counters, counters + kSlots);
    __sanitizer_cov_pcs_init(pcTable, pcTable + 2 * kSlots);
}

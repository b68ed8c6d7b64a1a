// The libFuzzer entry of one target: its harness, and an abort when the driver broke a rule,
// so the input is kept as a crash. CPMLINK_FUZZ_HARNESS names the harness function.
#include "harness_codec.h"
#include "harness_host_calls.h"
#include "harness_read_lists.h"
#include "harness_replies.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (const char *why = fuzz::CPMLINK_FUZZ_HARNESS(data, size)) {
        std::fprintf(stderr, "cpmlink fuzz: %s\n", why);
        std::abort();
    }
    return 0;
}

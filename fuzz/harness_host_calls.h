// fuzz_host_calls: a fuzzed sequence of host entry-point calls with fuzzed arguments,
// interleaved with exchanges. Returns null, or the rule the driver broke.
#ifndef CPMLINK_FUZZ_HARNESS_HOST_CALLS_H
#define CPMLINK_FUZZ_HARNESS_HOST_CALLS_H

#include <cstddef>
#include <cstdint>

namespace fuzz {

const char *runHostCalls(const uint8_t *data, size_t size);

} // namespace fuzz

#endif

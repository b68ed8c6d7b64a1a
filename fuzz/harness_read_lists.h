// fuzz_read_lists: fuzzed variable definitions rebuilt into the cyclic read list with one unit
// and with many, then a few exchanges. Returns null, or the rule the driver broke.
#ifndef CPMLINK_FUZZ_HARNESS_READ_LISTS_H
#define CPMLINK_FUZZ_HARNESS_READ_LISTS_H

#include <cstddef>
#include <cstdint>

namespace fuzz {

const char *runReadLists(const uint8_t *data, size_t size);

} // namespace fuzz

#endif

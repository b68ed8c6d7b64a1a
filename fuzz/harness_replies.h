// fuzz_replies: one kind of frame in flight on a fresh driver, answered with fuzzed replies and
// fuzzed reported lengths, then a few more exchanges. Returns null, or the rule the driver broke.
#ifndef CPMLINK_FUZZ_HARNESS_REPLIES_H
#define CPMLINK_FUZZ_HARNESS_REPLIES_H

#include <cstddef>
#include <cstdint>

namespace fuzz {

const char *runReplies(const uint8_t *data, size_t size);

} // namespace fuzz

#endif

// fuzz_codec: the pure reply layer (validateReply, decodeWords, decodeFlagGroups) and the
// command envelope on random bytes. Returns null, or the rule the code broke.
#ifndef CPMLINK_FUZZ_HARNESS_CODEC_H
#define CPMLINK_FUZZ_HARNESS_CODEC_H

#include <cstddef>
#include <cstdint>

namespace fuzz {

const char *runCodec(const uint8_t *data, size_t size);

} // namespace fuzz

#endif

// Every kept fuzz input, replayed through the harness of its target: crashers found by the
// fuzzers (seeds/<target>/) stay fixed, and the starting corpora (fuzz/corpus/<target>/) keep
// every rule the harnesses check. A failure names the rule the driver broke; `fuzz_replay`
// from the fuzz build prints the exchanges that led there.
#include "harness_codec.h"
#include "harness_host_calls.h"
#include "harness_read_lists.h"
#include "harness_replies.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

struct Seed {
    const char *target; // fuzz_replies, fuzz_host_calls, fuzz_read_lists, fuzz_codec
    const char *kind;   // seeds: a crasher kept; corpus: a starting input
    const char *path;
};

const Seed kSeeds[] = {
#include "seed_list.inc"
};

using Harness = const char *(*)(const uint8_t *, size_t);

Harness harnessOf(const char *target) {
    struct Entry {
        const char *target;
        Harness run;
    };
    static const Entry kHarnesses[] = {{"fuzz_replies", fuzz::runReplies},
                                       {"fuzz_host_calls", fuzz::runHostCalls},
                                       {"fuzz_read_lists", fuzz::runReadLists},
                                       {"fuzz_codec", fuzz::runCodec}};
    for (const Entry &e : kHarnesses) {
        if (std::strcmp(e.target, target) == 0)
            return e.run;
    }
    return nullptr;
}

std::string seedName(const ::testing::TestParamInfo<Seed> &info) {
    std::string name = std::string(info.param.kind) + "_" + info.param.target + "_";
    const char *base = std::strrchr(info.param.path, '/');
    for (const char *c = base ? base + 1 : info.param.path; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

class FuzzSeed : public ::testing::TestWithParam<Seed> {};

TEST_P(FuzzSeed, KeepsEveryRule) {
    const Seed &seed = GetParam();
    const Harness run = harnessOf(seed.target);
    ASSERT_NE(run, nullptr) << "no harness for " << seed.target;
    std::ifstream in(seed.path, std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << seed.path;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const char *why = run(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    EXPECT_EQ(why, nullptr) << seed.path << ": " << why;
}

INSTANTIATE_TEST_SUITE_P(Replay, FuzzSeed, ::testing::ValuesIn(kSeeds), seedName);

} // namespace

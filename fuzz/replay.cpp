// fuzz_replay TARGET FILE...: runs inputs through a target's harness outside the fuzzer and
// prints every frame, reply and result on the way, then the rule broken, if any. Exits 1 when
// an input broke a rule.
#include "checks.h"
#include "harness_codec.h"
#include "harness_host_calls.h"
#include "harness_read_lists.h"
#include "harness_replies.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char **argv) {
    struct Target {
        const char *name;
        const char *(*run)(const uint8_t *, size_t);
    };
    static const Target kTargets[] = {{"fuzz_replies", fuzz::runReplies},
                                      {"fuzz_host_calls", fuzz::runHostCalls},
                                      {"fuzz_read_lists", fuzz::runReadLists},
                                      {"fuzz_codec", fuzz::runCodec}};
    const Target *target = nullptr;
    for (const Target &t : kTargets) {
        if (argc > 1 && std::strcmp(argv[1], t.name) == 0)
            target = &t;
    }
    if (!target || argc < 3) {
        std::fprintf(stderr, "usage: fuzz_replay fuzz_replies|fuzz_host_calls|fuzz_read_lists|"
                             "fuzz_codec FILE...\n");
        return 2;
    }
    fuzz::CheckedDriver::trace() = stdout;
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        std::printf("%s (%zu bytes)\n", argv[i], bytes.size());
        const char *why =
            target->run(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
        std::printf("%s\n", why ? why : "every rule kept");
        if (why)
            status = 1;
    }
    return status;
}

#pragma once

#include <cstdio>
#include <cstdlib>

namespace reelcast::fuzz {

// A broken rule is a finding like a crash: libFuzzer keeps the input that broke it.
[[noreturn]] inline void Fail(const char* rule, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: rule broken: %s\n", file, line, rule);
    std::abort();
}

}  // namespace reelcast::fuzz

#define FUZZ_CHECK(rule) ((rule) ? void() : ::reelcast::fuzz::Fail(#rule, __FILE__, __LINE__))

// The source file and line of a call, taken as a defaulted argument (`CallSite from = {}`),
// so that a refusal can say which caller handed over a bad value. Built on the compilers'
// __builtin_FILE / __builtin_LINE, which every toolchain of the project has (the fuzz build's
// clang lacks std::source_location with this standard library).
#pragma once

namespace bz {

struct CallSite {
    const char* file;
    int line;
    constexpr CallSite(const char* f = __builtin_FILE(), int l = __builtin_LINE()) : file(f), line(l) {}
};

}  // namespace bz

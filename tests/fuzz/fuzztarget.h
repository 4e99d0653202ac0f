// The entry point every fuzz harness defines: libFuzzer calls it in the fuzz build, the
// replay driver (replay_main.cpp) calls it for each kept input under ctest. A harness
// returns 0 and aborts on any broken contract.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

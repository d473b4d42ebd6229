// Our readers and writers timed against peer libraries on the same generated files, in one run,
// each with its ratio: the machines are shared, so only ratios taken side by side mean anything.
// Each format keeps its own section below: its file generator, our side, the peer's side.

#include <benchmark/benchmark.h>

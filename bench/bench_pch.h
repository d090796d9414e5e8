// Precompiled for the benchmark programs: the library's heavy headers and the
// benchmark framework.
#pragma once
#include "pch/headless.h"

#include <benchmark/benchmark.h>

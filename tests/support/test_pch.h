// Precompiled for every test program: the test framework and the headers nearly
// every test pulls in through the library's own headers.
#pragma once
#include "pch/headless.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

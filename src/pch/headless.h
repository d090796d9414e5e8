// Precompiled for the headless library: the heavy standard, Boost and wxBase headers
// nearly every file pulls in.
#pragma once
#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/any.hpp>
#include <boost/function.hpp>
#include <boost/signals2.hpp>

#include <wx/string.h>
#include <wx/filename.h>

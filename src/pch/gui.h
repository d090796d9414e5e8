// Precompiled for the window library.
#pragma once
#include "pch/headless.h"
#include <wx/wx.h>

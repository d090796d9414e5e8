// Shared pieces of the procedural texture tests: a fixture that starts from an
// empty document and history, and the table of the seven classes.
#pragma once
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/document.h"
#include "core/history.h"
#include "materials/proc_textures/check_texture.h"
#include "materials/proc_textures/dot_texture.h"
#include "materials/proc_textures/lattice_texture.h"
#include "materials/proc_textures/marble_texture.h"
#include "materials/proc_textures/noise_texture.h"
#include "materials/proc_textures/windy_texture.h"
#include "materials/proc_textures/wrinkled_texture.h"

namespace pelarn::test {

// Document and history are single instances shared by the whole test program, so they are reset
// before a test and again after it, to keep one test's state out of the next.
class proc_texture_test : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset()
    {
        // Open groupings are ended and suspensions lifted one by one, as they may be nested. The
        // history is cleared after the document's init, so nothing recorded by that step stays,
        // and the capacity goes back to 30 in case a test changed it.
        history& h = history::instance();
        h.end_all_groupings();
        while (h.is_suspended()) h.resume();
        document::instance().init();
        h.clear();
        h.set_capacity(30);
    }

    static history& hist() { return history::instance(); }
    static document& doc() { return document::instance(); }
};

struct proc_texture_kind {
    std::string name;
    // Returns a new object that the caller must delete.
    std::function<proc_texture*()> create;
};

inline void PrintTo(const proc_texture_kind& k, std::ostream* os)
{
    *os << k.name;
}

// The names must equal the registered type names, because the registry test passes them to
// find_type.
inline std::vector<proc_texture_kind> all_proc_texture_kinds()
{
    return {
        {"check_texture", [] { return new check_texture; }},
        {"dot_texture", [] { return new dot_texture; }},
        {"lattice_texture", [] { return new lattice_texture; }},
        {"marble_texture", [] { return new marble_texture; }},
        {"noise_texture", [] { return new noise_texture; }},
        {"windy_texture", [] { return new windy_texture; }},
        {"wrinkled_texture", [] { return new wrinkled_texture; }},
    };
}

// Test-name generator for tables whose rows have a `name`.
struct name_of_case {
    // GoogleTest accepts only letters, digits and underscores here, and each name once per suite.
    template <class T>
    std::string operator()(const ::testing::TestParamInfo<T>& info) const
    {
        return info.param.name;
    }
};

} // namespace pelarn::test

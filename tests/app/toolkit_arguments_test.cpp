#include "app/toolkit_arguments.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/strconv.h>

#include "util/byte_text.h"

namespace pelarn {
namespace {

// Every argument stays in its place, and the toolkit's own UTF-8 conversion takes
// each one; one whose bytes are not UTF-8 holds them in the form that gives them back.
TEST(toolkit_arguments, holds_every_argument_in_its_place_in_a_form_the_toolkit_converts)
{
    std::vector<std::string> given = {"/opt/caf\xe9 programme/pelarn", "--display=:1", "/home/caf\xe9/box.pelarn",
                                      "/home/caf\xc3\xa9/100%.pelarn", "\x83\x5c\xff", ""};
    std::vector<char*> argv;
    for (std::string& argument : given) argv.push_back(argument.data());
    argv.push_back(nullptr);

    toolkit_arguments toolkit(static_cast<int>(given.size()), argv.data());
    ASSERT_EQ(toolkit.argc(), static_cast<int>(given.size()));
    EXPECT_EQ(toolkit.argv()[given.size()], nullptr);
    for (std::size_t i = 0; i < given.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string text = toolkit.argv()[i];
        EXPECT_TRUE(wxConvUTF8.cMB2WC(text.c_str()).data()) << text;
        if (byte_text::needs_form(given[i])) {
            std::string bytes;
            ASSERT_TRUE(byte_text::unescape(text, bytes)) << text;
            EXPECT_EQ(bytes, given[i]);
        } else {
            EXPECT_EQ(text, given[i]);
        }
    }
}

} // namespace
} // namespace pelarn

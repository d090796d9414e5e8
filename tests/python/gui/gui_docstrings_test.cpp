// The window library's script members carry their docstrings exactly as registered,
// as those of pelarn_api do: no generated signature line before the text.
#include "python/gui/gui_script_test.h"

namespace pelarn::test {

using gui_docstrings_test = gui_script_test;

TEST_F(gui_docstrings_test, are_exactly_the_registered_texts)
{
    EXPECT_EQ(repr("__import__('pelarn_gui_api').button.new.__doc__"), "'Create a new button.'");
    EXPECT_EQ(repr("__import__('pelarn_gui_api').button.set_default.__doc__"),
              "'Set the button to be default button.'");
    EXPECT_EQ(repr("__import__('pelarn_gui_api').button.connect_clicked.__doc__"),
              "'Connect an event handler called when the button is clicked.'");
}

} // namespace pelarn::test

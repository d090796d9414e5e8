// A script builds a window out of every simple and value control, and real input
// (the X test extension through wxUIActionSimulator) drives it: the handlers see
// what the user did. With PELARN_SCREENSHOT set to a file name, the screen is saved
// there once the window is built, for a person to look at.
#include <cstdlib>
#include <string>

#include <wx/uiaction.h>

#include "python/gui/button_proxy.h"
#include "python/gui/check_box_proxy.h"
#include "python/gui/gui_script_test.h"
#include "python/gui/number_box_proxy.h"
#include "python/gui/text_box_proxy.h"

namespace pelarn::test {

namespace script_window_input_test_detail {

const char* const build_script = R"(from pelarn_api import color, uv, vector
seen = kept.setdefault('seen', [])
host.size = size(620, 460)
box = static_box.new(host, 'Script controls')
box.pos = point(8, 4)
box.size = size(604, 448)
def place(window, x, y, width=-1):
    window.pos = point(x, y)
    if width > 0:
        window.size = size(width, window.size.height)
    return window
place(static_text.new(host, 'Name'), 24, 34)
name = place(text_box.new(host), 130, 28, 200)
name.connect_text_changed(lambda t: seen.append(('text', t.text)))
go = place(button.new(host, 'Go'), 350, 28)
go.connect_clicked(lambda b: seen.append(('clicked', b.label)))
snap = place(check_box.new(host, 'Snap to grid'), 24, 80)
snap.connect_checked(lambda c: seen.append(('checked', c.checked)))
place(static_text.new(host, 'Count'), 24, 122)
count = place(number_box.new(host), 130, 116)
count.connect_value_changed(lambda n: seen.append(('number', round(n.value, 2))))
place(static_text.new(host, 'Strength'), 24, 166)
strength = place(slider_number_box.new(host), 130, 160)
strength.value = 0.4
place(static_text.new(host, 'UV'), 24, 214)
place(uv_box.new(host), 130, 208).value = uv(0.25, 0.75)
place(static_text.new(host, 'Position'), 24, 262)
place(vector_box.new(host), 130, 256).value = vector(1, 2, 3)
place(static_text.new(host, 'Colour'), 24, 310)
place(color_box.new(host), 130, 306, 60).color = color(0.9, 0.4, 0.1)
bar = place(progress_bar.new(host), 24, 350, 400)
bar.value = 60
inner = place(panel.new(host), 24, 390)
inner.size = size(300, 40)
place(static_text.new(inner, 'A panel of its own'), 4, 8)
kept['name'] = name
)";

// The centre of a window in screen coordinates.
wxPoint centre_of(wxWindow* window)
{
    const wxRect r = window->GetScreenRect();
    return wxPoint(r.x + r.width / 2, r.y + r.height / 2);
}

void click_at(wxWindow* window)
{
    wxUIActionSimulator input;
    input.MouseMove(centre_of(window));
    pump_events(3);
    input.MouseClick();
    pump_events(5);
}

} // namespace script_window_input_test_detail

using script_window_input_test = gui_script_test;

TEST_F(script_window_input_test, handlers_see_what_the_user_does)
{
    namespace detail = script_window_input_test_detail;
    namespace gui = py::gui;
    frame_->SetSize(660, 520);
    const gui_script_result r = run(detail::build_script);
    ASSERT_FALSE(r.raised) << r.err;
    frame_->Raise();
    pump_events(20);
    if (const char* shot = std::getenv("PELARN_SCREENSHOT")) {
        EXPECT_EQ(std::system(("import -window root " + std::string(shot)).c_str()), 0);
    }

    gui::py_text_box* name = nullptr;
    gui::py_button* go = nullptr;
    gui::py_check_box* snap = nullptr;
    gui::py_number_box* count = nullptr;
    for (wxWindow* w : host_->GetChildren()) {
        if (auto* t = dynamic_cast<gui::py_text_box*>(w)) name = t;
        if (auto* b = dynamic_cast<gui::py_button*>(w)) go = b;
        if (auto* c = dynamic_cast<gui::py_check_box*>(w)) snap = c;
        if (auto* n = dynamic_cast<gui::py_number_box*>(w)) count = n;
    }
    ASSERT_TRUE(name && go && snap && count);

    detail::click_at(go);
    detail::click_at(snap);
    detail::click_at(name);
    wxUIActionSimulator input;
    input.Text("hi");
    pump_events(5);
    detail::click_at(count);
    input.Char(WXK_END);
    input.Text("7");
    input.Char(WXK_RETURN);
    pump_events(5);

    EXPECT_TRUE(pump_until([this] { return value("len(kept['seen']) >= 5") == "True"; }));
    EXPECT_EQ(value("kept['seen']"),
              "[('clicked', 'Go'), ('checked', True), ('text', 'h'), ('text', 'hi'), ('number', 7.0)]");
    EXPECT_EQ(value("kept['name'].text"), "hi");
}

} // namespace pelarn::test

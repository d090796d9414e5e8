/*
 * Gives each script test a shown window and a running interpreter, and turns pieces of Python into
 * results the test can compare. SetUp publishes the host panel and the kept dictionary in
 * __main__, where the scripts find them. The helpers repr, value and raised_by wrap their text
 * into a small script and pass it to run, which collects the output. TearDown lets go of the
 * Python objects first and of the windows after that.
 */
#include <wx/sizer.h>

#include "python/gui/gui_script_test.h"
#include "python/gui/panel_proxy.h"
#include "python/gui/window_deletion.h"
#include "python/python_interpreter.h"
#include "python/script_integer_caster.h"

namespace pelarn::test {

namespace gui_script_fixture_detail {
namespace pb = pybind11;
} // namespace gui_script_fixture_detail

void gui_script_test::SetUp()
{
    namespace pb = gui_script_fixture_detail::pb;
    fail_on_wx_asserts();
    frame_ = new wxFrame(nullptr, wxID_ANY, wxT("script windows"), wxPoint(20, 20), wxSize(640, 480));
    host_ = new wxPanel(frame_, wxID_ANY);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(host_, 1, wxEXPAND);
    frame_->SetSizer(sizer);
    frame_->Show();
    pump_events();
    py::python_interpreter::instance().start();
    // The GIL can be taken only once the interpreter has been started.
    pb::gil_scoped_acquire gil;
    // The host is a plain panel made outside the module: it announces its end like
    // the panels scripts make.
    py::gui::watch_plain_window(host_);
    pb::module_ main = pb::module_::import("__main__");
    main.attr("host") = pb::cast(py::gui::panel_proxy(host_));
    main.attr("kept") = pb::dict();
}

void gui_script_test::TearDown()
{
    namespace pb = gui_script_fixture_detail::pb;
    {
        pb::gil_scoped_acquire gil;
        pb::module_ main = pb::module_::import("__main__");
        pb::delattr(main, "host");
        pb::delattr(main, "kept");
        // Handlers and controls can refer to each other in cycles, which only the collector frees.
        pb::module_::import("gc").attr("collect")();
    }
    // A frame's Destroy is put off until the events are processed, hence the pumping after it.
    frame_->Destroy();
    pump_events();
    py::gui::destroy_deleted_windows();
}

gui_script_result gui_script_test::run(const std::string& script)
{
    py::python_interpreter& interpreter = py::python_interpreter::instance();
    gui_script_result result;
    // The connection ends when this function returns, so the lambda can't be called with a
    // reference to a result that is gone.
    const boost::signals2::scoped_connection c =
        interpreter.exception_raised.connect([&result](event_args) { result.raised = true; });
    interpreter.run("from pelarn_gui_api import *\n" + script, "");
    result.out = interpreter.stdout_text();
    result.err = interpreter.stderr_text();
    return result;
}

std::string gui_script_test::repr(const std::string& expression)
{
    const gui_script_result r = run("print(repr(" + expression + "), end='')");
    EXPECT_FALSE(r.raised) << expression << "\n" << r.err;
    return r.out;
}

std::string gui_script_test::value(const std::string& expression)
{
    const gui_script_result r = run("print(" + expression + ", end='')");
    EXPECT_FALSE(r.raised) << expression << "\n" << r.err;
    return r.out;
}

std::string gui_script_test::raised_by(const std::string& statement)
{
    // BaseException also catches SystemExit and KeyboardInterrupt, which Exception would let
    // through. Anything the statement prints itself ends up in front of the error text.
    const gui_script_result r = run("try:\n    " + statement +
                                    "\nexcept BaseException as e:\n    print(type(e).__name__ + ': ' + str(e), end='')\n");
    EXPECT_FALSE(r.raised) << r.err;
    return r.out;
}

} // namespace pelarn::test

/*
 * Keeps a small frame with one static text in step with the document's file name: the constructor
 * fills the text once, and three document signals refill it through the same method. Closing the
 * frame runs the shutdown first and then destroys the frame.
 */
#include "app/ui/document_frame.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/application_startup.h"
#include "core/document.h"
#include "util/string_functions.h"

namespace pelarn {

namespace {

const char* const frame_title = "pelarn";
constexpr int frame_width = 480;
constexpr int frame_height = 120;
constexpr int text_border = 12;

} // namespace

document_frame::document_frame()
    : wxFrame(nullptr, wxID_ANY, frame_title, wxDefaultPosition, wxSize(frame_width, frame_height))
{
    file_name_ = new wxStaticText(this, wxID_ANY, wxEmptyString);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(file_name_, 0, wxALL | wxEXPAND, text_border);
    SetSizer(sizer);
    show_file_name();

    document& d = document::instance();
    // The file name changes when a document starts, is opened or is saved.
    connections_.add(d.initialized.connect([this](event_args) { show_file_name(); }));
    connections_.add(d.loaded.connect([this](event_args) { show_file_name(); }));
    connections_.add(d.saved.connect([this](event_args) { show_file_name(); }));
    Bind(wxEVT_CLOSE_WINDOW, &document_frame::on_close, this);
}

document_frame::~document_frame() = default;

wxString document_frame::shown_file_name() const
{
    return file_name_->GetLabelText();
}

void document_frame::show_file_name()
{
    const std::string& name = document::instance().filename();
    // SetLabelText, not SetLabel, since an & in a file name would otherwise be taken as a mnemonic
    // marker and not shown.
    file_name_->SetLabelText(name.empty() ? _("(new document)") : to_wx_string(name));
}

void document_frame::on_close(wxCloseEvent& event)
{
    (void)event;
    prepare_shutdown();
    // The event is not skipped, so the frame has to destroy itself here.
    Destroy();
}

} // namespace pelarn

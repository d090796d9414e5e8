/*
 * Translates a message and passes it to the installed sink, or to the wxWidgets log when the sink
 * is empty.
 */
#include "models/model_view_message.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/string.h>

namespace pelarn {

namespace {

boost::function<void(const std::string&)>& model_view_message_sink()
{
    // Built on first use, so a sink can be installed even during static initialisation.
    static boost::function<void(const std::string&)> sink;
    return sink;
}

} // namespace

void show_model_view_message(const std::string& text)
{
    const wxString translated = wxGetTranslation(wxString::FromUTF8(text.c_str()));
    const boost::function<void(const std::string&)>& sink = model_view_message_sink();
    if (sink)
        sink(std::string(translated.utf8_str()));
    else
        wxLogMessage("%s", translated);
}

void set_model_view_message_sink(boost::function<void(const std::string&)> sink)
{
    model_view_message_sink() = std::move(sink);
}

} // namespace pelarn

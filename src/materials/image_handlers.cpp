#include "materials/image_handlers.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/thread.h>
#include <wx/wfstream.h>

#include "materials/pnm_image_handler.h"
#include "util/error.h"
#include "util/input_file.h"
#include "util/picture_structure.h"
#include "util/string_functions.h"

namespace pelarn {

namespace {

// The handler wxImage::LoadFile of any type would decode the file with: the first
// registered one that says it can read it.
wxImageHandler* decoding_handler(const std::string& path)
{
    wxFileInputStream stream(to_wx_string(path));
    if (!stream.IsOk()) return nullptr;
    for (wxList::compatibility_iterator node = wxImage::GetHandlers().GetFirst(); node; node = node->GetNext()) {
        auto* handler = static_cast<wxImageHandler*>(node->GetData());
        if (handler->CanRead(stream)) return handler;
    }
    return nullptr;
}

// The header format of each handler's files; false for a handler of none of them.
bool picture_format_of(wxBitmapType type, picture_format& format)
{
    switch (type) {
    case wxBITMAP_TYPE_BMP: format = picture_format::bmp; return true;
    case wxBITMAP_TYPE_PNG: format = picture_format::png; return true;
    case wxBITMAP_TYPE_JPEG: format = picture_format::jpeg; return true;
    case wxBITMAP_TYPE_GIF: format = picture_format::gif; return true;
    case wxBITMAP_TYPE_PCX: format = picture_format::pcx; return true;
    case wxBITMAP_TYPE_PNM: format = picture_format::pnm; return true;
    case wxBITMAP_TYPE_TIFF: format = picture_format::tiff; return true;
    case wxBITMAP_TYPE_TGA: format = picture_format::tga; return true;
    case wxBITMAP_TYPE_IFF: format = picture_format::iff; return true;
    case wxBITMAP_TYPE_ICO: format = picture_format::ico; return true;
    case wxBITMAP_TYPE_CUR: format = picture_format::cur; return true;
    case wxBITMAP_TYPE_ANI: format = picture_format::ani; return true;
    case wxBITMAP_TYPE_XPM: format = picture_format::xpm; return true;
    default: return false;
    }
}

[[noreturn]] void refuse_picture(const std::string& failure, const std::string& fault)
{
    PELARN_THROW(std::runtime_error, failure + ": " + fault);
}

// Collects what the toolkit's decoders log while one picture is read ("IDAT: CRC
// error"), so that the refusal says why rather than a dialog or a line on stderr.
// The toolkit hands a thread's messages to the target of that thread, and the main
// thread's to the process's active one.
class decoder_log : public wxLog {
public:
    decoder_log()
        : main_(wxThread::IsMain()),
          previous_(main_ ? wxLog::SetActiveTarget(this) : wxLog::SetThreadActiveTarget(this))
    {
    }
    ~decoder_log() override
    {
        if (main_)
            wxLog::SetActiveTarget(previous_);
        else
            wxLog::SetThreadActiveTarget(previous_);
    }
    decoder_log(const decoder_log&) = delete;
    decoder_log& operator=(const decoder_log&) = delete;

    // The errors and warnings logged, each once, joined by "; "; empty for none.
    std::string text() const
    {
        std::string joined;
        for (const std::string& line : lines_) joined += (joined.empty() ? "" : "; ") + line;
        return joined;
    }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override
    {
        // The toolkit's closing "Failed to load image from file" only repeats the name.
        if (level > wxLOG_Warning || message.StartsWith("Failed to load image from file")) return;
        const std::string line = to_std_string(message);
        if (!line.empty() && std::find(lines_.begin(), lines_.end(), line) == lines_.end()) lines_.push_back(line);
    }

private:
    bool main_;
    wxLog* previous_;
    std::vector<std::string> lines_;
};

} // namespace

void ensure_image_handlers()
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
    // The toolkit's PNM reader is replaced by the program's own wherever it was
    // registered from (start-up registers every handler of the toolkit).
    wxImageHandler* pnm = wxImage::FindHandler(wxBITMAP_TYPE_PNM);
    if (dynamic_cast<pnm_image_handler*>(pnm)) return;
    if (pnm) wxImage::RemoveHandler(pnm->GetName());
    wxImage::InsertHandler(new pnm_image_handler);
}

wxImage read_picture_file(const std::string& path, const picture_size_limit& limit, const std::string& failure)
{
    ensure_image_handlers();
    // Nothing but a regular file is opened, not even to look at its first bytes; a
    // missing file, a dangling link or a name too long says so in the system's words.
    const std::string file_fault = regular_file_fault(path, max_image_file_size);
    if (!file_fault.empty()) refuse_picture(failure, file_fault);
    wxImageHandler* handler = decoding_handler(path);
    picture_format format = picture_format::png;
    if (!handler || !picture_format_of(handler->GetType(), format)) {
        const std::string pnm_fault = pnm_fault_of_file(path);
        refuse_picture(failure, pnm_fault.empty() ? "it is no picture of a format the program reads" : pnm_fault);
    }
    require_decodable_image(path, format, limit, failure);
    // The decoder's own complaints name the fault; a PNM header's says it better.
    const decoder_log complaints;
    wxImage picture;
    bool loaded = false;
    if (format == picture_format::xpm) {
        // The toolkit's XPM reader copies strings over themselves unless enough text
        // lies before them; it is given the file with that room made.
        std::ifstream in(path, std::ios::binary);
        const std::string text = xpm_text_for_decoder(
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        if (text.empty()) refuse_picture(failure, "it could not be read again");
        wxMemoryInputStream stream(text.data(), text.size());
        loaded = picture.LoadFile(stream, handler->GetType());
    } else {
        loaded = picture.LoadFile(to_wx_string(path), handler->GetType());
    }
    if (!loaded || !picture.IsOk() || picture.GetWidth() <= 0 || picture.GetHeight() <= 0) {
        std::string fault = pnm_fault_of_file(path);
        if (fault.empty()) fault = complaints.text();
        refuse_picture(failure, fault.empty() ? "the decoder could not read it" : fault);
    }
    // A decoder that made more of the file than its header said is still held to the limit.
    image_header_size decoded;
    decoded.width = static_cast<std::uint32_t>(picture.GetWidth());
    decoded.height = static_cast<std::uint32_t>(picture.GetHeight());
    decoded.pixels = static_cast<std::uint64_t>(decoded.width) * decoded.height;
    if (decoded.width > limit.max_side || decoded.height > limit.max_side || decoded.pixels > limit.max_pixels)
        require_picture_size(decoded, limit, 0, failure);
    return picture;
}

} // namespace pelarn

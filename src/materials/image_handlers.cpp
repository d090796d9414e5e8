#include "materials/image_handlers.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/thread.h>

#include "materials/picture_decoder.h"
#include "materials/pnm_image_handler.h"
#include "util/error.h"
#include "util/input_file.h"
#include "util/memory_budget.h"
#include "util/picture_structure.h"
#include "util/string_functions.h"

namespace pelarn {

namespace {

// The handler wxImage::LoadFile of any type would decode the file with: the first
// registered one that says it can read it.
wxImageHandler* decoding_handler(const std::string& bytes)
{
    for (wxList::compatibility_iterator node = wxImage::GetHandlers().GetFirst(); node; node = node->GetNext()) {
        auto* handler = static_cast<wxImageHandler*>(node->GetData());
        wxMemoryInputStream stream(bytes.data(), bytes.size());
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

// What a decoder may take beyond the pixels of the picture it decodes, for its tables
// and buffers (what it holds once started is not counted).
constexpr std::uint64_t decoder_working_memory = 256ull << 20;

[[noreturn]] void refuse_picture(const std::string& failure, const std::string& fault)
{
    PELARN_THROW(std::runtime_error, failure + ": " + fault);
}

} // namespace

toolkit_complaints::toolkit_complaints()
    : main_(wxThread::IsMain()),
      previous_(main_ ? wxLog::SetActiveTarget(this) : wxLog::SetThreadActiveTarget(this))
{
}

toolkit_complaints::~toolkit_complaints()
{
    if (main_)
        wxLog::SetActiveTarget(previous_);
    else
        wxLog::SetThreadActiveTarget(previous_);
}

std::string toolkit_complaints::text() const
{
    std::string joined;
    for (const std::string& line : lines_) joined += (joined.empty() ? "" : "; ") + line;
    return joined;
}

void toolkit_complaints::DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&)
{
    // The toolkit's closing "Failed to load image from file" only repeats the name.
    if (level > wxLOG_Warning || message.StartsWith("Failed to load image from file")) return;
    const std::string line = to_std_string(message);
    if (!line.empty() && std::find(lines_.begin(), lines_.end(), line) == lines_.end()) lines_.push_back(line);
}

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

bool decode_picture_in_process(const std::string& bytes, int type, wxImage& picture, std::string& fault)
{
    ensure_image_handlers();
    // The decoder's own complaints name the fault; a PNM header's says it better.
    const toolkit_complaints complaints;
    wxImage decoded;
    bool loaded = false;
    {
        wxMemoryInputStream stream(bytes.data(), bytes.size());
        loaded = decoded.LoadFile(stream, static_cast<wxBitmapType>(type));
    }
    if (!loaded || !decoded.IsOk() || decoded.GetWidth() <= 0 || decoded.GetHeight() <= 0) {
        fault = pnm_fault_of(bytes);
        if (fault.empty()) fault = complaints.text();
        if (fault.empty()) fault = "the decoder could not read it";
        return false;
    }
    picture = decoded;
    return true;
}

wxImage read_picture_file(const std::string& path, const picture_size_limit& limit, const std::string& failure)
{
    ensure_image_handlers();
    // Nothing but a regular file is opened, not even to look at its first bytes; a
    // missing file, a dangling link or a name too long says so in the system's words.
    const std::string file_fault = regular_file_fault(path, max_image_file_size);
    if (!file_fault.empty()) refuse_picture(failure, file_fault);
    // The file is read once: what is checked here is what the decoder is given.
    std::string bytes;
    try {
        bytes = read_regular_file(path, max_image_file_size, "the picture");
    } catch (const std::runtime_error& e) {
        refuse_picture(failure, message_of_error_text(e.what()));
    }
    wxImageHandler* handler = decoding_handler(bytes);
    picture_format format = picture_format::png;
    if (!handler || !picture_format_of(handler->GetType(), format)) {
        const std::string pnm_fault = pnm_fault_of(bytes);
        refuse_picture(failure, pnm_fault.empty() ? "it is no picture of a format the program reads" : pnm_fault);
    }
    // A size the memory cannot hold is refused before any decoder allocates for it:
    // a 20000 x 20000 PNG is a few kilobytes on disk and 1.2 GB decoded. The decoders
    // of these formats hold a copy of their own while they read: the TIFF decoder
    // four bytes a pixel, the GIF decoder one byte for every frame's pixel.
    image_header_size size;
    const std::uint32_t decoder_bytes = format == picture_format::tiff ? 4 : format == picture_format::gif ? 1 : 0;
    if (read_image_header_size(bytes, format, size)) require_picture_size(size, limit, decoder_bytes, failure);
    const std::string structure_fault = picture_structure_fault(bytes, format);
    if (!structure_fault.empty()) refuse_picture(failure, structure_fault);
    wxImage picture;
    std::string fault;
    // The decoder may take what the picture's pixels need and room for its own work,
    // within the budget: a header that lies about what follows (an animated cursor
    // counting a billion steps) runs the decoder out of memory in moments rather
    // than through all the memory there is.
    const std::uint64_t needed = size.pixels * (limit.bytes_per_pixel + decoder_bytes);
    const std::uint64_t allowed = std::min(available_memory_for(needed), needed + decoder_working_memory);
    if (!decode_picture(bytes, handler->GetType(), allowed, limit, picture, fault))
        refuse_picture(failure, fault);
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

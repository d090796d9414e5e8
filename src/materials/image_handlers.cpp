#include "materials/image_handlers.h"

#include <filesystem>
#include <stdexcept>

#include <wx/log.h>
#include <wx/wfstream.h>

#include "materials/pnm_image_handler.h"
#include "util/error.h"
#include "util/input_file.h"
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
    PELARN_THROW(std::runtime_error, fault.empty() ? failure : failure + ": " + fault);
}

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
    // A missing file and a folder (an empty name made absolute) keep the plain failure.
    std::error_code no_file;
    if (!std::filesystem::exists(path, no_file) || std::filesystem::is_directory(path, no_file))
        refuse_picture(failure, std::string());
    // Nothing but a regular file is opened, not even to look at its first bytes.
    const std::string file_fault = regular_file_fault(path, max_image_file_size);
    if (!file_fault.empty()) refuse_picture(failure, file_fault);
    wxImageHandler* handler = decoding_handler(path);
    picture_format format = picture_format::png;
    if (!handler || !picture_format_of(handler->GetType(), format)) refuse_picture(failure, pnm_fault_of_file(path));
    require_decodable_image(path, format, limit, failure);
    // The decoder's own complaints would pop up dialogs in the GUI; the one error
    // below says what failed.
    const wxLogNull quiet;
    wxImage picture;
    if (!picture.LoadFile(to_wx_string(path), handler->GetType()) || !picture.IsOk() || picture.GetWidth() <= 0 ||
        picture.GetHeight() <= 0)
        refuse_picture(failure, pnm_fault_of_file(path));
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

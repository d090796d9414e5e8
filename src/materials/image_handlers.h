// wxImage reads files only through registered format handlers; headless runs
// (tests, --render) have no application start-up that registers them. Every picture
// the program reads goes through `read_picture_file`, which learns the picture's
// size from its header before any decoder allocates for it.
#pragma once
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/log.h>

#include "util/image_file_header.h"

namespace pelarn {

// Collects, while it lives, what the toolkit's image handlers log on the calling
// thread (a decoder's "IDAT: CRC error", a writer's complaint), so that a refusal says
// why rather than a dialog or a line on stderr. The toolkit hands a thread's messages
// to the target of that thread, and the main thread's to the process's active one.
class toolkit_complaints : public wxLog {
public:
    toolkit_complaints();
    ~toolkit_complaints() override;
    toolkit_complaints(const toolkit_complaints&) = delete;
    toolkit_complaints& operator=(const toolkit_complaints&) = delete;

    // The errors and warnings logged, each once, joined by "; "; empty for none.
    std::string text() const;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override;

private:
    bool main_;
    wxLog* previous_;
    std::vector<std::string> lines_;
};

// Registers every wxImage format handler once, the program's own PNM reader in place
// of the toolkit's (see pnm_image_handler); later calls do nothing.
void ensure_image_handlers();

// Reads a picture of any format the toolkit reads, decoded by the first handler that
// takes the file, as wxImage::LoadFile of any type would, in a decoder process
// (picture_decoder). The file is read once; before it is decoded it must be a
// regular file whose header, where it names a size, names one within `limit` that
// fits in memory, and a PNG's chunks must lie inside it (picture_structure_fault).
// Failures throw std::runtime_error "<failure>: <reason>".
wxImage read_picture_file(const std::string& path, const picture_size_limit& limit, const std::string& failure);

// The toolkit's decoding of a picture file's bytes as `type` (a wxBitmapType) in the
// calling process: what a decoder process does for each request. True with
// `picture` set, else false with `fault` the decoder's complaint.
bool decode_picture_in_process(const std::string& bytes, int type, wxImage& picture, std::string& fault);

} // namespace pelarn

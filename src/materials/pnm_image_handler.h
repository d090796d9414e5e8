// The program's own reader of PNM grey and pixel maps ("P2", "P3", "P5", "P6"),
// installed in place of the toolkit's, which divides by the maxval it reads (a
// maxval of 0 ends the process) and reads raw samples of two bytes (maxval above
// 255) as if they were one. Every picture decodes to 8-bit RGB, each sample scaled
// from 0..maxval to 0..255 with rounding, so a maxval of 15 or of 65535 gives the
// same picture as 255 for the same fractions of white.
//
// Saving stays the toolkit's (8-bit raw pixel maps). Bitmaps ("P1", "P4") are left
// to the toolkit as before.
#pragma once
#include <string>
#include <string_view>

#include <wx/image.h>
#include <wx/imagpnm.h>

namespace pelarn {

// Decodes a whole PNM file's bytes. std::runtime_error saying what is wrong (a
// malformed header, a sample above the maxval, pixels cut short) otherwise.
wxImage decode_pnm(std::string_view bytes);

// Why a file's bytes cannot be read as a PNM picture, as a phrase ("the picture has
// the maxval 0 (...)"); empty when they are no PNM file or read well. For the
// message of a loader whose read through the toolkit failed.
std::string pnm_fault_of(std::string_view bytes);

class pnm_image_handler : public wxPNMHandler {
public:
    bool LoadFile(wxImage* image, wxInputStream& stream, bool verbose = true, int index = -1) override;

protected:
    bool DoCanRead(wxInputStream& stream) override;
};

} // namespace pelarn

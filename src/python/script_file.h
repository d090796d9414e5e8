// Script files as the script panel opens and saves them: the bytes are read as
// UTF-8 unless a Unicode signature (BOM) at the start names UTF-16 or UTF-32, and
// written as UTF-8 without a signature, whatever the process's locale says.
//
// Rules it keeps:
// - Nothing is lost on the way: bytes that are not well-formed UTF-8 (a Latin-1
//   script, say) are read as ISO 8859-1, in which every byte is one character, and
//   saved as those characters in UTF-8. Well-formed UTF-8 without a signature is
//   written back byte for byte.
// - A file that cannot be read, or whose signature names an encoding its bytes do
//   not follow, throws; the caller keeps what it had.
// - Saving goes through the atomic writer: on failure the old file stays as it was.
#pragma once
#include <cstdint>
#include <string>

#include <wx/string.h>

namespace pelarn::py {

// Larger files are no scripts; the editor keeps the whole text in memory a few
// times over (the undo states).
constexpr std::uint64_t max_script_file_size = 64ull * 1024 * 1024;

// The text of a script file's bytes. std::runtime_error when a UTF-16 or UTF-32
// signature is followed by bytes of another encoding.
wxString script_text_from_bytes(const std::string& bytes);
// UTF-8, no signature. std::runtime_error for a text that UTF-8 cannot carry.
std::string script_text_to_bytes(const wxString& text);

// std::runtime_error "cannot read script \"<path>\": <reason>" for a path that
// names no regular file, a file over the size limit or one that cannot be read.
wxString read_script_file(const std::string& path);
// std::runtime_error when the file could not be replaced; the old one stays.
void write_script_file(const std::string& path, const wxString& text);

} // namespace pelarn::py

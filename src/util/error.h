// The one way errors are raised: a standard exception whose text is
// "<source file name>:<line>: <message>".
#pragma once
#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

namespace pelarn {

// The file-name part of a source path: the text after the last "/", or, when
// there is none, after the last "\"; the whole path when it holds neither.
std::string source_file_name(const std::string& path);

// "<source_file_name(file)>:<line>: <message>"; a message that starts with such a
// location already (an error passed on by the code that caught it) is returned as it
// is, so that every error names one place: where it was raised.
std::string error_text(const char* file, int line, const std::string& message);

// The message part of such a text, for a caller that adds it to a message of its
// own; a text of another form is returned whole.
std::string message_of_error_text(const std::string& text);

// The text of an error as the user sees it (the command line's error line, error
// boxes): every "<source file>:<line>: " the text holds is left out, since it
// says nothing the user can act on, and a failed allocation says so in words.
std::string text_for_user(const std::exception& e);
std::string text_for_user(const std::string& text);

// How a message quotes a text it did not write itself: a name, a value or a line read
// from a file, a key. The text is cut after `excerpt_characters` characters, the cut
// marked "...", so that a message stays a few lines whatever it quotes (a name of
// megabytes in a message took the window minutes to lay out). A tab is shown as "\t"
// and any other control character, and any byte that is no part of a UTF-8 character
// (or that spells U+FFFE or U+FFFF), as "\x" and two hex digits, so that the reader
// sees what the text holds and the message stays one line.
//
// What the bytes beyond ASCII show: the UTF-8 characters they spell (the program's
// names are UTF-8 where they can be), or each byte as "?" for a text whose encoding
// is not known (a line of an exchange file, which may be Shift-JIS or Latin-1).
enum class excerpt_bytes { utf8, ascii };
constexpr std::size_t excerpt_characters = 40;
std::string text_excerpt(std::string_view text, excerpt_bytes bytes = excerpt_bytes::utf8);

// A file name as a message quotes it: whole while it is no longer than the system
// lets a path be (4096 bytes on Linux), since the user needs all of it to find the
// file; a longer one, which names no file (a text of a document), as an excerpt.
constexpr std::size_t longest_path_bytes = 4096;
std::string path_excerpt(const std::string& path);

// The longest text_for_user gives, in bytes (cut at a character): the last guard of
// the error boxes and the command line against a text quoted whole by code that
// does not keep the excerpt rule (a library's message).
constexpr std::size_t longest_text_for_user = 4000;

} // namespace pelarn

#define PELARN_ERROR_TEXT(message) ::pelarn::error_text(__FILE__, __LINE__, (message))
#define PELARN_THROW(exception_class, message) throw exception_class(PELARN_ERROR_TEXT(message))

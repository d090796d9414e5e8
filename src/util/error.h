// The one way errors are raised: a standard exception whose text is
// "<source file name>:<line>: <message>".
#pragma once
#include <exception>
#include <string>

namespace pelarn {

// The file-name part of a source path: the text after the last "/", or, when
// there is none, after the last "\"; the whole path when it holds neither.
std::string source_file_name(const std::string& path);

// "<source_file_name(file)>:<line>: <message>"
std::string error_text(const char* file, int line, const std::string& message);

// The message part of such a text, for a caller that adds it to a message of its
// own; a text of another form is returned whole.
std::string message_of_error_text(const std::string& text);

// The text of an error as the user sees it (the command line's error line, error
// boxes): every "<source file>:<line>: " the text holds is left out, since it
// says nothing the user can act on, and a failed allocation says so in words.
std::string text_for_user(const std::exception& e);
std::string text_for_user(const std::string& text);

} // namespace pelarn

#define PELARN_ERROR_TEXT(message) ::pelarn::error_text(__FILE__, __LINE__, (message))
#define PELARN_THROW(exception_class, message) throw exception_class(PELARN_ERROR_TEXT(message))

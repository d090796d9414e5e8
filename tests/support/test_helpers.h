// Small helpers shared by the tests.
#pragma once
#include <string>

namespace pelarn::test {

// The message part of an error text "file:line: message".
std::string message_of(const std::exception& e);

// A fresh empty folder under the system's temporary folder, removed by the caller.
std::string make_temp_dir(const std::string& prefix);

// Reads a whole file as bytes; empty when it cannot be read.
std::string read_file(const std::string& path);

} // namespace pelarn::test

// Expects `statement` to throw `exception_type` whose message part is `message`.
#define EXPECT_THROW_MESSAGE(statement, exception_type, message)                      \
    do {                                                                              \
        try {                                                                         \
            statement;                                                                \
            ADD_FAILURE() << "expected " #exception_type " \"" << (message) << "\"";  \
        } catch (const exception_type& e_) {                                          \
            EXPECT_EQ(::pelarn::test::message_of(e_), (message));                     \
        }                                                                             \
    } while (false)

// An export that cannot even begin its file (its folder is gone, or is no folder)
// says why in the system's words after its format's message, as a native save does,
// and leaves nothing behind. A folder of a name far past what the system takes is
// named by the excerpt rule, the message kept to a line.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "io/external/exchange_test.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

struct refusal_case {
    const char* file_name;
    // The format's message for a file it cannot open, up to the path.
    const char* message;
    // What follows the path in that message.
    const char* after_path;
};

class exchange_save_refusal_test : public exchange_test, public ::testing::WithParamInterface<refusal_case> {};

TEST_P(exchange_save_refusal_test, names_the_system_reason_after_the_format_message)
{
    const refusal_case& c = GetParam();
    add_mesh("cube", unit_cube_positions(), unit_cube_faces());
    struct place {
        const char* what;
        std::string folder;
        int error;
    };
    const std::string removed = path_in_folder("removed");
    std::filesystem::create_directory(removed);
    std::filesystem::remove(removed);
    const place places[] = {
        {"a removed folder", removed, ENOENT},
        {"a file in place of the folder", write_file("plain", "not a folder\n"), ENOTDIR},
        {"a folder of a 200 kB name", path_in_folder(std::string(200000, 'f')), ENAMETOOLONG},
    };
    for (const place& p : places) {
        SCOPED_TRACE(p.what);
        const std::string path = p.folder + "/" + c.file_name;
        try {
            doc().save(path);
            ADD_FAILURE() << "the save did not fail";
        } catch (const std::runtime_error& e) {
            const std::string text = message_of(e);
            const std::string head = c.message + path_excerpt(path) + c.after_path + ": ";
            EXPECT_LT(text.size(), 1000u);
            EXPECT_EQ(text.rfind(head, 0), 0u) << text;
            const std::string reason = std::string(": ") + std::strerror(p.error);
            EXPECT_EQ(text.size() >= reason.size() ? text.substr(text.size() - reason.size()) : text, reason) << text;
        }
        std::error_code unreachable;  // the long name cannot even be looked at
        EXPECT_FALSE(std::filesystem::exists(path, unreachable));
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1)
        << "only the plain file is left in the test's folder";
}

INSTANTIATE_TEST_SUITE_P(formats, exchange_save_refusal_test,
                         ::testing::Values(refusal_case{"x.obj", "failed to open ", ""},
                                           refusal_case{"x.mqo", "cannot open mqo file + '", "'"},
                                           refusal_case{"x.dxf", "failed to save ", ""}),
                         [](const ::testing::TestParamInfo<refusal_case>& info) {
                             return std::string(info.param.file_name).substr(2);
                         });

} // namespace
} // namespace pelarn::test

// The first example of the help's scripting page, taken from the page as a user
// copies it: it must run in every shipped example document, also once the scene
// holds every kind of object a script can add (cameras and template planes among
// them, which are not models on the script side), and leave its box in the tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/document.h"
#include "python/script_test.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

namespace fs = std::filesystem;

// The text of the first <pre> after the heading with the given id.
std::string example_of(const std::string& html, const std::string& heading_id)
{
    const auto heading = html.find("id=\"" + heading_id + "\"");
    if (heading == std::string::npos) return "";
    const auto open = html.find("<pre>", heading);
    const auto close = html.find("</pre>", open);
    if (open == std::string::npos || close == std::string::npos) return "";
    return unescape_html(html.substr(open + 5, close - open - 5));
}

std::vector<fs::path> example_documents()
{
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(fs::path(PELARN_SOURCE_DIR) / "examples"))
        if (entry.path().extension() == ".pelarn") out.push_back(entry.path());
    return out;
}

// One of every object of the scene that a script can make.
const char* const add_every_kind = R"(
import pelarn
for kind in (pelarn.camera, pelarn.template_plane, pelarn.skeleton, pelarn.group_model, pelarn.point_light,
             pelarn.directional_light, pelarn.plane_light, pelarn.ambient_light, pelarn.polygon_mesh):
    kind.new()
)";

// Every run starts from a fresh namespace: expressions import what they use.
const char* const object_count = "len(__import__('pelarn').model.all)";
const char* const boxes_made = "[getattr(m, 'name', None) for m in __import__('pelarn').model.all].count('my box')";

class help_first_script_test : public script_application_test {};

TEST_F(help_first_script_test, runs_in_every_example_document_with_every_kind_of_object)
{
    const std::string example =
        example_of(read_file((fs::path(PELARN_SOURCE_DIR) / "doc" / "scripting.html").string()), "first-script");
    ASSERT_NE(example.find("import pelarn"), std::string::npos) << example;
    const std::vector<fs::path> documents = example_documents();
    ASSERT_FALSE(documents.empty());
    for (const fs::path& path : documents) {
        for (const bool every_kind : {false, true}) {
            SCOPED_TRACE(path.filename().string() + (every_kind ? " with every kind of object" : ""));
            document::instance().init();
            document::instance().load(path.string());
            if (every_kind) {
                const script_result added = run(add_every_kind);
                ASSERT_FALSE(added.raised) << added.err;
            }
            const int objects_before = std::stoi(repr(object_count));
            ASSERT_GT(objects_before, 1);  // the document's models, not an empty scene
            const script_result result = run(example);
            EXPECT_FALSE(result.raised) << result.err;
            EXPECT_EQ(result.err, "");
            // The box joined the tree, and the example printed a line for every object.
            EXPECT_EQ(repr(object_count), std::to_string(objects_before + 1));
            EXPECT_EQ(repr(boxes_made), "1");
            EXPECT_NE(result.out.find("my box"), std::string::npos) << result.out;
            EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), objects_before + 1)
                << result.out;
        }
    }
    document::instance().init();
}

} // namespace
} // namespace pelarn::test

// The shipped example documents and the generator that makes them. Setting
// PELARN_WRITE_EXAMPLES to a folder makes the generator test write the documents
// there (examples/ of the source tree to renew the shipped ones).
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/example_scenes.h"
#include "core/document.h"
#include "materials/material_lists.h"
#include "models/model.h"
#include "models/root_model.h"
#include "rendering/pelarn_renderer.h"
#include "support/test_helpers.h"

namespace pelarn {
namespace {

namespace fs = std::filesystem;

void expect_example_opens(const std::string& path, rendering_gi_algorithm algorithm)
{
    SCOPED_TRACE(path);
    document::instance().init();
    document::instance().load(path);
    const pelarn_renderer* renderer = find_renderer();
    EXPECT_TRUE(renderer->use_gi());
    EXPECT_EQ(renderer->gi_algorithm(), algorithm);
    EXPECT_EQ(renderer->image_width(), test::example_image_width);
    EXPECT_EQ(renderer->image_height(), test::example_image_height);
    EXPECT_EQ(model::root()->child_count(), test::example_model_count);
    EXPECT_EQ(find_material_list()->size(), 5);
}

TEST(example_documents_test, the_generator_writes_documents_that_reopen_as_built)
{
    const char* target = std::getenv("PELARN_WRITE_EXAMPLES");
    const std::string folder = target && *target ? std::string(target) : test::make_temp_dir("pelarn-examples");
    for (const test::example_document& e : test::example_documents()) {
        const std::string path = test::write_example(e, folder);
        EXPECT_TRUE(fs::exists(path + ".exr"));
        expect_example_opens(path, e.algorithm);
    }
    document::instance().init();
    if (!(target && *target)) fs::remove_all(folder);
}

TEST(example_documents_test, the_shipped_examples_open_with_their_algorithm)
{
    for (const test::example_document& e : test::example_documents())
        expect_example_opens((fs::path(PELARN_SOURCE_DIR) / "examples" / e.file_name).string(), e.algorithm);
    document::instance().init();
}

} // namespace
} // namespace pelarn

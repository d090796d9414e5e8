// Skeletons, skinned meshes and template planes in the native document file: save
// and open round trips, and files whose joints or skin tables cannot be used.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include <wx/image.h>

#include "io/pelarn_file_handler.h"
#include "materials/image_handlers.h"
#include "models/skeleton/skeleton_elements.h"
#include "models/skeleton/skeleton_test_fixture.h"
#include "models/skin/rigid_skin_binder.h"
#include "models/skin/smooth_skin_binder.h"
#include "models/template_plane.h"
#include "support/test_helpers.h"
#include "util/error.h"

namespace pelarn::test {
namespace {

// Saves documents to a temporary folder, loads them again and compares what comes back with values
// taken before. Since loading brings in new objects, the tests copy weights, positions and dumps
// first and then look the objects up again by type and name. Damaged input is made from a good
// file: a scene is saved, one piece of its text is replaced, and the load must fail without
// touching the open document. The deep chain test also counts transform compositions, which keeps
// binding and reading linear in the number of joints.
template <class T>
T* find_named(const std::string& name)
{
    for (document_data* d : document::instance().data_list()) {
        if (auto* t = dynamic_cast<T*>(d); t && d->name() == name) return t;
    }
    // Null tells the caller that nothing matched both type and name, so the result needs a check
    // before use.
    return nullptr;
}

void write_image(const std::string& path, int width, int height)
{
    // The image handlers must be registered first, since wxImage can only save a PNG when the
    // handler for that format is present.
    ensure_image_handlers();
    wxImage image(width, height);
    for (int y = 0; y < height; ++y) {
        // The remainder keeps each channel within a byte: at x = 7, 280 would become 24. The 6 by
        // 3 image used here stays below that, with at most 200 and 60.
        for (int x = 0; x < width; ++x) image.SetRGB(x, y, 40 * x % 256, 30 * y % 256, 128);
    }
    ASSERT_TRUE(image.SaveFile(wxString::FromUTF8(path.c_str()), wxBITMAP_TYPE_PNG));
}

class skeleton_file_test : public skeleton_test {
protected:
    void SetUp() override
    {
        skeleton_test::SetUp();
        // The handler is added only if the document has none for this format yet, so running
        // several tests does not register it again.
        if (!doc().find_file_handler("pelarn", true, true)) doc().add_file_handler(new pelarn_file_handler);
        dir_ = make_temp_dir("pelarn_skeleton_");
    }
    void TearDown() override
    {
        // The base fixture is torn down first, while the folder named by the scene's objects still
        // exists.
        skeleton_test::TearDown();
        std::filesystem::remove_all(dir_);
    }

    // A posed arm with a renamed joint, a smooth-bound grid and a template plane
    // whose image lies beside the document.
    void build_scene()
    {
        skeleton* arm = add_skeleton("arm");
        add_chain(*arm, {{1, 0, 0}, {1.5f, 2, 0}, {2, 4, 0.5f}});
        arm->set_draw_joint_size(12.5f);
        arm->set_fix_bone_length(true);
        polygon_mesh* mesh = add_grid_mesh(3);
        mesh->set_bound_skeleton(arm);
        smooth_skin_binder binder;
        mesh->bind_skeleton(binder);
        {
            // The elbow is bent after the mesh was bound. The joint's current transform therefore
            // differs from the initial one in the skin table, and the file has to carry both.
            skeleton_elements edit(*arm);
            joint* elbow = edit.find_joint(1);
            elbow->set_name("elbow");
            elbow->set_flexibility(0.5f);
            // This is a copy, so the change takes effect only through set_transform below. The new
            // rotation has unit length, as 0.36 + 0.64 = 1.
            trs_transform t = elbow->transform();
            // Numbers that six digits keep exactly.
            t.rotation = quaternion(0.6f, 0.0f, 0.0f, 0.8f);
            elbow->set_transform(t);
        }
        // The image is written before the plane is built from its path.
        write_image(dir_ + "/reference.png", 6, 3);
        auto* plane = new template_plane(dir_ + "/reference.png");
        plane->set_name("plane");
        plane->set_alpha(0.5f);
        // The plane goes into the document's data list, which find_named searches, and also into
        // the scene tree under the root.
        doc().add_data(plane);
        root()->add_child(plane);
    }

    std::string save(const std::string& name)
    {
        const std::string path = dir_ + "/" + name;
        doc().save(path);
        return path;
    }

    // Replaces the first occurrence of `from` in the file; fails when there is none.
    void edit_file(const std::string& path, const std::string& from, const std::string& to)
    {
        std::string text = read_file(path);
        const std::size_t at = text.find(from);
        // A fatal assertion in a helper leaves only the helper. The test goes on with the unedited
        // file, but is already marked as failed.
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        // Binary mode keeps the line ends as they were read. The temporary stream closes at the
        // end of the statement, so the whole text is on disk before the file is loaded.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }

    // Opening the file fails with a message that holds `message`, and leaves the
    // open document as it was.
    void expect_refused(const std::string& path, const std::string& message)
    {
        // This marker is added after the file was saved, so the file does not contain it. Finding
        // it after the failed load shows that the open document was not replaced.
        auto* kept = new skeleton();
        kept->set_name("kept");
        doc().add_data(kept);
        try {
            doc().load(path);
            ADD_FAILURE() << "the file was accepted";
        } catch (const std::runtime_error& e) {
            // The message is searched for as a part, because the exception text may hold more than
            // the reason.
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
        EXPECT_NE(find_named<skeleton>("kept"), nullptr);
    }

    std::string dir_;
};

TEST_F(skeleton_file_test, skeletons_skinned_meshes_and_template_planes_save_and_open_unchanged)
{
    build_scene();
    const std::string first = save("scene.pelarn");
    const skeleton* arm = find_named<skeleton>("arm");
    const std::string joints = joints_dump(*arm);
    // The table is copied, not referenced, since it has to be compared after the load.
    const skin_table weights = find_named<polygon_mesh>("grid")->skin_table();
    std::vector<vector> positions;
    for (const vertex& v : find_named<polygon_mesh>("grid")->vertices()) positions.push_back(v.pos);

    doc().load(first);
    skeleton* loaded = find_named<skeleton>("arm");
    polygon_mesh* mesh = find_named<polygon_mesh>("grid");
    template_plane* plane = find_named<template_plane>("plane");
    ASSERT_TRUE(loaded && mesh && plane);
    EXPECT_EQ(loaded->joints().size(), 3u);
    EXPECT_EQ(loaded->find_joint(1)->name(), "elbow");
    EXPECT_EQ(loaded->find_joint(2)->parent(), loaded->find_joint(1));
    EXPECT_EQ(loaded->draw_joint_size(), 12.5f);
    EXPECT_TRUE(loaded->fix_bone_length());
    EXPECT_EQ(mesh->bound_skeleton(), loaded);
    // The link is checked from both ends: the mesh names its skeleton, and the skeleton lists the
    // mesh as its only skin.
    EXPECT_EQ(loaded->bound_skins(), (std::vector<skin_model*>{mesh}));
    EXPECT_EQ(mesh->skin_table().joint_weights(), weights.joint_weights());
    EXPECT_EQ(mesh->skin_table().initial_transforms(), weights.initial_transforms());
    // The full path comes back although the file stores just the bare name, so loading joins that
    // name to the document's folder.
    EXPECT_EQ(plane->filename(), dir_ + "/reference.png");
    EXPECT_TRUE(plane->ok());
    EXPECT_EQ(plane->alpha(), 0.5f);

    const std::string written = read_file(first);
    EXPECT_NE(written.find(">reference.png<"), std::string::npos) << "stored beside the document by its bare name";
    EXPECT_EQ(joints_dump(*loaded), joints) << "the transforms of this pose are exact in six digits";
    // Written again, the document is the same file but for the objects' new ids.
    const std::string second = save("again.pelarn");
    // The word boundary limits this to free-standing ids: "id12" becomes "id", while
    // "skin_weights_id1" stays whole because the underscore before "id" counts as a word
    // character. Joint ids in such names are thus still compared.
    const std::regex object_id("\\bid[0-9]+");
    EXPECT_EQ(std::regex_replace(read_file(second), object_id, "id"), std::regex_replace(written, object_id, "id"));

    // The loaded mesh follows its skeleton from where it stands.
    loaded->deform_skins();
    // Deforming with the loaded pose, weights and initial transforms must give back the saved
    // positions. An error in one of them would show as a shifted vertex.
    for (int i = 0; i < mesh->vertex_count(); ++i)
        EXPECT_NEAR((mesh->vertices()[i].pos - positions[i]).length(), 0.0f, 1e-4f) << i;
}

TEST_F(skeleton_file_test, a_skin_on_a_deep_chain_is_bound_and_read_at_a_few_compositions_a_joint)
{
    // Asking each joint for its total transform walks up to the root: over a chain that
    // is the square of its depth.
    constexpr int depth = 1000;
    skeleton* chain = add_skeleton("chain");
    std::vector<vector> points;
    for (int i = 0; i < depth; ++i) points.emplace_back(0.0f, 0.5f * static_cast<float>(i), 0.0f);
    add_chain(*chain, points);
    polygon_mesh* mesh = add_grid_mesh(1);

    // The counter runs on for the whole program, so only the difference between two readings is
    // meaningful. Walking up from every joint would cost about 1 + 2 + ... + 1000 = 500500
    // compositions, against the 6000 allowed here.
    const std::uint64_t before_binding = trs_transform::compositions();
    mesh->set_bound_skeleton(chain);
    rigid_skin_binder binder;
    mesh->bind_skeleton(binder);
    EXPECT_LE(trs_transform::compositions() - before_binding, static_cast<std::uint64_t>(6 * depth));
    // The corner farthest from the chain went to the joint whose bones lie nearest.
    const vector corner = mesh->vertices()[3].orgpos;
    const std::vector<joint*> bound = chain->joints();
    std::size_t nearest = 0;
    // The expected joint is found by a plain search over all joints. The strict comparison keeps
    // the earlier joint when two are equally far.
    for (std::size_t i = 1; i < bound.size(); ++i)
        if (bound[i]->distance_from(corner) < bound[nearest]->distance_from(corner)) nearest = i;
    // Rigid binding gives a vertex wholly to one joint, so the weight is exactly 1.
    EXPECT_EQ(mesh->skin_table().weight(3, bound[nearest]->id()), 1.0f);

    const std::string path = save("chain.pelarn");
    const std::uint64_t before_reading = trs_transform::compositions();
    doc().load(path);
    // Reading may take at most 8000 compositions for the 1000 joints, still far from the cost of
    // one walk to the root per joint.
    EXPECT_LE(trs_transform::compositions() - before_reading, static_cast<std::uint64_t>(8 * depth));

    skeleton* loaded = find_named<skeleton>("chain");
    ASSERT_NE(loaded, nullptr);
    const polygon_mesh* loaded_mesh = dynamic_cast<const polygon_mesh*>(loaded->bound_skins().at(0));
    ASSERT_NE(loaded_mesh, nullptr);
    // Read back, every bind transform is the joint's total transform to the bit.
    const std::vector<joint*> joints = loaded->joints();
    // The size is asserted first because the loop indexes up to depth - 1. It samples the root,
    // its child, the middle and the end, where rounding differences would have built up the most.
    ASSERT_EQ(joints.size(), static_cast<std::size_t>(depth));
    for (const int i : {0, 1, depth / 2, depth - 1})
        EXPECT_EQ(loaded_mesh->skin_table().bind_transform(joints[i]->id()), joints[i]->total_transform()) << i;
}

TEST_F(skeleton_file_test, a_template_image_is_found_beside_the_document_in_another_folder)
{
    build_scene();
    const std::string path = save("scene.pelarn");
    const std::string other = dir_ + "/moved";
    std::filesystem::create_directory(other);
    std::filesystem::copy_file(path, other + "/scene.pelarn");
    // The first folder keeps its own copy of the image, so the path checked below shows that the
    // one beside the opened document wins.
    std::filesystem::copy_file(dir_ + "/reference.png", other + "/reference.png");
    doc().load(other + "/scene.pelarn");
    template_plane* plane = find_named<template_plane>("plane");
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->filename(), other + "/reference.png");
    // The width of 6 shows that the image itself was read, not only its path set.
    EXPECT_EQ(plane->image_width(), 6);
}

TEST_F(skeleton_file_test, a_missing_template_image_still_opens_the_document_and_keeps_the_path)
{
    build_scene();
    const std::string path = save("scene.pelarn");
    // The image is removed after saving, so the document file is intact and only its reference
    // leads nowhere.
    std::filesystem::remove(dir_ + "/reference.png");
    doc().load(path);
    template_plane* plane = find_named<template_plane>("plane");
    ASSERT_NE(plane, nullptr);
    EXPECT_NE(find_named<skeleton>("arm"), nullptr);
    EXPECT_FALSE(plane->ok());
    EXPECT_EQ(plane->filename(), dir_ + "/reference.png");
    EXPECT_NE(plane->load_error().find("failed to open the template image '" + dir_ + "/reference.png'"),
              std::string::npos);
    // Saving again without the image must still write the bare name, or the link would be lost for
    // good.
    const std::string again = save("again.pelarn");
    EXPECT_NE(read_file(again).find(">reference.png<"), std::string::npos);
}

TEST_F(skeleton_file_test, reading_keeps_the_id_counter_above_every_id_read)
{
    skeleton* s = add_skeleton("ids");
    add_chain(*s, {{0, 0, 0}, {0, 1, 0}});
    const std::string path = save("ids.pelarn");
    // The edits turn ids 0 and 1 into 5 and 9 and point the child at 5. Searching for the full
    // name "id" in quotes does not match "parent_id", so each edit hits the property it means.
    edit_file(path, "<property name=\"id\">1</property>", "<property name=\"id\">9</property>");
    edit_file(path, "<property name=\"parent_id\">0</property>", "<property name=\"parent_id\">5</property>");
    edit_file(path, "<property name=\"id\">0</property>", "<property name=\"id\">5</property>");
    doc().load(path);
    skeleton* loaded = find_named<skeleton>("ids");
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->find_joint(9), nullptr);
    EXPECT_EQ(loaded->find_joint(9)->parent(), loaded->find_joint(5));
    // The counter is the highest id read plus one, 9 + 1 = 10. Counting the two joints would give
    // 2, and later joints could then run into ids in use.
    EXPECT_EQ(loaded->next_joint_id(), 10);
}

// One damaged file: the first occurrence of `from` in the saved text is replaced by `to`, and
// `message` must appear in the resulting error.
struct broken_file {
    const char* what;
    const char* from;
    const char* to;
    const char* message;
    // The object the message names, so the user knows what to mend.
    const char* concerns;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const broken_file& b, std::ostream* os)
{
    *os << b.what;
}

// Joins the file fixture with the parameter interface, so that the test can use save and edit_file
// as well as GetParam.
class skeleton_broken_file_test : public skeleton_file_test, public ::testing::WithParamInterface<broken_file> {};

TEST_P(skeleton_broken_file_test, is_refused_and_the_open_document_stays)
{
    const broken_file& b = GetParam();
    skeleton* s = add_skeleton("bones");
    // The cases below rely on this chain: ids 0, 1 and 2, with parents -1, 0 and 1.
    add_chain(*s, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    polygon_mesh* mesh = add_grid_mesh(1);
    mesh->set_bound_skeleton(s);
    mesh->set_name("skin");
    const std::string path = save("broken.pelarn");
    edit_file(path, b.from, b.to);
    // This call already fails the test if the load succeeds. The second load below only serves to
    // inspect the text shown to the user.
    expect_refused(path, b.message);
    // The reason first, then the object and the file it concerns, without the
    // program's own source locations.
    try {
        doc().load(path);
    } catch (const std::exception& e) {
        const std::string text = text_for_user(e);
        EXPECT_NE(text.find(b.message), std::string::npos) << text;
        EXPECT_NE(text.find(b.concerns), std::string::npos) << text;
        EXPECT_NE(text.find("\"" + path + "\""), std::string::npos) << text;
        EXPECT_EQ(text.find(".cpp:"), std::string::npos) << text;
    }
}

// Each `from` text must occur in the file saved by the test. With parents -1, 0 and 1, changing
// the first parent 1 to 2 makes joint 2 its own parent, while changing -1 to 2 closes the ring 0,
// 2, 1, 0. The transform case matches joint 1, which lies at (0, 1, 0) from its parent. The weight
// cases put an extra item in front of a list, which either makes it longer than the mesh has
// vertices or is itself unusable.
INSTANTIATE_TEST_SUITE_P(
    cases, skeleton_broken_file_test,
    ::testing::Values(
        broken_file{"two joints with one id", "<property name=\"id\">1</property>", "<property name=\"id\">0</property>",
                    "duplicate joint id 0",
                    "skeleton \"bones\""},
        broken_file{"a negative joint id", "<property name=\"id\">2</property>", "<property name=\"id\">-4</property>",
                    "invalid joint id -4",
                    "skeleton \"bones\""},
        broken_file{"a joint its own parent", "<property name=\"parent_id\">1</property>",
                    "<property name=\"parent_id\">2</property>", "same joint",
                    "skeleton \"bones\""},
        broken_file{"a chain closed into a ring", "<property name=\"parent_id\">-1</property>",
                    "<property name=\"parent_id\">2</property>", "this joint is a descendant of the given one",
                    "skeleton \"bones\""},
        broken_file{"a joint transform that is not a number", "<property name=\"transform\">0 1 0",
                    "<property name=\"transform\">nan 1 0", "property \"transform\" is not a finite number",
                    "skeleton \"bones\""},
        broken_file{"more weights than vertices", "<list name=\"skin_weights_id1\">",
                    "<list name=\"skin_weights_id1\"><item>0</item>",
                    "more skin_weights_id1 than vertices",
                    "polygon_mesh \"skin\""},
        broken_file{"a weight that is not a number", "<list name=\"skin_weights_id0\">",
                    "<list name=\"skin_weights_id0\"><item>inf</item>", "invalid skin weight 'inf'",
                    "polygon_mesh \"skin\""},
        broken_file{"an initial transform that is not a number", "<property name=\"joint_initial_transform_id2\">",
                    "<property name=\"joint_initial_transform_id2\">nan ",
                    "property \"joint_initial_transform_id2\" is not a finite number",
                    "polygon_mesh \"skin\""}));

} // namespace
} // namespace pelarn::test

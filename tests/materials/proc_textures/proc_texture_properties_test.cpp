// Every property of the procedural textures undoes, and survives a save and an open
// of the native document file.
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/memento.h"
#include "io/document_serializer.h"
#include "io/pelarn_file_handler.h"
#include "materials/proc_textures/proc_texture_test_support.h"
#include "support/test_helpers.h"
#include "util/xml_document.h"

namespace pelarn::test {
namespace {

using project = proc_texture_project_type;

// Text is the common form in which values of different types are compared. A plain float prints
// with six significant digits, so a case's change must be larger than that to be seen.
template <class T>
std::string text_of_value(const T& v)
{
    std::ostringstream os;
    os << v;
    return os.str();
}

// Hides the property's type behind functions and text, so one suite can run over floats, vectors,
// colours and the projection.
struct property_case {
    std::string name;  // the property and event name
    std::function<proc_texture*()> make;
    std::function<void(proc_texture&)> change;
    std::function<std::string(const proc_texture&)> read;
};

void PrintTo(const property_case& c, std::ostream* os)
{
    *os << c.name;
}

// A case for a property declared by class T, on a new Made, changed by `set` to `value`.
template <class Made, class T, class V>
property_case make_case(const std::string& name, V (T::*get)() const, void (T::*set)(const V&), V value)
{
    // The getter and setter belong to T while the case passes a proc_texture, hence the downcasts.
    // They hold because make creates a Made, which must be T or derive from it. The lambdas copy
    // the member pointers and the value, as they outlive this call.
    return {name, [] { return new Made; }, [set, value](proc_texture& t) { (static_cast<T&>(t).*set)(value); },
            [get](const proc_texture& t) { return text_of_value((static_cast<const T&>(t).*get)()); }};
}

// For a property that the created class declares itself, so T is both the made and the declaring
// class.
template <class T, class V>
property_case own(const std::string& name, V (T::*get)() const, void (T::*set)(const V&), V value)
{
    return make_case<T, T, V>(name, get, set, value);
}

// The base's properties are exercised on a check texture.
template <class V>
property_case base(const std::string& name, V (proc_texture::*get)() const, void (proc_texture::*set)(const V&),
                   V value)
{
    // The member pointers belong to proc_texture, so the object made may be of any concrete
    // texture class.
    return make_case<check_texture, proc_texture, V>(name, get, set, value);
}

// Gives the number behind the enumerator, which is also what the document file holds: zx is 2.
std::string project_text(project p)
{
    return std::to_string(static_cast<int>(p));
}

// Each value must differ from the property's default, or the undo test stops at its check that the
// text changed. project_type is spelled out by hand because it is read through project_text. A new
// property needs an entry here to be covered.
std::vector<property_case> all_properties()
{
    return {
        base<vector>("center", &proc_texture::center, &proc_texture::set_center, vector(5, 6, 7)),
        base<vector>("size", &proc_texture::size, &proc_texture::set_size, vector(20, 30, 40)),
        base<color_t<float>>("color1", &proc_texture::color1, &proc_texture::set_color1,
                                          color_t<float>(0.5f, 0.25f, 0.75f)),
        base<color_t<float>>("color2", &proc_texture::color2, &proc_texture::set_color2,
                                          color_t<float>(0.2f, 0.9f, 0.1f)),
        {"project_type", [] { return new check_texture; },
         [](proc_texture& t) { t.set_project_type(project::yz); },
         [](const proc_texture& t) { return project_text(t.project_type()); }},
        own<dot_texture, float>("shift", &dot_texture::shift, &dot_texture::set_shift, 0.6f),
        own<dot_texture, float>("radius", &dot_texture::radius, &dot_texture::set_radius, 0.2f),
        own<lattice_texture, float>("lattice_width", &lattice_texture::lattice_width,
                                    &lattice_texture::set_lattice_width, 0.25f),
        own<marble_texture, float>("roughness", &marble_texture::roughness, &marble_texture::set_roughness, 0.8f),
        own<marble_texture, float>("variation", &marble_texture::variation, &marble_texture::set_variation, 0.3f),
        own<windy_texture, float>("roughness", &windy_texture::roughness, &windy_texture::set_roughness, 0.7f),
        own<wrinkled_texture, float>("roughness", &wrinkled_texture::roughness, &wrinkled_texture::set_roughness,
                                     0.9f),
    };
}

// The sizes are compared first so that memcmp never reads past the smaller buffer. Three bytes per
// pixel are compared; an alpha channel would not be.
bool same_pixels(const wxImage& a, const wxImage& b)
{
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
           std::memcmp(a.GetData(), b.GetData(), a.GetWidth() * a.GetHeight() * 3) == 0;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// beside the one from proc_texture_test.
class proc_texture_undo_test : public proc_texture_test, public ::testing::WithParamInterface<property_case> {};

TEST_P(proc_texture_undo_test, change_in_the_document_is_one_record_that_undoes_and_redoes)
{
    const property_case& c = GetParam();
    proc_texture* t = c.make();
    doc().add_data(t);
    // Counted after add_data, so a record made by adding the texture is not mistaken for one made
    // by the change.
    const int records = hist().count();
    const std::string before = c.read(*t);
    // Kept to show that undo also brings back the rendered picture, not just the stored value.
    const wxImage thumbnail_before = t->large_thumbnail();

    c.change(*t);
    const std::string after = c.read(*t);
    ASSERT_NE(after, before);
    // Fatal on failure, because the next line fetches the new record, whose zero-based index is
    // the old count.
    ASSERT_EQ(hist().count(), records + 1);
    const std::string description = hist().memento_at(records)->description();
    // rfind with position 0 finds a match only at the start, so this is a test for a prefix.
    EXPECT_EQ(description.rfind("Change property ", 0), 0u) << description;
    // The end must be two colons and the property name, for size the last 4 + 2 = 6 characters.
    // What stands between prefix and end is left open.
    EXPECT_EQ(description.substr(description.size() - c.name.size() - 2), "::" + c.name) << description;

    ASSERT_TRUE(hist().undo());
    EXPECT_EQ(c.read(*t), before);
    EXPECT_TRUE(same_pixels(t->large_thumbnail(), thumbnail_before));
    ASSERT_TRUE(hist().redo());
    EXPECT_EQ(c.read(*t), after);
}

// A texture that was not added to a document must still take the new value, but has no history to
// write to. The test owns it for the same reason.
TEST_P(proc_texture_undo_test, change_outside_the_document_records_nothing)
{
    const property_case& c = GetParam();
    const std::unique_ptr<proc_texture> t(c.make());
    const std::string before = c.read(*t);
    c.change(*t);
    EXPECT_NE(c.read(*t), before);
    EXPECT_EQ(hist().count(), 0);
}

TEST_P(proc_texture_undo_test, setting_the_same_value_records_nothing)
{
    const property_case& c = GetParam();
    proc_texture* t = c.make();
    doc().add_data(t);
    c.change(*t);
    // The first change is a real one and may record; only the second, with an equal value, must
    // leave the count alone.
    const int records = hist().count();
    c.change(*t);
    EXPECT_EQ(hist().count(), records);
}

// Three classes have a property named roughness, and GoogleTest demands unique test names, so the
// index goes in front.
std::string case_name(const ::testing::TestParamInfo<property_case>& info)
{
    return std::to_string(info.index) + "_" + info.param.name;
}

INSTANTIATE_TEST_SUITE_P(properties, proc_texture_undo_test, ::testing::ValuesIn(all_properties()), case_name);

// Non-default values that the file's text forms keep exactly.
void set_every_base_property(proc_texture& t, const std::string& name)
{
    // Each fraction set here is a sum of powers of two, so its decimal form is short and reads
    // back to the same float.
    t.set_name(name);
    t.set_select(true);
    t.set_center(vector(1.5f, -2.25f, 3));
    t.set_size(vector(40, 50, 60));
    t.set_color1(color_t<float>(0.25f, 0.5f, 0.75f));
    t.set_color2(color_t<float>(0.125f, 0.375f, 0.625f));
    // The default is xyz, so a projection lost in the file would show.
    t.set_project_type(project::zx);
}

// Classes that match no branch are left as they are. A new texture class with properties of its
// own needs a branch here and a line in all_values, or the round trip passes without looking at
// them.
void set_every_own_property(proc_texture& t)
{
    if (auto* d = dynamic_cast<dot_texture*>(&t)) {
        d->set_shift(0.3f);
        // Needs nine significant digits to come back as the same float, so a file form that writes
        // fewer fails the test.
        d->set_radius(0.123456791f);
    } else if (auto* l = dynamic_cast<lattice_texture*>(&t)) {
        l->set_lattice_width(0.3f);
    } else if (auto* m = dynamic_cast<marble_texture*>(&t)) {
        m->set_roughness(0.3f);
        m->set_variation(0.7f);
    } else if (auto* w = dynamic_cast<windy_texture*>(&t)) {
        w->set_roughness(0.3f);
    } else if (auto* r = dynamic_cast<wrinkled_texture*>(&t)) {
        r->set_roughness(0.3f);
    }
}

// Every property of a texture, as text.
std::string all_values(const proc_texture& t)
{
    std::ostringstream os;
    // Nine digits tell any two floats apart. At the stream's default of six this radius would
    // print as 0.123457 and hide a loss.
    os.precision(9);
    os << t.name() << "|" << t.select() << "|" << t.center() << "|" << t.size() << "|" << t.color1() << "|"
       << t.color2() << "|" << static_cast<int>(t.project_type());
    // Follows the branches of set_every_own_property, so whatever is set there is also compared.
    if (auto* d = dynamic_cast<const dot_texture*>(&t)) os << "|" << d->shift() << "|" << d->radius();
    if (auto* l = dynamic_cast<const lattice_texture*>(&t)) os << "|" << l->lattice_width();
    if (auto* m = dynamic_cast<const marble_texture*>(&t)) os << "|" << m->roughness() << "|" << m->variation();
    if (auto* w = dynamic_cast<const windy_texture*>(&t)) os << "|" << w->roughness();
    if (auto* r = dynamic_cast<const wrinkled_texture*>(&t)) os << "|" << r->roughness();
    return os.str();
}

// Gives each test its own temporary folder on top of the document set up by the base fixture.
class proc_texture_file_test : public proc_texture_test, public ::testing::WithParamInterface<proc_texture_kind> {
protected:
    void SetUp() override
    {
        // The base must be set up first and torn down last, so TearDown undoes the steps in
        // reverse order.
        proc_texture_test::SetUp();
        folder_ = make_temp_dir("proc_texture_file_");
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder_);
        proc_texture_test::TearDown();
    }

    std::string folder_;
};

TEST_P(proc_texture_file_test, save_and_open_keep_every_property)
{
    // Kept out of the document, so that after loading the document holds only the texture read
    // from the file.
    const std::unique_ptr<proc_texture> original(GetParam().create());
    set_every_base_property(*original, "texture " + GetParam().name);
    set_every_own_property(*original);
    const std::string path = folder_ + "/textures.pelarn";

    pelarn_file_handler handler;
    handler.save_objects(path, {original.get()}, {});
    handler.load(path, true);

    // Fatal on failure, since front() on an empty list is undefined.
    ASSERT_EQ(doc().data_list().size(), 1u);
    auto* loaded = dynamic_cast<proc_texture*>(doc().data_list().front());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->type(), original->type());
    // Loading makes a new object with its own id; the stored one must not be taken over.
    EXPECT_NE(loaded->id(), original->id());
    EXPECT_EQ(all_values(*loaded), all_values(*original));
    // Reading ends with the "all" event, which renders the loaded values.
    EXPECT_TRUE(same_pixels(loaded->thumbnail(), original->thumbnail()));
    EXPECT_TRUE(same_pixels(loaded->large_thumbnail(), original->large_thumbnail()));
}

INSTANTIATE_TEST_SUITE_P(kinds, proc_texture_file_test, ::testing::ValuesIn(all_proc_texture_kinds()),
                         name_of_case());

// The names of the property elements, in file order.
std::vector<std::string> property_names(const xercesc::DOMElement& element)
{
    std::vector<std::string> names;
    for (xercesc::DOMElement* e : child_elements(element)) {
        // A non-fatal check is required here: the ASSERT macros return without a value and do not
        // compile in a function that returns one.
        EXPECT_EQ(local_name_of(*e), "property");
        names.push_back(attribute_of(*e, "name"));
    }
    return names;
}

TEST(proc_texture_file_form_test, own_properties_first_then_the_base_then_name_and_selection)
{
    xml_document file(pelarn_file_handler::namespace_uri, "object");
    dot_texture t;
    t.set_project_type(project::zx);
    // The last argument chooses the direction: true writes the properties, false reads them, and
    // serialize serves both.
    document_serializer writer(&file.root(), nullptr, true);
    t.serialize(writer);
    // The comparison includes the order, so moving a property within serialize fails here even
    // though reading goes by name.
    EXPECT_EQ(property_names(file.root()),
              (std::vector<std::string>{"shift", "radius", "center", "size", "color1", "color2", "project_type",
                                        "name", "select"}));
    document_serializer reader(&file.root(), nullptr, false);
    // -1 is no projection, so a property that cannot be found would show up as a wrong number. zx
    // is stored as 2.
    EXPECT_EQ(reader.read_property<int>("project_type", -1), 2);
    // A vector is stored as its three numbers separated by spaces, whole numbers without a decimal
    // point.
    EXPECT_EQ(reader.read_property<std::string>("size", ""), "100 100 100");
}

TEST(proc_texture_file_form_test, classes_without_own_properties_write_only_the_base)
{
    xml_document file(pelarn_file_handler::namespace_uri, "object");
    // Has only the base's properties, so the list must begin directly with center.
    noise_texture t;
    document_serializer writer(&file.root(), nullptr, true);
    t.serialize(writer);
    EXPECT_EQ(property_names(file.root()), (std::vector<std::string>{"center", "size", "color1", "color2",
                                                                    "project_type", "name", "select"}));
}

// An element holding only the given properties.
xml_document object_with(const std::vector<std::pair<std::string, std::string>>& properties)
{
    // Builds the properties by hand instead of through a writer, so a test can leave some out or
    // store values that a texture would not normally have.
    xml_document file(pelarn_file_handler::namespace_uri, "object");
    for (const auto& [name, text] : properties) {
        xercesc::DOMElement& e = append_element(file.root(), "property");
        set_attribute(e, "name", name);
        set_text(e, text);
    }
    return file;
}

TEST(proc_texture_file_form_test, absent_properties_keep_the_current_values)
{
    const xml_document file = object_with({{"radius", "0.25"}, {"center", "1 2 3"}});
    dot_texture t;
    // Shift and color1 get values other than their defaults first; otherwise keeping the current
    // value could not be told from resetting to the default.
    t.set_shift(0.7f);
    t.set_color1(color_t<float>(0.5f, 0.5f, 0.5f));
    document_serializer reader(&file.root(), nullptr, false);
    t.serialize(reader);
    // The two properties in the file are taken over. Those below are absent from it and must stay
    // as set above or, for size and projection, at the constructor's values.
    EXPECT_EQ(t.radius(), 0.25f);
    EXPECT_EQ(t.center(), vector(1, 2, 3));
    EXPECT_EQ(t.shift(), 0.7f);
    EXPECT_EQ(t.color1(), color_t<float>(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(t.size(), vector(100, 100, 100));
    EXPECT_EQ(t.project_type(), project::xyz);
}

TEST(proc_texture_file_form_test, marble_with_a_stored_projection_out_of_range_loads_and_fails_lookups)
{
    const xml_document file = object_with({{"project_type", "7"}});
    marble_texture t;
    document_serializer reader(&file.root(), nullptr, false);
    t.serialize(reader);  // renders its thumbnails under xy without failing
    // The odd number is kept as read, neither clamped nor replaced, so the failure appears only
    // when a colour is looked up.
    EXPECT_EQ(static_cast<int>(t.project_type()), 7);
    EXPECT_TRUE(t.thumbnail().IsOk());
    EXPECT_THROW(t.color_at_position(vector(1, 2, 3)), std::runtime_error);
}

} // namespace
} // namespace pelarn::test

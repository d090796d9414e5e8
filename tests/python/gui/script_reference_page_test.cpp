// The scripting reference of the help document, as the build writes it beside the
// program, against the modules as they are registered in this process: every public
// class, every function and every public method and property a class defines has an
// entry (an element whose id is its dotted name), and each carries its docstring.
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "python/gui/gui_script_test.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

namespace fs = std::filesystem;

class script_reference_page_test : public gui_script_test {};

// One line per registered name: "<kind> <dotted name>", written by a walk of its own
// rather than by the page generator's, so that a name the generator skips shows.
const char* const list_registered_names = R"py(
import importlib, inspect
for package, compiled in (("pelarn", "pelarn_api"), ("pelarn.gui", "pelarn_gui_api"),
                          ("pelarn.mesh_util", "pelarn_mesh_util_api")):
    module = importlib.import_module(compiled)
    def walk(prefix, cls):
        print("class", prefix)
        values = getattr(cls, "__members__", None)
        if isinstance(values, dict):
            # An enumeration: its values, not the machinery every enumeration shares.
            for name in values:
                print("member", prefix + "." + name)
            return
        for name, member in cls.__dict__.items():
            if name.startswith("_"):
                continue
            if inspect.isclass(member):
                walk(prefix + "." + name, member)
            elif isinstance(member, (property, staticmethod, classmethod)) or callable(member):
                print("member", prefix + "." + name)
    for name in dir(module):
        if name.startswith("_"):
            continue
        obj = getattr(module, name)
        if inspect.isclass(obj):
            walk(package + "." + name, obj)
        elif callable(obj):
            print("function", package + "." + name)
)py";

struct reference_pages {
    std::set<std::string> ids;
    std::set<std::string> undocumented;
};

// Every id of the three pages, and the ids of entries that show no docstring.
reference_pages read_reference_pages()
{
    reference_pages out;
    static const std::regex id(R"re(\sid="([^"]+)")re");
    for (const char* file : {"script_pelarn.html", "script_pelarn_gui.html", "script_pelarn_mesh_util.html"}) {
        const std::string html = read_file((fs::path(PELARN_BUILD_DOC_DIR) / file).string());
        std::vector<std::pair<std::string, std::size_t>> found;
        for (std::sregex_iterator it(html.begin(), html.end(), id), end; it != end; ++it)
            found.emplace_back((*it)[1], static_cast<std::size_t>(it->position()));
        for (std::size_t i = 0; i < found.size(); ++i) {
            out.ids.insert(found[i].first);
            const std::size_t stop = i + 1 < found.size() ? found[i + 1].second : html.size();
            const std::string text = html.substr(found[i].second, stop - found[i].second);
            if (text.find("class=\"undocumented\"") != std::string::npos) out.undocumented.insert(found[i].first);
        }
    }
    return out;
}

TEST_F(script_reference_page_test, every_registered_class_function_and_member_has_a_documented_entry)
{
    const gui_script_result listed = run(list_registered_names);
    ASSERT_FALSE(listed.raised) << listed.err;
    const reference_pages pages = read_reference_pages();

    std::vector<std::string> missing;
    std::vector<std::string> undocumented;
    int classes = 0;
    int functions = 0;
    std::istringstream lines(listed.out);
    std::string kind;
    std::string name;
    while (lines >> kind >> name) {
        classes += kind == "class";
        functions += kind == "function";
        if (!pages.ids.count(name))
            missing.push_back(name);
        else if (pages.undocumented.count(name))
            undocumented.push_back(name);
    }
    // The three modules together are large; a walk that found little found nothing.
    EXPECT_GT(classes, 60);
    EXPECT_GT(functions, 5);
    EXPECT_TRUE(missing.empty()) << "no entry in the scripting reference: " << ::testing::PrintToString(missing);
    EXPECT_TRUE(undocumented.empty()) << "entries without a docstring: " << ::testing::PrintToString(undocumented);
}

TEST_F(script_reference_page_test, an_entry_shows_the_docstring_the_module_carries)
{
    // Docstrings read from the modules at test time must appear, escaped, in their
    // entries: a property, a function of each module.
    const struct {
        const char* page;
        const char* id;
        const char* expression;
    } cases[] = {
        {"script_pelarn.html", "pelarn.model.ancestors", "pelarn_api.model.ancestors"},
        {"script_pelarn.html", "pelarn.get_pelarn_app", "pelarn_api.get_pelarn_app"},
        {"script_pelarn_gui.html", "pelarn.gui.get_menu", "pelarn_gui_api.get_menu"},
        {"script_pelarn_mesh_util.html", "pelarn.mesh_util.box_mesh", "pelarn_mesh_util_api.box_mesh"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const gui_script_result doc = run(std::string("import html, inspect, pelarn_api, pelarn_gui_api, pelarn_mesh_util_api\n"
                                                      "print(html.escape(inspect.cleandoc(") +
                                          c.expression + ".__doc__)))\n");
        ASSERT_FALSE(doc.raised) << doc.err;
        std::string text = doc.out;
        while (!text.empty() && text.back() == '\n') text.pop_back();
        ASSERT_FALSE(text.empty());
        const std::string html = read_file((fs::path(PELARN_BUILD_DOC_DIR) / c.page).string());
        const auto entry = html.find(std::string("id=\"") + c.id + "\"");
        ASSERT_NE(entry, std::string::npos);
        const auto next_entry = html.find(" id=\"", entry + 4);
        EXPECT_LT(html.find(text, entry), next_entry);
    }
}

} // namespace
} // namespace pelarn::test

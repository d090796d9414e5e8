// The scripting reference of the help document, as the build writes it beside the
// program, against the modules as the program registers them: every public class,
// every function and every public method, property and enumeration value a class
// defines has an entry (an element whose id is its dotted name), and each carries
// its description. The names are listed by a walk of its own, run in the program's
// own interpreter through the page helper (so no class that only a test program
// registers is asked for), rather than by the page generator's walk, so that a name
// the generator skips shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/child_process.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

namespace fs = std::filesystem;

const char* const walk_script = R"py(
import html, importlib, inspect, os
names = []
def walk(prefix, cls):
    names.append("class " + prefix)
    values = getattr(cls, "__members__", None)
    if isinstance(values, dict):
        # An enumeration: its values, not the machinery every enumeration shares.
        names.extend("member " + prefix + "." + name for name in values)
        return
    for name, member in cls.__dict__.items():
        if name.startswith("_"):
            continue
        if inspect.isclass(member):
            walk(prefix + "." + name, member)
        elif isinstance(member, (property, staticmethod, classmethod)) or callable(member):
            names.append("callable " + prefix + "." + name)
for package, compiled in (("pelarn", "pelarn_api"), ("pelarn.gui", "pelarn_gui_api"),
                          ("pelarn.mesh_util", "pelarn_mesh_util_api")):
    module = importlib.import_module(compiled)
    for name in dir(module):
        if name.startswith("_"):
            continue
        obj = getattr(module, name)
        if inspect.isclass(obj):
            walk(package + "." + name, obj)
        elif callable(obj):
            names.append("function " + package + "." + name)
with open(os.path.join(HELP_OUTPUT, "names.txt"), "w") as f:
    f.write("\n".join(names) + "\n")
import pelarn_api, pelarn_gui_api, pelarn_mesh_util_api
docs = [pelarn_api.model.ancestors, pelarn_api.get_pelarn_app, pelarn_gui_api.get_menu,
        pelarn_mesh_util_api.box_mesh]
with open(os.path.join(HELP_OUTPUT, "docs.txt"), "w") as f:
    f.write("\x1e".join(html.escape(inspect.cleandoc(d.__doc__)) for d in docs))

# Overload sets where a float parameter taking an int without conversions could change
# the overload a call picks: an int fills a float parameter in the round without
# conversions, so an overload that took an int, a bool or any object at that place in
# that round, later in the order, would lose the call to the float one. Only a class
# of our own, a text or another float at that place (by position or by keyword) is
# sure to take no int; a float parameter whose default is an int is filled in that
# round too. The overloads are the binding library's records, operators included.
import help_pages_support
def parameters(signature):
    start = signature.index("(") + 1
    depth, end = 1, start
    while depth:
        depth += {"(": 1, "[": 1, ")": -1, "]": -1}.get(signature[end], 0)
        end += 1
    found, depth, item = [], 0, ""
    for c in signature[start:end - 1] + ",":
        depth += {"(": 1, "[": 1, ")": -1, "]": -1}.get(c, 0)
        if c == "," and depth == 0 and item.strip():
            name, _, rest = item.strip().partition(": ")
            kind, _, default = rest.partition(" = ")
            found.append((name, kind if rest else name, default))
            item = ""
        else:
            item += c
    return [p for p in found if p[0] != "self"]
def takes_no_int(kind):
    return kind in ("float", "str", "bytes") or ("[" not in kind and ("." in kind or "::" in kind))
def conflicts(label, signatures):
    found = []
    for a in signatures:
        pa = parameters(a)
        for i, (name, kind, default) in enumerate(pa):
            if "float" not in kind:
                continue
            if default and not any(c in default for c in ".einfa"):
                found.append(label + ": " + a + " | its default")
            for b in signatures:
                pb = parameters(b)
                if b == a:
                    continue
                rivals = [p for j, p in enumerate(pb) if j == i or p[0] == name or
                          (p[0].startswith("*") and j <= i)]
                if any(not takes_no_int(p[1]) or p[0].startswith("*") for p in rivals):
                    found.append(label + ": " + a + " | " + b)
    return found
overload_sets, float_sets, conflicting = 0, 0, []
seen = set()
def check(label, obj):
    global overload_sets, float_sets
    obj = getattr(obj, "__func__", obj)
    if id(obj) in seen:
        return
    seen.add(id(obj))
    records = help_pages_support.overloads(obj)
    if not records or len(records) < 2:
        return
    signatures = [signature for signature, _ in records]
    overload_sets += 1
    float_sets += any("float" in s for s in signatures)
    conflicting.extend(conflicts(label, signatures))
def check_class(prefix, cls):
    for name, member in cls.__dict__.items():
        if inspect.isclass(member) and member.__module__.startswith("pelarn"):
            check_class(prefix + "." + name, member)
        elif isinstance(member, property):
            check(prefix + "." + name + ".fget", member.fget)
            check(prefix + "." + name + ".fset", member.fset)
        else:
            check(prefix + "." + name, member)
for module in (pelarn_api, pelarn_gui_api, pelarn_mesh_util_api):
    for name, obj in vars(module).items():
        (check_class if inspect.isclass(obj) else check)(module.__name__ + "." + name, obj)
# The check itself, on a set it must find and one it must pass.
control = (conflicts("c", ["(self: m.t, x: float) -> None", "(self: m.t, x: int) -> None"]),
           conflicts("c", ["(x: float = 0) -> None", "() -> None"]),
           conflicts("c", ["(self: m.t, x: float) -> None", "(self: m.t, x: m.color) -> None",
                           "(self: m.t, *args) -> None"]),
           conflicts("c", ["(self: m.t, x: float) -> float", "(self: m.t, color: m.color) -> m.color"]))
with open(os.path.join(HELP_OUTPUT, "overloads.txt"), "w") as f:
    f.write("%d %d %s\n" % (overload_sets, float_sets, " ".join(str(len(c)) for c in control)))
    f.write("".join(c + "\n" for c in conflicting))
)py";

struct reference_pages {
    // Each entry's html, from its id to the next id of its page.
    std::map<std::string, std::string> entries;
    std::string text;

    bool described(const std::string& id) const { return entries.at(id).find("class=\"undocumented\"") == std::string::npos; }
    // The lines of the entry's signature block, unescaped; empty when it has none.
    std::vector<std::string> signature(const std::string& id) const
    {
        static const std::regex block(R"re(<pre class="signature">([^<]*)</pre>)re");
        std::smatch found;
        const std::string& entry = entries.at(id);
        if (!std::regex_search(entry, found, block)) return {};
        std::vector<std::string> lines;
        std::istringstream split(unescape_html(found[1]));
        for (std::string line; std::getline(split, line);) lines.push_back(line);
        return lines;
    }
};

// Every entry of the three pages.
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
            const std::size_t stop = i + 1 < found.size() ? found[i + 1].second : html.size();
            out.entries[found[i].first] = html.substr(found[i].second, stop - found[i].second);
        }
        out.text += html;
    }
    return out;
}

class script_reference_page_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = make_temp_dir("pelarn-script-reference");
        std::ofstream(folder_ + "/walk.py") << walk_script;
        const child_result walked = run_child({PELARN_HELP_PAGES, folder_ + "/walk.py", folder_}, {}, {}, folder_ + "/output.txt", 60000);
        ASSERT_EQ(walked.exit_code, 0) << walked.output;
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string folder_;
};

TEST_F(script_reference_page_test, every_registered_class_function_and_member_has_a_described_entry)
{
    const reference_pages pages = read_reference_pages();
    std::vector<std::string> missing;
    std::vector<std::string> undescribed;
    int classes = 0;
    int functions = 0;
    std::istringstream lines(read_file(folder_ + "/names.txt"));
    std::string kind;
    std::string name;
    while (lines >> kind >> name) {
        classes += kind == "class";
        functions += kind == "function";
        if (!pages.entries.count(name))
            missing.push_back(name);
        else if (!pages.described(name))
            undescribed.push_back(name);
    }
    // The three modules together are large; a walk that found little found nothing.
    EXPECT_GT(classes, 60);
    EXPECT_GT(functions, 5);
    EXPECT_TRUE(missing.empty()) << "no entry in the scripting reference: " << ::testing::PrintToString(missing);
    EXPECT_TRUE(undescribed.empty()) << "entries without a description: " << ::testing::PrintToString(undescribed);
}

// The names of the compiled modules behind the packages: what a signature must not
// show, since scripts import the packages.
const char* const compiled_module_names[] = {"pelarn_api", "pelarn_gui_api", "pelarn_mesh_util_api"};

TEST_F(script_reference_page_test, every_function_method_and_property_shows_its_signature_as_scripts_name_it)
{
    const reference_pages pages = read_reference_pages();
    std::vector<std::string> unsigned_entries;
    std::vector<std::string> internal_names;
    int signed_entries = 0;
    std::istringstream lines(read_file(folder_ + "/names.txt"));
    std::string kind;
    std::string name;
    while (lines >> kind >> name) {
        if ((kind != "callable" && kind != "function") || !pages.entries.count(name)) continue;
        const std::vector<std::string> signature = pages.signature(name);
        if (signature.empty()) {
            unsigned_entries.push_back(name);
            continue;
        }
        ++signed_entries;
        for (const std::string& line : signature) {
            // A C++ type name ("pelarn::py::vector_proxy") or a compiled module's name
            // is not something a script can write.
            bool internal = line.find("::") != std::string::npos;
            for (const char* module : compiled_module_names) internal |= line.find(module) != std::string::npos;
            if (internal) internal_names.push_back(name + ": " + line);
        }
    }
    EXPECT_GT(signed_entries, 500);
    EXPECT_TRUE(unsigned_entries.empty()) << "entries without a signature: "
                                          << ::testing::PrintToString(unsigned_entries);
    EXPECT_TRUE(internal_names.empty()) << "signatures with names scripts do not use: "
                                        << ::testing::PrintToString(internal_names);
    for (const char* module : compiled_module_names)
        EXPECT_EQ(pages.text.find(std::string(module) + "."), std::string::npos) << module;
}

TEST_F(script_reference_page_test, signatures_show_the_registered_names_and_types)
{
    struct expected_signature {
        const char* id;
        std::vector<std::string> lines;
    };
    const expected_signature cases[] = {
        // Keyword names as registered, and the script's name of every type.
        {"pelarn.document.load", {"load(filename: str) -> None"}},
        {"pelarn.mesh_util.box_mesh",
         {"pelarn.mesh_util.box_mesh(pos: pelarn.vector, size: pelarn.vector, divx: int, divy: int, divz: int) -> "
          "tuple"}},
        {"pelarn.uv.dot_product", {"pelarn.uv.dot_product(a: pelarn.uv, b: pelarn.uv) -> float"}},
        {"pelarn.get_document", {"pelarn.get_document() -> pelarn.document"}},
        // Defaults as registered, in the window library too.
        {"pelarn.gui.button.new",
         {"pelarn.gui.button.new(parent: pelarn.gui.window, label: str, id: int = -1) -> pelarn.gui.button"}},
        // Overloads, one line each in the order calls try them.
        {"pelarn.document.remove_file_handler",
         {"remove_file_handler(filename: str) -> None", "remove_file_handler(handler: object) -> None"}},
        {"pelarn.vector.__init__",
         {"pelarn.vector(other: pelarn.vector)", "pelarn.vector(x: float, y: float, z: float)", "pelarn.vector()"}},
        // No keyword names registered: the types still show; a type registered after
        // the function is named as scripts know it, not by its C++ name.
        {"pelarn.document.connect_saved", {"connect_saved(arg0: object) -> pelarn.event_connection"}},
        {"pelarn.polygon_mesh.mirror_dir", {"mirror_dir: pelarn.mesh_mirror_dir"}},
        // Properties: the type read, and the one assigned where it differs.
        {"pelarn.document.io_progress", {"io_progress: int"}},
        {"pelarn.model.all", {"all: list"}},
        {"pelarn.tone_curve.all_cp", {"all_cp: list  (set from Iterable)"}},
    };
    const reference_pages pages = read_reference_pages();
    for (const expected_signature& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(pages.entries.count(c.id));
        EXPECT_EQ(pages.signature(c.id), c.lines);
    }
}

TEST_F(script_reference_page_test, entries_show_the_docstrings_the_modules_carry)
{
    // A property and functions of each module, their docstrings read from the modules
    // now: each must appear, escaped, inside its own entry.
    const char* const ids[] = {"pelarn.model.ancestors", "pelarn.get_pelarn_app", "pelarn.gui.get_menu",
                               "pelarn.mesh_util.box_mesh"};
    const std::string docs = read_file(folder_ + "/docs.txt");
    std::vector<std::string> texts;
    std::istringstream split(docs);
    for (std::string text; std::getline(split, text, '\x1e');) texts.push_back(text);
    ASSERT_EQ(texts.size(), std::size(ids));
    const std::string html = read_reference_pages().text;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(ids[i]);
        ASSERT_FALSE(texts[i].empty());
        const auto entry = html.find(std::string(" id=\"") + ids[i] + "\"");
        ASSERT_NE(entry, std::string::npos);
        const auto next_entry = html.find(" id=\"", entry + 4);
        EXPECT_LT(html.find(texts[i], entry), next_entry);
    }
}

// A float parameter takes an int already in the binding library's round without
// conversions (python/script_integer_caster.h): no overload set may hold another
// overload that takes the same int in that round, or which overload a call picks
// would change with the conversion.
TEST_F(script_reference_page_test, no_overload_set_lets_an_int_taken_by_a_float_change_the_overload_chosen)
{
    std::istringstream lines(read_file(folder_ + "/overloads.txt"));
    int overload_sets = 0;
    int float_sets = 0;
    std::string control;
    lines >> overload_sets >> float_sets;
    std::getline(lines, control);
    std::vector<std::string> conflicts;
    for (std::string line; std::getline(lines, line);) conflicts.push_back(line);
    // The walk found the overloaded names (tone_curve.value, vector.__init__, the
    // operators), and the check finds a rival int, an int default and *args, and
    // passes a rival of a class of our own.
    EXPECT_GT(overload_sets, 40);
    EXPECT_GT(float_sets, 10);
    EXPECT_EQ(control, " 1 1 1 0");
    EXPECT_TRUE(conflicts.empty()) << ::testing::PrintToString(conflicts);
}

} // namespace
} // namespace pelarn::test

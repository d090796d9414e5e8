// The help document as the build leaves it beside the program: every page is
// reachable from index.html, every link and picture of every page resolves (files
// and #anchors), the pages are well-formed enough for any browser, and the pictures
// stay small.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

namespace fs = std::filesystem;

const fs::path doc_folder = PELARN_BUILD_DOC_DIR;

struct link {
    std::string page;
    std::string target;
};

// The paths are as the iterator gives them, not canonical, so callers pass them through
// weakly_canonical before comparing them with resolved links. The iterator throws if the folder
// does not exist.
std::vector<fs::path> pages()
{
    std::vector<fs::path> out;
    for (const auto& entry : fs::recursive_directory_iterator(doc_folder))
        if (entry.path().extension() == ".html") out.push_back(entry.path());
    return out;
}

// The leading \s demands white space before the attribute, so that data-id="x" is not taken for an
// id. Only double-quoted values are found, and name counts as well as id.
std::set<std::string> anchors_of(const std::string& html)
{
    std::set<std::string> out;
    static const std::regex id(R"re(\s(?:id|name)="([^"]*)")re");
    for (std::sregex_iterator it(html.begin(), html.end(), id), end; it != end; ++it) out.insert((*it)[1]);
    return out;
}

// References come in page order with repeats kept, so a link used twice is checked and counted
// twice.
std::vector<std::string> references_of(const std::string& html)
{
    std::vector<std::string> out;
    static const std::regex ref(R"re(\s(?:href|src)="([^"]*)")re");
    for (std::sregex_iterator it(html.begin(), html.end(), ref), end; it != end; ++it) out.push_back((*it)[1]);
    return out;
}

// What a reference points at inside the document: the page's path and the anchor
// ("" for none). References that leave the document are not ours to check.
bool resolve(const fs::path& page, const std::string& reference, fs::path& file, std::string& anchor)
{
    // rfind with position 0 can match only at the start, so it is a prefix test that does not scan
    // the rest of the string.
    if (reference.rfind("http://", 0) == 0 || reference.rfind("https://", 0) == 0 ||
        reference.rfind("mailto:", 0) == 0)
        return false;
    // "views.html#top" splits into the path "views.html" and the anchor "top". Without a # the
    // position is npos, and substr(0, npos) is the whole reference.
    const auto hash = reference.find('#');
    const std::string path = reference.substr(0, hash);
    anchor = hash == std::string::npos ? std::string() : reference.substr(hash + 1);
    // An empty path, as in "#top", means the page itself. weakly_canonical removes ".." and
    // accepts a path that does not exist, so a broken link reaches the caller as a path to test
    // instead of an exception.
    file = fs::weakly_canonical(path.empty() ? page : page.parent_path() / path);
    return true;
}

// Elements that must be closed, checked for nesting: enough to catch a lost end tag
// that would swallow the rest of a page.
std::string unbalanced_tag(const std::string& html)
{
    // Elements without an end tag, such as img, br and meta, must stay out of this set: they would
    // be pushed and never popped.
    static const std::set<std::string> checked = {"html", "head", "body", "nav", "section", "div", "table",
                                                  "tr", "td", "th", "ul", "ol", "li", "dl", "dt", "dd",
                                                  "p", "pre", "code", "h1", "h2", "h3", "h4", "a", "kbd", "b",
                                                  "i", "em", "strong", "span", "figure", "figcaption", "title"};
    // A letter must follow the < or </, so the doctype and the opening of a comment do not match
    // as tags.
    static const std::regex tag(R"re(<(/?)([a-zA-Z][a-zA-Z0-9]*)[^>]*>)re");
    std::vector<std::string> open;
    for (std::sregex_iterator it(html.begin(), html.end(), tag), end; it != end; ++it) {
        std::string name = (*it)[2];
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!checked.count(name)) continue;
        // An empty first group means that there was no slash, so this is a start tag.
        if ((*it)[1].length() == 0) {
            open.push_back(name);
        } else if (open.empty() || open.back() != name) {
            // Only the first mismatch is reported, since later ones would mostly follow from it.
            // For "<b><i></b>" the result is "</b> at offset 6 while <i> is open".
            return "</" + name + "> at offset " + std::to_string(it->position()) +
                   (open.empty() ? std::string(" with nothing open") : " while <" + open.back() + "> is open");
        } else {
            open.pop_back();
        }
    }
    return open.empty() ? std::string() : "<" + open.back() + "> never closed";
}

TEST(help_document, every_link_and_picture_of_every_page_resolves)
{
    ASSERT_TRUE(fs::exists(doc_folder / "index.html")) << doc_folder;
    std::map<fs::path, std::set<std::string>> anchors;
    // The anchors of the whole document are gathered before any link is checked, because a link
    // may lead to a page that comes later. The canonical key is what resolve returns for the same
    // file.
    for (const fs::path& page : pages()) anchors[fs::weakly_canonical(page)] = anchors_of(read_file(page.string()));

    std::vector<std::string> broken;
    int checked = 0;
    for (const fs::path& page : pages()) {
        for (const std::string& reference : references_of(read_file(page.string()))) {
            fs::path file;
            std::string anchor;
            if (!resolve(page, reference, file, anchor)) continue;
            ++checked;
            const std::string where = page.filename().string() + ": " + reference;
            if (!fs::is_regular_file(file)) {
                broken.push_back(where + " (no such file)");
            } else if (!anchor.empty()) {
                // Only html pages are in the map, so an anchor on another kind of file is reported
                // as missing.
                const auto found = anchors.find(file);
                if (found == anchors.end() || !found->second.count(anchor)) broken.push_back(where + " (no such anchor)");
            }
        }
    }
    // Guards against a pass with nothing checked, for instance if the pattern stopped matching the
    // pages' markup.
    EXPECT_GT(checked, 100);
    EXPECT_TRUE(broken.empty()) << ::testing::PrintToString(broken);
}

// Walks the links from the index and then compares the set of pages reached with the pages on
// disk, so a page that nothing links to is found.
TEST(help_document, every_page_is_reachable_from_the_index_and_well_formed)
{
    std::set<fs::path> reached;
    std::vector<fs::path> queue = {fs::weakly_canonical(doc_folder / "index.html")};
    while (!queue.empty()) {
        const fs::path page = queue.back();
        queue.pop_back();
        // insert reports false for a page already seen, which ends cycles between pages. A missing
        // target is skipped quietly here, as the link test reports it.
        if (!reached.insert(page).second || !fs::exists(page)) continue;
        for (const std::string& reference : references_of(read_file(page.string()))) {
            fs::path file;
            std::string anchor;
            if (resolve(page, reference, file, anchor) && file.extension() == ".html") queue.push_back(file);
        }
    }
    for (const fs::path& page : pages()) {
        const std::string html = read_file(page.string());
        SCOPED_TRACE(page.filename().string());
        EXPECT_TRUE(reached.count(fs::weakly_canonical(page))) << "no link leads to this page";
        EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
        EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
        EXPECT_NE(html.find("<title>"), std::string::npos);
        EXPECT_EQ(unbalanced_tag(html), "");
        const auto ids = anchors_of(html);
        std::set<std::string> seen;
        // Looks at id alone, unlike anchors_of: a name may be repeated, an id may not.
        static const std::regex id(R"re(\sid="([^"]*)")re");
        for (std::sregex_iterator it(html.begin(), html.end(), id), end; it != end; ++it)
            EXPECT_TRUE(seen.insert((*it)[1]).second) << "id used twice: " << (*it)[1];
    }
}

// The words of a page's text, its markup left out.
std::size_t words_of(const std::string& html)
{
    // Tags become a space, not nothing, so that "one</td><td>two" counts as two words.
    static const std::regex tag("<[^>]*>");
    std::istringstream text(std::regex_replace(html, tag, " "));
    std::size_t count = 0;
    for (std::string word; text >> word;) ++count;
    return count;
}

TEST(help_document, covers_the_topics_and_its_pictures_stay_small)
{
    // Each topic has its page, headed by its title and with text to read.
    struct topic {
        const char* page;
        const char* title;
        std::size_t least_words;
    };
    const topic topics[] = {
        {"index.html", "pelarn help", 300},
        {"main_window.html", "The main window", 300},
        {"views.html", "The model view", 300},
        {"model_editors.html", "Model editors", 300},
        {"uv_editing.html", "UV editing", 300},
        {"models.html", "Models", 300},
        {"materials.html", "Materials and textures", 300},
        {"rendering.html", "Rendering", 300},
        {"files.html", "Files", 300},
        {"scripting.html", "Scripting", 300},
        {"shortcut_keys.html", "Shortcut keys", 50},
        {"script_pelarn.html", "Scripting reference: pelarn", 50},
        {"script_pelarn_gui.html", "Scripting reference: pelarn.gui", 50},
        {"script_pelarn_mesh_util.html", "Scripting reference: pelarn.mesh_util", 50},
    };
    // [\s\S] is used because a dot does not match a line break, and the lazy *? stops at the first
    // </h1> instead of the last.
    static const std::regex heading("<h1[^>]*>([\\s\\S]*?)</h1>");
    static const std::regex tag("<[^>]*>");
    for (const topic& t : topics) {
        SCOPED_TRACE(t.page);
        const std::string html = read_file((doc_folder / t.page).string());
        std::smatch found;
        ASSERT_TRUE(std::regex_search(html, found, heading)) << "no heading";
        // Markup inside the heading is removed first, so a title wrapped in a link or a span still
        // compares equal.
        EXPECT_EQ(std::regex_replace(found[1].str(), tag, ""), t.title);
        EXPECT_GE(words_of(html), t.least_words);
    }
    std::uintmax_t total = 0;
    int pictures = 0;
    for (const auto& entry : fs::recursive_directory_iterator(doc_folder)) {
        if (!entry.is_regular_file()) continue;
        total += entry.file_size();
        if (entry.path().extension() == ".png") {
            ++pictures;
            // The limit for one picture is 400 KiB, or 409600 bytes; the whole folder, pages
            // included, must stay below 3 MiB.
            EXPECT_LT(entry.file_size(), 400u * 1024u) << entry.path().filename();
        }
    }
    // Without this, a build that left out the pictures would pass the size checks.
    EXPECT_GT(pictures, 0);
    EXPECT_LT(total, 3u * 1024u * 1024u);
}

} // namespace
} // namespace pelarn::test

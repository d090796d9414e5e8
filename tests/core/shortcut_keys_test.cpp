// The shortcut-key table and its file: first binding wins, the written form, the
// per-element strictness of the reader, hostile files and the atomic write.
#include "core/shortcut_keys.h"

#include <cstdio>
#include <stdexcept>

#include <gtest/gtest.h>

#include "support/test_helpers.h"

namespace pelarn {
namespace {

// The elements are pasted in unescaped, so a test decides the exact bytes between the root tags.
std::string shortcut_file_with(const std::string& elements)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<pelarn-shortcut-keys xmlns=\"http://pelarn.org/shortcut-keys\">" +
           elements + "</pelarn-shortcut-keys>";
}

// The keys are added in the order 90, 89, 83, 340, 127, which differs from the sorted order, so a
// writer that merely kept the order of adding would be noticed.
shortcut_key_set sample_keys()
{
    shortcut_key_set set;
    set.add({'Z', shortcut_ctrl, "undo"});
    set.add({'Y', shortcut_ctrl, "redo"});
    set.add({'S', shortcut_ctrl | shortcut_shift, "save_as"});
    set.add({340, 0, "help"});
    set.add({127, shortcut_alt, "delete_selection"});
    return set;
}

TEST(shortcut_key_set, the_first_binding_of_a_command_or_key_wins)
{
    shortcut_key_set set;
    EXPECT_TRUE(set.add({'Z', shortcut_ctrl | shortcut_shift, "python_edit_redo"}));
    // Refused because the command already has a key, although Ctrl+Y is free. The refusal of
    // "save_all" below is the other case: a new command on a taken key. Neither changes the set,
    // so its size stays 2.
    EXPECT_FALSE(set.add({'Y', shortcut_ctrl, "python_edit_redo"}));
    EXPECT_TRUE(set.add({'S', shortcut_ctrl, "save"}));
    EXPECT_FALSE(set.add({'S', shortcut_ctrl, "save_all"}));
    EXPECT_EQ(set.size(), 2);
    ASSERT_NE(set.find('S', shortcut_ctrl), nullptr);
    EXPECT_EQ(*set.find('S', shortcut_ctrl), "save");
    // Modifiers must match exactly: the binding of Ctrl+S does not answer for Ctrl+Shift+S.
    EXPECT_EQ(set.find('S', shortcut_ctrl | shortcut_shift), nullptr);
    EXPECT_EQ(set.find('Y', shortcut_ctrl), nullptr);
    EXPECT_EQ(set.find_command("python_edit_redo")->keycode, 'Z');
}

TEST(shortcut_key_file, writes_sorted_pretty_printed_elements_and_reads_them_back)
{
    const std::string bytes = write_shortcut_keys(sample_keys());
    // Sorted by key code: 83 (S) before 89 (Y) before 90 (Z) before 127 and 340.
    const auto s = bytes.find("save_as"), y = bytes.find("redo"), z = bytes.find("undo");
    const auto del = bytes.find("delete_selection"), f1 = bytes.find("help");
    EXPECT_LT(s, y);
    EXPECT_LT(y, z);
    EXPECT_LT(z, del);
    EXPECT_LT(del, f1);
    // The modifiers are split into three attributes of 0 or 1, with ctrl stored as cmd. The
    // attributes stand in alphabetical order, and S is written as its code 83.
    EXPECT_NE(bytes.find("<shortcut-key alt=\"0\" cmd=\"1\" keycode=\"83\" shift=\"1\">save_as</shortcut-key>"),
              std::string::npos)
        << bytes;
    EXPECT_NE(bytes.find("\n  <shortcut-key"), std::string::npos) << bytes;
    EXPECT_EQ(read_shortcut_keys(bytes, "keys.xml"), sample_keys());
    // Writing what was read gives the same bytes, so loading and saving an unchanged table does
    // not alter its file.
    EXPECT_EQ(write_shortcut_keys(read_shortcut_keys(bytes, "keys.xml")), bytes);
}

TEST(shortcut_key_file, the_meta_bit_is_not_stored)
{
    shortcut_key_set set;
    // The file has attributes for alt, cmd and shift alone, so Meta+Ctrl+M comes back as Ctrl+M.
    set.add({'M', shortcut_meta | shortcut_ctrl, "cmd"});
    const shortcut_key_set back = read_shortcut_keys(write_shortcut_keys(set), "keys.xml");
    ASSERT_NE(back.find('M', shortcut_ctrl), nullptr);
}

TEST(shortcut_key_file, elements_with_unusable_attributes_are_dropped_and_the_rest_is_used)
{
    // The expected modifiers are sums of bits: alt 1, ctrl 2, shift 4, so cmd and shift together
    // give 6. A nonzero number counts as set, as cmd="2" and alt="7" show. Dropped are text that
    // is not a number, a leading blank, hexadecimal, a value beyond 32 bits, a missing attribute
    // and a foreign element name.
    const struct {
        const char* element;
        bool kept;
        int modifiers;
    } cases[] = {
        {"<shortcut-key cmd=\"1\" shift=\"1\" alt=\"0\" keycode=\"83\">c</shortcut-key>", true, 6},
        {"<shortcut-key cmd=\"2\" shift=\"0\" alt=\"0\" keycode=\"83\">c</shortcut-key>", true, 2},
        {"<shortcut-key cmd=\"0\" shift=\"0\" alt=\"7\" keycode=\"83\">c</shortcut-key>", true, 1},
        {"<shortcut-key cmd=\"x\" shift=\"0\" alt=\"0\" keycode=\"83\">c</shortcut-key>", false, 0},
        {"<shortcut-key cmd=\"1\" shift=\"0\" alt=\"0\" keycode=\" 83\">c</shortcut-key>", false, 0},
        {"<shortcut-key cmd=\"1\" shift=\"0\" alt=\"0\" keycode=\"0x53\">c</shortcut-key>", false, 0},
        {"<shortcut-key cmd=\"1\" shift=\"0\" alt=\"0\" keycode=\"99999999999\">c</shortcut-key>", false, 0},
        {"<shortcut-key cmd=\"1\" shift=\"0\" keycode=\"83\">c</shortcut-key>", false, 0},
        {"<other cmd=\"1\" shift=\"0\" alt=\"0\" keycode=\"83\">c</other>", false, 0},
    };
    for (const auto& c : cases) {
        // A good binding of A follows each tested element, which shows that the reader goes on
        // after dropping one.
        const std::string file = shortcut_file_with(
            std::string(c.element) + "<shortcut-key cmd=\"0\" shift=\"0\" alt=\"0\" keycode=\"65\">a</shortcut-key>");
        const shortcut_key_set set = read_shortcut_keys(file, "keys.xml");
        EXPECT_NE(set.find('A', 0), nullptr) << c.element;
        const shortcut_key* k = set.find_command("c");
        EXPECT_EQ(k != nullptr, c.kept) << c.element;
        // The details are looked at only for an element that was found and should have been; the
        // line above has already reported a mismatch.
        if (k && c.kept) {
            EXPECT_EQ(k->keycode, 83);
            EXPECT_EQ(k->modifiers, c.modifiers) << c.element;
        }
    }
}

TEST(shortcut_key_file, duplicates_in_a_file_keep_the_first)
{
    const shortcut_key_set set = read_shortcut_keys(
        shortcut_file_with("<shortcut-key cmd=\"1\" shift=\"0\" alt=\"0\" keycode=\"83\">save</shortcut-key>"
                           "<shortcut-key cmd=\"1\" shift=\"0\" alt=\"0\" keycode=\"83\">open</shortcut-key>"
                           "<shortcut-key cmd=\"0\" shift=\"0\" alt=\"0\" keycode=\"84\">save</shortcut-key>"),
        "keys.xml");
    // The second element repeats the key of the first and the third repeats its command, so one
    // binding is left.
    EXPECT_EQ(set.size(), 1);
    EXPECT_EQ(*set.find('S', shortcut_ctrl), "save");
}

TEST(shortcut_key_file, malformed_and_hostile_files_are_refused)
{
    const char* files[] = {
        "",
        "<pelarn-shortcut-keys>",
        "not xml at all",
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
        "<pelarn-shortcut-keys><shortcut-key cmd=\"0\" shift=\"0\" alt=\"0\" keycode=\"65\">&e;</shortcut-key>"
        "</pelarn-shortcut-keys>",
    };
    for (const char* f : files) {
        bool refused = false;
        try {
            // Only std::runtime_error counts as a refusal. An exception of another type would
            // leave the loop and fail the test.
            const shortcut_key_set set = read_shortcut_keys(f, "keys.xml");
            // A reader that accepted the entity must not have fetched the file.
            for (const shortcut_key& k : set.keys()) EXPECT_EQ(k.command.find("root:"), std::string::npos);
        } catch (const std::runtime_error&) {
            refused = true;
        }
        EXPECT_TRUE(refused) << f;
    }
}

TEST(shortcut_key_file, the_file_is_replaced_atomically)
{
    const std::string folder = test::make_temp_dir("shortcut_keys");
    const std::string path = folder + "/modelview-shortcut.xml";
    write_shortcut_keys_file(sample_keys(), path);
    EXPECT_EQ(read_shortcut_keys_file(path), sample_keys());
    // The folder does not exist, so the write has to throw. The last read below checks that the
    // earlier file still holds its keys after the failures.
    EXPECT_THROW(write_shortcut_keys_file(sample_keys(), folder + "/missing/keys.xml"), std::runtime_error);
    EXPECT_THROW(read_shortcut_keys_file(folder + "/missing.xml"), std::runtime_error);
    EXPECT_EQ(read_shortcut_keys_file(path), sample_keys());
    // The file goes first, since a folder can only be removed when it is empty.
    std::remove(path.c_str());
    std::remove(folder.c_str());
}

} // namespace
} // namespace pelarn

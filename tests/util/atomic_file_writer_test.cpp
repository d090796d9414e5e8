#include "util/atomic_file_writer.h"

#include "support/test_helpers.h"
#include "util/warnings.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pelarn {
namespace {

namespace fs = std::filesystem;

class atomic_file_writer_test : public ::testing::Test {
protected:
    void SetUp() override { folder_ = test::make_temp_dir("pelarn_atomic_"); }
    void TearDown() override { fs::remove_all(folder_); }

    std::string path(const std::string& name) const { return folder_ + "/" + name; }
    static void put(const std::string& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }
    // Names in the folder: no temporary file may stay behind.
    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const auto& entry : fs::directory_iterator(folder_)) result.push_back(entry.path().filename().string());
        return result;
    }

    std::string folder_;
};

TEST_F(atomic_file_writer_test, creates_a_new_file)
{
    atomic_file_writer::write_file(path("config.xml"), "<new/>");
    EXPECT_EQ(test::read_file(path("config.xml")), "<new/>");
    EXPECT_THAT(names(), ::testing::ElementsAre("config.xml"));
}

TEST_F(atomic_file_writer_test, replaces_a_file_and_keeps_its_permissions)
{
    put(path("config.xml"), "old content that is longer");
    fs::permissions(path("config.xml"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    atomic_file_writer::write_file(path("config.xml"), "new");
    EXPECT_EQ(test::read_file(path("config.xml")), "new");
    EXPECT_EQ(fs::status(path("config.xml")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_THAT(names(), ::testing::ElementsAre("config.xml"));
}

TEST_F(atomic_file_writer_test, a_write_abandoned_before_commit_leaves_the_old_file)
{
    put(path("layout.xml"), "old");
    {
        atomic_file_writer writer(path("layout.xml"));
        writer.write("partial", 7);
        // Destroyed without commit, as when serialising throws half-way.
    }
    EXPECT_EQ(test::read_file(path("layout.xml")), "old");
    EXPECT_THAT(names(), ::testing::ElementsAre("layout.xml"));
}

TEST_F(atomic_file_writer_test, a_failed_rename_throws_and_leaves_the_target)
{
    // A folder cannot be replaced by a file: the last step fails.
    fs::create_directory(path("target"));
    put(path("target/inside"), "kept");
    EXPECT_THROW(atomic_file_writer::write_file(path("target"), "new"), std::runtime_error);
    EXPECT_TRUE(fs::is_directory(path("target")));
    EXPECT_EQ(test::read_file(path("target/inside")), "kept");
    EXPECT_THAT(names(), ::testing::ElementsAre("target"));
}

TEST_F(atomic_file_writer_test, a_missing_folder_throws_with_the_path)
{
    try {
        atomic_file_writer::write_file(path("missing/config.xml"), "x");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(test::message_of(e), ::testing::HasSubstr(path("missing/config.xml")));
    }
    EXPECT_TRUE(names().empty());
}

TEST_F(atomic_file_writer_test, a_symbolic_link_stays_and_its_file_is_replaced)
{
    fs::create_directory(path("real"));
    put(path("real/config.xml"), "old");
    fs::create_symlink(path("real/config.xml"), path("config.xml"));
    atomic_file_writer::write_file(path("config.xml"), "new");
    EXPECT_TRUE(fs::is_symlink(path("config.xml")));
    EXPECT_EQ(test::read_file(path("real/config.xml")), "new");
}

// Names a target of another kind than a regular file, in the test's folder.
struct special_target_case {
    const char* label;
    // Makes the thing at `where`; false when the system does not allow it here.
    std::function<bool(const std::string& where)> make;
    std::function<bool(const std::string& where)> still_there;
};

TEST_F(atomic_file_writer_test, a_target_that_is_no_regular_file_is_left_untouched_directly_or_through_a_link)
{
    const std::vector<special_target_case> cases = {
        {"pipe", [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; },
         [](const std::string& p) { return fs::is_fifo(p); }},
        {"folder", [](const std::string& p) { return fs::create_directory(p); },
         [](const std::string& p) { return fs::is_directory(p); }},
        // A device of our own, as /dev/zero is: only where the process may make one.
        {"device", [](const std::string& p) { return ::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0; },
         [](const std::string& p) { return fs::is_character_file(p); }},
    };
    for (const special_target_case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string target = path(std::string("special-") + c.label);
        if (!c.make(target)) continue;
        const std::string link = path(std::string("config-") + c.label + ".xml");
        fs::create_symlink(target, link);
        for (const std::string& name : {link, target}) {
            try {
                atomic_file_writer::write_file(name, "<settings/>");
                ADD_FAILURE() << "no exception for " << name;
            } catch (const std::runtime_error& e) {
                EXPECT_THAT(test::message_of(e), ::testing::HasSubstr(name));
            }
            EXPECT_TRUE(c.still_there(target));
            EXPECT_TRUE(fs::is_symlink(link));
        }
    }
    // No temporary file stays behind.
    for (const std::string& name : names()) EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
}

TEST_F(atomic_file_writer_test, a_link_to_nothing_stays_a_link_to_nothing)
{
    fs::create_symlink(path("gone/config.xml"), path("config.xml"));
    EXPECT_THROW(atomic_file_writer::write_file(path("config.xml"), "x"), std::runtime_error);
    EXPECT_TRUE(fs::is_symlink(path("config.xml")));
    EXPECT_THAT(names(), ::testing::ElementsAre("config.xml"));
}

TEST_F(atomic_file_writer_test, a_file_written_in_a_commit_group_is_replaced_only_when_the_group_commits)
{
    put(path("doc.pelarn.exr"), "old picture");
    {
        atomic_commit_group group;
        {
            const atomic_commit_group::deferring with_group;
            atomic_file_writer::write_file(path("doc.pelarn.exr"), "new picture");
        }
        EXPECT_EQ(test::read_file(path("doc.pelarn.exr")), "old picture");
        // The group ends without committing, as when the document's write failed.
    }
    EXPECT_EQ(test::read_file(path("doc.pelarn.exr")), "old picture");
    EXPECT_THAT(names(), ::testing::ElementsAre("doc.pelarn.exr"));

    atomic_commit_group group;
    {
        const atomic_commit_group::deferring with_group;
        atomic_file_writer::write_file(path("doc.pelarn.exr"), "new picture");
        atomic_file_writer::write_file(path("new.pelarn.exr"), "other");
    }
    // Outside a deferring scope a writer commits at once.
    atomic_file_writer::write_file(path("doc.pelarn"), "document");
    EXPECT_THAT(names(), ::testing::Contains("doc.pelarn"));
    group.commit();
    EXPECT_EQ(test::read_file(path("doc.pelarn.exr")), "new picture");
    EXPECT_EQ(test::read_file(path("new.pelarn.exr")), "other");
    EXPECT_THAT(names(), ::testing::UnorderedElementsAre("doc.pelarn", "doc.pelarn.exr", "new.pelarn.exr"));
}

TEST_F(atomic_file_writer_test, a_warning_about_a_grouped_file_comes_only_when_the_group_commits)
{
    std::vector<std::string> warnings;
    set_warning_receiver([&warnings](const std::string& text) { warnings.push_back(text); });
    {
        atomic_commit_group group;
        atomic_commit_group::warn_when_committed("lost with the document");
        // The group ends without committing, as when the document's write failed.
    }
    EXPECT_TRUE(warnings.empty());
    {
        atomic_commit_group outer;
        atomic_commit_group::warn_when_committed("for the outer group");
        {
            atomic_commit_group inner;
            atomic_commit_group::warn_when_committed("for the inner group");
            EXPECT_TRUE(warnings.empty());
            inner.commit();
        }
        EXPECT_EQ(warnings, std::vector<std::string>{"for the inner group"});
        outer.commit();
    }
    atomic_commit_group::warn_when_committed("without a group");
    set_warning_receiver({});
    EXPECT_EQ(warnings, (std::vector<std::string>{"for the inner group", "for the outer group", "without a group"}));
}

TEST_F(atomic_file_writer_test, a_later_save_removes_the_temporary_files_of_a_killed_save)
{
    put(path("scene.pelarn"), "old");
    // A save that dies before its commit: no destructor runs, the temporary file stays.
    const pid_t killed = ::fork();
    ASSERT_GE(killed, 0);
    if (killed == 0) {
        auto* writer = new atomic_file_writer(path("scene.pelarn"));
        writer->write("half", 4);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    ASSERT_EQ(names().size(), 2u);
    // A save of a process that still runs is under way: its file stays. So do the
    // temporary files of other targets and files that only look alike.
    const std::string live = ".scene.pelarn.tmp-" + std::to_string(::getppid()) + "-0";
    const std::string other_target = ".other.pelarn.tmp-" + std::to_string(killed) + "-0";
    const std::string look_alike = ".scene.pelarn.tmp-" + std::to_string(killed) + "-x";
    for (const std::string& name : {live, other_target, look_alike}) put(path(name), "kept");

    atomic_file_writer::write_file(path("scene.pelarn"), "new");
    EXPECT_EQ(test::read_file(path("scene.pelarn")), "new");
    EXPECT_THAT(names(), ::testing::UnorderedElementsAre("scene.pelarn", live, other_target, look_alike));
}

// A file written beside a document, with whatever stands in its place.
struct beside_document_case {
    const char* label;
    // Puts something at "scene.pelarn.exr" (the document "scene.pelarn" and the
    // file "notes.txt" exist) and may turn the document into a link.
    std::function<void(const std::function<std::string(const std::string&)>& path)> arrange;
    bool written;  // false: refused, naming the picture
};

TEST_F(atomic_file_writer_test, a_file_beside_a_document_never_takes_the_place_of_the_document_or_of_another_file)
{
    const std::vector<beside_document_case> cases = {
        {"nothing", [](const auto&) {}, true},
        {"a link to the document", [](const auto& p) { fs::create_symlink("scene.pelarn", p("scene.pelarn.exr")); },
         true},
        {"a link to another file", [](const auto& p) { fs::create_symlink(p("notes.txt"), p("scene.pelarn.exr")); },
         true},
        {"a link to nothing", [](const auto& p) { fs::create_symlink(p("gone/x.exr"), p("scene.pelarn.exr")); }, true},
        {"a hard link to the document",
         [](const auto& p) { fs::create_hard_link(p("scene.pelarn"), p("scene.pelarn.exr")); }, false},
        // The document opened through a link to the picture's own name.
        {"the document a link to it",
         [](const auto& p) {
             fs::rename(p("scene.pelarn"), p("scene.pelarn.exr"));
             fs::create_symlink("scene.pelarn.exr", p("scene.pelarn"));
         },
         false},
    };
    const auto in_folder = [this](const std::string& name) { return path(name); };
    for (const beside_document_case& c : cases) {
        SCOPED_TRACE(c.label);
        for (const std::string& name : names()) fs::remove(path(name));
        put(path("scene.pelarn"), "<document/>");
        put(path("notes.txt"), "notes");
        c.arrange(in_folder);
        const std::string document_bytes = test::read_file(path("scene.pelarn"));
        std::string failure;
        try {
            const atomic_file_writer::beside_document beside({path("scene.pelarn"), ""});
            atomic_file_writer::write_file(path("scene.pelarn.exr"), "picture");
        } catch (const std::runtime_error& e) {
            failure = test::message_of(e);
        }
        EXPECT_EQ(test::read_file(path("scene.pelarn")), document_bytes);
        EXPECT_EQ(test::read_file(path("notes.txt")), "notes");
        if (c.written) {
            EXPECT_EQ(failure, "");
            EXPECT_FALSE(fs::is_symlink(path("scene.pelarn.exr")));
            EXPECT_EQ(test::read_file(path("scene.pelarn.exr")), "picture");
        } else {
            EXPECT_THAT(failure, ::testing::HasSubstr("\"" + path("scene.pelarn.exr") + "\""));
        }
        for (const std::string& name : names()) EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
    }
    // Out of the scope a link is followed again: the settings files keep theirs.
    fs::remove(path("scene.pelarn.exr"));
    fs::create_symlink(path("notes.txt"), path("scene.pelarn.exr"));
    atomic_file_writer::write_file(path("scene.pelarn.exr"), "through");
    EXPECT_EQ(test::read_file(path("notes.txt")), "through");
}

// Names at the file system's limit of 255 bytes, in one and in several bytes a character.
std::string repeated(const std::string& unit, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += unit;
    return text;
}

TEST_F(atomic_file_writer_test, a_name_at_the_length_limit_is_written_and_its_leftovers_are_removed)
{
    // Every length from where the decorated temporary name stops fitting (229 bytes
    // and more take the shortened one) to the limit.
    std::vector<std::string> long_names;
    for (std::size_t bytes = 224; bytes <= 255; ++bytes) long_names.push_back(repeated("a", bytes - 7) + ".pelarn");
    // 80 Japanese characters, 251 bytes: the shortened name is not cut inside one.
    long_names.push_back(repeated("\xe3\x81\x82", 80) + ".pelarn.exr");
    for (const std::string& name : long_names) {
        SCOPED_TRACE(name.size());
        put(path(name), "old");
        // A save killed before its commit leaves its temporary file behind.
        const pid_t killed = ::fork();
        ASSERT_GE(killed, 0);
        if (killed == 0) {
            try {
                auto* writer = new atomic_file_writer(path(name));
                writer->write("half", 4);
            } catch (const std::exception&) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(killed, &status, 0), killed);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0) << "the killed save could not start";
    }
    ASSERT_EQ(names().size(), 2 * long_names.size());
    for (const std::string& name : long_names) {
        atomic_file_writer::write_file(path(name), "new " + name);
        EXPECT_EQ(test::read_file(path(name)), "new " + name);
    }
    EXPECT_THAT(names(), ::testing::UnorderedElementsAreArray(long_names));
}

TEST_F(atomic_file_writer_test, a_name_past_the_length_limit_is_refused_before_anything_is_written)
{
    // A document name of 252 bytes with the picture's ".exr": 256.
    const std::string name = repeated("c", 245) + ".pelarn.exr";
    EXPECT_THROW_MESSAGE(atomic_file_writer writer(path(name)), std::runtime_error,
                         "cannot write file \"" + path(name) + "\": its name is 256 bytes long, longer than the 255 "
                         "its folder allows");
    EXPECT_TRUE(names().empty());
}

// The signal handling the window program installs, in a child that saves: a
// termination asked for in the middle of a save ends the process by the same signal
// once the save is complete, with no temporary file left; one asked for with no
// save under way ends it at once.
TEST_F(atomic_file_writer_test, a_termination_signal_waits_for_the_save_under_way)
{
    put(path("scene.pelarn"), "old");
    put(path("scene.pelarn.exr"), "old picture");
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        for (const bool saving : {true, false}) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                test::set_termination_actions();
                atomic_file_writer::finish_writes_on_termination();
                if (!saving) {
                    ::raise(signal_number);
                    ::_exit(3);
                }
                try {
                    atomic_commit_group group;
                    {
                        const atomic_commit_group::deferring beside;
                        atomic_file_writer::write_file(path("scene.pelarn.exr"), "new picture");
                    }
                    atomic_file_writer document(path("scene.pelarn"));
                    document.write("new ", 4);
                    ::raise(signal_number);
                    document.write("document", 8);
                    document.commit();
                    group.commit();
                } catch (const std::exception&) {
                    ::_exit(5);
                }
                ::_exit(4);  // the signal ends the process before this
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
            if (saving) {
                EXPECT_EQ(test::read_file(path("scene.pelarn")), "new document");
                EXPECT_EQ(test::read_file(path("scene.pelarn.exr")), "new picture");
            }
            EXPECT_THAT(names(), ::testing::UnorderedElementsAre("scene.pelarn", "scene.pelarn.exr"));
        }
    }
}

// The save that ends inside the termination handler, between its two steps, as a
// save on another thread may; global, since the handler's step takes no arguments.
std::optional<atomic_file_writer> save_ending_in_the_handler;

void end_the_save_in_the_handler()
{
    save_ending_in_the_handler->write("new", 3);
    save_ending_in_the_handler->commit();
    save_ending_in_the_handler.reset();
}

// How a child that saves ended: the signal that ended it, or 100 + its exit code.
int end_of_child(pid_t child)
{
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    if (WIFSIGNALED(status)) return WTERMSIG(status);
    return WIFEXITED(status) ? 100 + WEXITSTATUS(status) : -1;
}

TEST_F(atomic_file_writer_test, a_save_that_ends_while_the_handler_runs_still_ends_the_process)
{
    put(path("scene.pelarn"), "old");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        test::set_termination_actions();
        atomic_file_writer::finish_writes_on_termination();
        save_ending_in_the_handler.emplace(path("scene.pelarn"));
        atomic_file_writer::set_termination_handler_step(&end_the_save_in_the_handler);
        ::raise(SIGTERM);
        ::_exit(4);  // the signal would wait for a save that never comes
    }
    EXPECT_EQ(end_of_child(child), SIGTERM);
    EXPECT_EQ(test::read_file(path("scene.pelarn")), "new");
    EXPECT_THAT(names(), ::testing::ElementsAre("scene.pelarn"));
}

// A termination signal the process was started with ignored (by `nohup`, or as a
// script's background job) stays ignored: the save under way goes on. One it does not
// ignore still waits for the save, and then ends the process.
TEST_F(atomic_file_writer_test, a_termination_signal_the_process_was_started_ignoring_stays_ignored)
{
    for (const int ignored : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(ignored);
        const int caught = ignored == SIGTERM ? SIGHUP : SIGTERM;
        put(path("scene.pelarn"), "old");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            test::set_termination_actions({ignored});
            atomic_file_writer::finish_writes_on_termination();
            try {
                atomic_file_writer document(path("scene.pelarn"));
                document.write("new ", 4);
                ::raise(ignored);
                ::raise(caught);
                document.write("document", 8);
                document.commit();
            } catch (const std::exception&) {
                ::_exit(5);
            }
            ::_exit(4);  // the caught signal ends the process before this
        }
        EXPECT_EQ(end_of_child(child), caught);
        EXPECT_EQ(test::read_file(path("scene.pelarn")), "new document");
        EXPECT_THAT(names(), ::testing::ElementsAre("scene.pelarn"));
    }
}

// The number the next temporary file of this process is named with ("<pid>-<n>" ends
// a temporary name): every writer of the process takes its numbers from one count.
unsigned next_temporary_number(const std::string& folder)
{
    const std::string probe_prefix = ".probe.tmp-" + std::to_string(::getpid()) + "-";
    const atomic_file_writer probe(folder + "/probe");
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, probe_prefix.size(), probe_prefix) == 0)
            return static_cast<unsigned>(std::stoul(name.substr(probe_prefix.size()))) + 1;
    }
    ADD_FAILURE() << "the probe's temporary file is not in " << folder;
    return 0;
}

// A save met by two termination signals, and where it is.
struct second_signal_case {
    int first;
    int second;
    // The length in bytes of the temporary name of the picture saved with the
    // document (its folder is made deep enough), or 0 for "scene.pelarn" in the
    // test's folder. The table of names the second signal removes holds each whole.
    std::size_t picture_temporary_bytes;
    // Temporary names of the document taken already when its writer starts, by
    // files an earlier process of the same id left: the writer stores each name it
    // tries, the taken ones too.
    unsigned names_taken;
};

// "scene.pelarn", or a document in `folder` so named that the temporary name of its
// picture, number `number` of process `pid`, is `bytes` long.
std::string second_signal_document(const std::string& folder, std::size_t bytes, pid_t pid, unsigned number)
{
    if (bytes == 0) return "scene.pelarn";
    const std::size_t decoration = std::string("/.").size() + std::string(".exr.tmp-").size() +
                                   std::to_string(pid).size() + 1 + std::to_string(number).size();
    return std::string(bytes - folder.size() - decoration - std::string(".pelarn").size(), 's') + ".pelarn";
}

// The second signal leaves no temporary file: neither the document's under way nor
// the picture's that waits for it in a commit group; also where their names are as
// long as a name a file is opened by may be, and where the document's writer has
// tried more names than the process ever has files under way, each stored in turn.
// Files of other processes keep their names.
TEST_F(atomic_file_writer_test, a_second_termination_signal_during_a_save_ends_the_process_at_once)
{
    const second_signal_case cases[] = {
        {SIGTERM, SIGINT, 0, 0},         {SIGINT, SIGTERM, 0, 0},         {SIGTERM, SIGTERM, 0, 0},
        {SIGHUP, SIGTERM, 0, 0},         {SIGINT, SIGHUP, 0, 0},          {SIGHUP, SIGHUP, 0, 0},
        {SIGTERM, SIGINT, 100, 0},       {SIGINT, SIGTERM, PATH_MAX - 1, 0}, {SIGHUP, SIGTERM, 0, 20},
        {SIGTERM, SIGHUP, PATH_MAX - 1, 20}};
    for (const second_signal_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second) + ", picture's temporary name of " +
                     std::to_string(c.picture_temporary_bytes) + " bytes, " + std::to_string(c.names_taken) +
                     " names taken");
        // A test folder (TMPDIR) too long for the case gives every case longer names.
        if (c.picture_temporary_bytes != 0 && folder_.size() + 64 > c.picture_temporary_bytes) continue;
        // Down to some 120 bytes above the length asked for, in names of 100 bytes.
        std::string folder = folder_;
        while (folder.size() + 101 + 120 <= c.picture_temporary_bytes) folder += "/" + std::string(100, 'd');
        fs::create_directories(folder);
        // The picture takes the first number the child uses, the document's writer
        // the ones after it.
        const unsigned first_number = next_temporary_number(folder);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        const pid_t saving = child == 0 ? ::getpid() : child;
        const std::string document =
            folder + "/" + second_signal_document(folder, c.picture_temporary_bytes, saving, first_number);
        const auto temporary_name = [&](const std::string& target, unsigned number) {
            return folder + "/." + target.substr(folder.size() + 1) + ".tmp-" + std::to_string(saving) + "-" +
                   std::to_string(number);
        };
        std::vector<std::string> taken;
        for (unsigned i = 0; i < c.names_taken; ++i) taken.push_back(temporary_name(document, first_number + 1 + i));
        if (child == 0) {
            // The earlier files, made here: their names may hold the child's id.
            put(document, "old");
            put(document + ".exr", "old picture");
            for (const std::string& name : taken) put(name, "");
            test::set_termination_actions();
            atomic_file_writer::finish_writes_on_termination();
            try {
                atomic_commit_group group;
                {
                    const atomic_commit_group::deferring beside;
                    atomic_file_writer::write_file(document + ".exr", "new picture");
                }
                atomic_file_writer writer(document);
                writer.write("new ", 4);
                // Both temporary files where the case puts them, or the case is not met.
                const std::string picture_temporary = temporary_name(document + ".exr", first_number);
                if (c.picture_temporary_bytes != 0 && picture_temporary.size() != c.picture_temporary_bytes)
                    ::_exit(6);
                if (::access(picture_temporary.c_str(), F_OK) != 0 ||
                    ::access(temporary_name(document, first_number + 1 + c.names_taken).c_str(), F_OK) != 0)
                    ::_exit(6);
                ::raise(c.first);
                ::raise(c.second);
            } catch (const std::exception&) {
                ::_exit(5);
            }
            ::_exit(4);  // the second signal ends the process before this
        }
        EXPECT_EQ(end_of_child(child), c.second);
        EXPECT_EQ(test::read_file(document), "old");
        EXPECT_EQ(test::read_file(document + ".exr"), "old picture");
        std::vector<std::string> kept = {document, document + ".exr"};
        kept.insert(kept.end(), taken.begin(), taken.end());
        for (std::string& name : kept) name.erase(0, folder.size() + 1);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(folder))
            if (!entry.is_directory()) left.push_back(entry.path().filename().string());
        EXPECT_THAT(left, ::testing::UnorderedElementsAreArray(kept));
        for (const std::string& name : left) fs::remove(folder + "/" + name);
    }
}

TEST_F(atomic_file_writer_test, writing_after_commit_is_refused)
{
    atomic_file_writer writer(path("a.txt"));
    writer.write("a", 1);
    writer.commit();
    EXPECT_THROW_MESSAGE(writer.write("b", 1), std::logic_error, "file already committed");
    EXPECT_EQ(test::read_file(path("a.txt")), "a");
}

} // namespace
} // namespace pelarn

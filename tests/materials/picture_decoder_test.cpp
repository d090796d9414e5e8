// Pictures are decoded in decoder processes: a decoder that crashes, aborts, ends or
// hangs costs one picture, refused with what became of the decoder, and a fresh
// decoder reads the next; a decoder takes no more memory than the program's budget
// allows; and pictures the toolkit decodes read with the toolkit's own pixels,
// however unusual their structure.
#include "materials/picture_decoder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <future>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <memory>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/imaggif.h>
#include <wx/imagpng.h>
#include <wx/mstream.h>
#include <wx/palette.h>

#include "materials/image_handlers.h"
#include "materials/materials_test.h"
#include "materials/picture_decoder_protocol.h"
#include "support/picture_headers.h"

extern char** environ;

namespace pelarn::test {
namespace {

const picture_size_limit small_limit{4096, 1 << 22, 8};

// The entries of a folder of /proc, as numbers (processes, descriptors).
std::vector<int> numbered_entries(const std::string& folder)
{
    std::vector<int> numbers;
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return numbers;
    while (const dirent* entry = ::readdir(listing))
        if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9') numbers.push_back(std::atoi(entry->d_name));
    ::closedir(listing);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

std::string first_line_of(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// This process's children, of every thread: its decoder template and decoders.
std::vector<int> child_processes()
{
    std::vector<int> children;
    for (const int thread : numbered_entries("/proc/self/task")) {
        std::istringstream listed(first_line_of("/proc/self/task/" + std::to_string(thread) + "/children"));
        for (int pid = 0; listed >> pid;) children.push_back(pid);
    }
    return children;
}

// A process's state letter ('Z' for one ended and not reaped).
char state_of(int pid)
{
    const std::string stat = first_line_of("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t after_name = stat.rfind(')');
    return after_name == std::string::npos || after_name + 2 >= stat.size() ? '?' : stat[after_name + 2];
}

std::vector<int> decoder_processes()
{
    std::vector<int> decoders;
    for (const int pid : child_processes())
        if (first_line_of("/proc/" + std::to_string(pid) + "/comm") == "pelarn-decoder" && state_of(pid) != 'Z')
            decoders.push_back(pid);
    return decoders;
}

// The running decoder template: the one child that is no decoder; 0 for none.
int template_process()
{
    std::vector<int> templates;
    for (const int pid : child_processes())
        if (first_line_of("/proc/" + std::to_string(pid) + "/comm") != "pelarn-decoder" && state_of(pid) != 'Z')
            templates.push_back(pid);
    return templates.size() == 1 ? templates.front() : 0;
}

// Waits until `holds` is true, looking every millisecond; false when it was not after
// `seconds`.
bool comes_true_within(const std::function<bool()>& holds, int seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!holds()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Waits until child process `pid` has stopped; false when it had not after `seconds`.
bool stops_within(int pid, int seconds)
{
    return comes_true_within(
        [pid] {
            siginfo_t info{};
            return ::waitid(P_PID, static_cast<id_t>(pid), &info, WSTOPPED | WNOWAIT | WNOHANG) == 0 &&
                   info.si_pid == pid;
        },
        seconds);
}

// Waits for a process (not necessarily a child) to end; false when it had not after
// `seconds`.
bool ends_within(int pid, int seconds)
{
    const int watch = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (watch < 0) return errno == ESRCH;
    pollfd watched{watch, POLLIN, 0};
    int n = 0;
    while ((n = ::poll(&watched, 1, seconds * 1000)) < 0 && errno == EINTR) {}
    ::close(watch);
    return n == 1;
}

// What became of a picture read on a thread of its own.
struct read_outcome {
    bool read = false;
    wxImage picture;
    std::string message; // the refusal's
};

// Reads a picture on a thread of its own and waits for the outcome at most `seconds`,
// far longer than the program's own deadlines let it take. A read still going on
// then fails the test, saying what it waited for, and every process of the program's
// (its decoders and their template) is killed, which ends any wait for one: the test
// ends, failed, rather than hangs.
read_outcome read_within(const std::string& path, int seconds)
{
    const auto outcome = std::make_shared<read_outcome>();
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread reading([path, outcome, done = std::move(done)]() mutable {
        try {
            outcome->picture = read_picture_file(path, small_limit, "failed");
            outcome->read = true;
        } catch (const std::exception& e) {
            outcome->message = message_of(e);
        }
        done.set_value();
    });
    if (finished.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
        ADD_FAILURE() << "the picture was neither read nor refused in " << seconds
                      << " s: the program went on waiting for a decoder process";
        for (const int pid : child_processes()) ::kill(pid, SIGKILL);
        if (finished.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
            std::fprintf(stderr, "the picture was still being read once its decoder processes were killed\n");
            std::_Exit(1);
        }
    }
    reading.join();
    return *outcome;
}

class picture_decoder_test : public materials_test {
protected:
    void TearDown() override
    {
        set_picture_decoder_settings(picture_decoder_settings());
        materials_test::TearDown();
    }

    std::string write(const std::string& name, const std::string& bytes) const
    {
        const std::string path = folder + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // A 3 x 2 picture of distinct pixels as the toolkit writes it.
    static std::string small_png()
    {
        ensure_image_handlers();
        wxImage picture(3, 2);
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 2; ++y) picture.SetRGB(x, y, 80 * x, 200 * y, 40);
        wxMemoryOutputStream out;
        EXPECT_TRUE(picture.SaveFile(out, wxBITMAP_TYPE_PNG));
        std::string bytes(static_cast<std::size_t>(out.GetLength()), '\0');
        out.CopyTo(&bytes[0], bytes.size());
        return bytes;
    }

    // A good picture reads, in full, after whatever went before.
    void expect_good_picture_reads()
    {
        const wxImage read = read_picture_file(write("good.png", small_png()), small_limit, "failed");
        ASSERT_EQ(read.GetSize(), wxSize(3, 2));
        EXPECT_EQ(read.GetRed(2, 1), 160);
        EXPECT_EQ(read.GetGreen(2, 1), 200);
    }
};

struct decoder_fault {
    const char* word;
    const char* reason; // nullptr where the picture reads
};

void PrintTo(const decoder_fault& c, std::ostream* os) { *os << c.word; }

class decoder_fault_test : public picture_decoder_test, public ::testing::WithParamInterface<decoder_fault> {};

TEST_P(decoder_fault_test, refuses_that_picture_and_a_fresh_decoder_reads_the_next)
{
    picture_decoder_settings faulty;
    faulty.program = PELARN_FAULTY_PICTURE_DECODER;
    set_picture_decoder_settings(faulty);
    // The template starts within the default time limit: a busy machine may take
    // longer than the short one below to start a program.
    expect_good_picture_reads();
    // Only the rows about a decoder that keeps the reader waiting need the short limit;
    // the others keep a long one, so that a busy machine cannot turn their refusal into
    // a time-out.
    const std::string reason = GetParam().reason ? GetParam().reason : "";
    faulty.time_limit = reason.find("took longer") != std::string::npos ? 0.5 : 60;
    set_picture_decoder_settings(faulty);
    const std::size_t started = picture_decoders_started();
    expect_good_picture_reads();
    const std::size_t descriptors = numbered_entries("/proc/self/fd").size();
    const std::string path =
        write("faulty.png", small_png() + std::string("pelarn-test-decoder:") + GetParam().word);
    const read_outcome outcome = read_within(path, 30);
    if (GetParam().reason) {
        EXPECT_FALSE(outcome.read);
        EXPECT_EQ(outcome.message, std::string("failed: ") + GetParam().reason);
    } else {
        EXPECT_TRUE(outcome.read) << outcome.message;
    }
    expect_good_picture_reads();
    expect_good_picture_reads();
    // One decoder served the first picture and failed on the second (or on what it
    // said after answering it); one more serves every picture after it. Whatever the
    // failed one sent is closed, and every process it made is reaped.
    EXPECT_EQ(picture_decoders_started(), started + 2);
    EXPECT_LE(decoder_processes().size(), 1u);
    EXPECT_EQ(numbered_entries("/proc/self/fd").size(), descriptors);
    for (const int pid : child_processes()) EXPECT_NE(state_of(pid), 'Z') << pid;
}

INSTANTIATE_TEST_SUITE_P(
    faults, decoder_fault_test,
    ::testing::Values(decoder_fault{"segv", "the picture decoder ended with signal 11 (Segmentation fault) reading it"},
                      decoder_fault{"abort", "the picture decoder ended with signal 6 (Aborted) reading it"},
                      decoder_fault{"exit", "the picture decoder ended with exit code 7 reading it"},
                      decoder_fault{"sleep", "the picture decoder took longer than 0.5 seconds reading it"},
                      decoder_fault{"stop", "the picture decoder took longer than 0.5 seconds reading it"},
                      decoder_fault{"close", "the picture decoder took longer than 0.5 seconds reading it"},
                      // Each refusal of an answer says what was wrong with it (an
                      // answer's head is 48 bytes).
                      decoder_fault{"longer", "the picture decoder answered wrongly: its answer says 55 bytes and 56 came"},
                      decoder_fault{"shorter", "the picture decoder answered wrongly: its answer says 55 bytes and 54 came"},
                      decoder_fault{"turn", "the picture decoder answered out of turn"},
                      decoder_fault{"few", "the picture decoder answered wrongly: it sent 17 bytes of pixels for a "
                                           "picture of 3 x 2 pixels, which takes 18"},
                      decoder_fault{"unsealed", "the picture decoder answered wrongly: the pixel file is not sealed "
                                                "against writing"},
                      decoder_fault{"mapped", "the picture decoder answered wrongly: the pixel file is not sealed "
                                              "against writing"},
                      decoder_fault{"first", "the picture decoder answered wrongly: the pixel file is not sealed "
                                             "against writing"},
                      decoder_fault{"refusal", "the picture decoder answered wrongly: it sent a pixel file with a refusal"},
                      decoder_fault{"two", "the picture decoder answered wrongly: it sent 2 descriptors"},
                      decoder_fault{"claim", "it is too large (16384 x 16384 pixels; the limit is 4096 on each "
                                             "side and 4194304 in all)"},
                      decoder_fault{"palette", "the picture decoder answered wrongly: the palette holds 5,000 "
                                               "colours, more than the 256 a writer indexes"},
                      decoder_fault{"option",
                                    "the picture decoder answered wrongly: an option the readers do not set: FileName"},
                      decoder_fault{"lacking", "the picture decoder answered wrongly: the palette lacks a colour of "
                                               "the pixels"},
                      decoder_fault{"samples", "the picture decoder answered wrongly: it sent the option "
                                               "SamplesPerPixel 64, not the samples of red, green and blue"},
                      // Palette entries are a byte a pixel, wherever they cross.
                      decoder_fault{"thrice-inline", "the picture decoder answered wrongly: it sent 18 bytes of "
                                                     "pixels for a picture of 3 x 2 pixels, which takes 6"},
                      decoder_fault{"thrice-file", "the picture decoder answered wrongly: the pixel file holds 18 "
                                                   "bytes, where the pixels of a picture of 3 x 2 take 6"},
                      // A process the decoder made beside itself ends and is reaped with it.
                      decoder_fault{"sibling", "refused beside a sibling"},
                      // A decoder that speaks after its answer, before the next request or
                      // once it has come, is replaced: its picture and the next ones read.
                      decoder_fault{"chatter", nullptr},
                      decoder_fault{"interrupts", nullptr}),
    [](const ::testing::TestParamInfo<decoder_fault>& info) {
        std::string name = info.param.word;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

// A decoder that refused a damaged picture is ended, with whatever the toolkit's
// decoder leaked or left half filled reading it: the next picture has a fresh one.
TEST_F(picture_decoder_test, a_decoder_that_refused_a_damaged_picture_serves_no_other)
{
    expect_good_picture_reads();
    const std::size_t started = picture_decoders_started();
    std::string damaged = small_png();
    const std::size_t data = damaged.find("IDAT");
    ASSERT_NE(data, std::string::npos);
    // The last byte of its data: the compressed stream's own check.
    const std::size_t length = static_cast<unsigned char>(damaged[data - 1]);
    damaged[data + 3 + length] = static_cast<char>(damaged[data + 3 + length] ^ 0x5a);
    // Its checksums whole: only the decoder finds the damage.
    const std::string path = write("damaged.png", png_with_whole_checksums(damaged));
    EXPECT_THROW(read_picture_file(path, small_limit, "failed"), std::runtime_error);
    // The decoder that read the good picture read the damaged one.
    EXPECT_EQ(picture_decoders_started(), started);
    expect_good_picture_reads();
    expect_good_picture_reads();
    EXPECT_EQ(picture_decoders_started(), started + 1);
}

// A PNG whose header, palette, data or end chunk fails its checksum is one the
// toolkit refuses, as a broken download or a bad disk leaves it: the program refuses
// it from the checksum alone, and no decoder is spent on it. A damaged ancillary
// chunk is the toolkit's to drop, and the picture reads as the toolkit reads it.
TEST_F(picture_decoder_test, a_png_whose_critical_chunk_fails_its_checksum_costs_no_decoder)
{
    ensure_image_handlers();
    wxImage colours(5, 4);
    for (int i = 0; i < 5 * 4 * 3; ++i) colours.GetData()[i] = static_cast<unsigned char>(i * 37);
    wxImage with_alpha = colours.Copy();
    with_alpha.SetAlpha();
    for (int i = 0; i < 5 * 4; ++i) with_alpha.GetAlpha()[i] = static_cast<unsigned char>(i * 11);
    wxImage palette = colours.Copy();
    palette.SetOption(wxIMAGE_OPTION_PNG_FORMAT, wxPNG_TYPE_PALETTE);
    int checked_critical = 0;
    int checked_ancillary = 0;
    for (const wxImage* picture : {&colours, &with_alpha, &palette}) {
        wxMemoryOutputStream out;
        ASSERT_TRUE(picture->SaveFile(out, wxBITMAP_TYPE_PNG));
        std::string png(static_cast<std::size_t>(out.GetLength()), '\0');
        out.CopyTo(&png[0], png.size());
        expect_good_picture_reads();
        for (std::size_t at = 8; at + 12 <= png.size();) {
            const auto byte = [&png](std::size_t i) { return static_cast<std::size_t>(static_cast<unsigned char>(png[i])); };
            const std::size_t length = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
            const std::string type = png.substr(at + 4, 4);
            const bool critical = (byte(at + 4) & 0x20) == 0;
            // The checksum itself damaged, and the last byte of what it covers (in the
            // header, a field after the size, which is checked before anything else; in
            // the end chunk, its type).
            for (const std::size_t damaged_at : {at + 8 + length + 3, at + 8 + length - 1}) {
                std::string damaged = png;
                damaged[damaged_at] = static_cast<char>(damaged[damaged_at] ^ 0x10);
                const std::string path = write("damaged.png", damaged);
                SCOPED_TRACE(type + " damaged at " + std::to_string(damaged_at));
                wxImage toolkit;
                std::string toolkit_fault;
                const bool toolkit_reads = decode_picture_in_process(damaged, wxBITMAP_TYPE_PNG, toolkit, toolkit_fault);
                const std::size_t started = picture_decoders_started();
                if (critical) {
                    EXPECT_FALSE(toolkit_reads);
                    EXPECT_THROW_MESSAGE(read_picture_file(path, small_limit, "failed"), std::runtime_error,
                                         "failed: its chunk \"" + damaged.substr(at + 4, 4) +
                                             "\" is damaged: its checksum does not match its data");
                    EXPECT_EQ(picture_decoders_started(), started);
                    ++checked_critical;
                } else {
                    ASSERT_TRUE(toolkit_reads) << toolkit_fault;
                    const wxImage read = read_picture_file(path, small_limit, "failed");
                    ASSERT_EQ(read.GetSize(), toolkit.GetSize());
                    EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.GetData()), 5 * 4 * 3),
                              std::string(reinterpret_cast<const char*>(toolkit.GetData()), 5 * 4 * 3));
                    ++checked_ancillary;
                }
            }
            at += 12 + length;
        }
    }
    // Every critical chunk of the three (header, palette, data, end) and the sBIT
    // chunk the toolkit writes, each damaged twice where it holds data.
    EXPECT_GE(checked_critical, 3 * 3 * 2);
    EXPECT_GE(checked_ancillary, 3);
}

// A PNG's chunks rebuilt from (type, data) pairs, each with its checksum.
std::string png_of_chunks(const std::vector<std::pair<std::string, std::string>>& chunks)
{
    std::string png("\x89PNG\r\n\x1a\n", 8);
    for (const auto& [type, data] : chunks) png += be32(static_cast<std::uint32_t>(data.size())) + type + data + be32(0);
    return png_with_whole_checksums(png);
}

std::vector<std::pair<std::string, std::string>> chunks_of(const std::string& png)
{
    std::vector<std::pair<std::string, std::string>> chunks;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const auto byte = [&png](std::size_t i) { return static_cast<std::size_t>(static_cast<unsigned char>(png[i])); };
        const std::size_t length = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
        chunks.emplace_back(png.substr(at + 4, 4), png.substr(at + 8, length));
        at += 12 + length;
    }
    return chunks;
}

struct png_damage {
    const char* name;
    std::function<void(std::vector<std::pair<std::string, std::string>>&)> change;
    // The program's reason, or nullptr for a picture that reads as the toolkit reads it.
    const char* reason;
};

// Image data whose compressed stream cannot begin as it does, and a file without
// image data or without its end, are refused by the toolkit whatever else they hold:
// the program refuses them from their chunks alone, and no decoder is spent on them.
TEST_F(picture_decoder_test, a_png_whose_image_data_cannot_begin_or_end_costs_no_decoder)
{
    using chunk_list = std::vector<std::pair<std::string, std::string>>;
    const auto data_begins = [](int method, int flags) {
        return [method, flags](chunk_list& chunks) {
            for (auto& [type, data] : chunks)
                if (type == "IDAT") {
                    data[0] = static_cast<char>(method);
                    data[1] = static_cast<char>(flags);
                    return;
                }
        };
    };
    const auto without = [](const std::string& dropped) {
        return [dropped](chunk_list& chunks) {
            chunks.erase(std::remove_if(chunks.begin(), chunks.end(), [&](const auto& c) { return c.first == dropped; }),
                         chunks.end());
        };
    };
    // The data split after its first `bytes` bytes into two chunks, the header as well.
    const auto split_data = [](std::size_t bytes) {
        return [bytes](chunk_list& chunks) {
            for (auto it = chunks.begin(); it != chunks.end(); ++it)
                if (it->first == "IDAT") {
                    const std::string rest = it->second.substr(bytes);
                    it->second.resize(bytes);
                    chunks.insert(it + 1, {"IDAT", rest});
                    return;
                }
        };
    };
    const char* const no_header = "its image data is damaged: its compressed stream has no valid header";
    const png_damage damages[] = {
        {"check_bits", data_begins(0x78, 0x9d), no_header},
        {"method", data_begins(0x77, 0x85), no_header},
        {"window", data_begins(0x88, 0x1c), no_header},
        {"dictionary", data_begins(0x78, 0xbb), no_header},
        {"small_window", data_begins(0x28, 0x15), nullptr},
        {"header_split", split_data(1), nullptr},
        {"empty_first_data", split_data(0), nullptr},
        {"header_split_and_damaged",
         [&](chunk_list& chunks) {
             data_begins(0x78, 0x9d)(chunks);
             split_data(1)(chunks);
         },
         no_header},
        {"no_data", without("IDAT"), "it holds no image data"},
        {"no_end", without("IEND"), "its data is cut short"},
    };
    const std::string good = small_png();
    expect_good_picture_reads();
    for (const png_damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        chunk_list chunks = chunks_of(good);
        damage.change(chunks);
        const std::string damaged = png_of_chunks(chunks);
        wxImage toolkit;
        std::string toolkit_fault;
        const bool toolkit_reads = decode_picture_in_process(damaged, wxBITMAP_TYPE_PNG, toolkit, toolkit_fault);
        const std::string path = write("damaged.png", damaged);
        const std::size_t started = picture_decoders_started();
        if (damage.reason) {
            EXPECT_FALSE(toolkit_reads);
            EXPECT_THROW_MESSAGE(read_picture_file(path, small_limit, "failed"), std::runtime_error,
                                 std::string("failed: ") + damage.reason);
            EXPECT_EQ(picture_decoders_started(), started);
        } else {
            ASSERT_TRUE(toolkit_reads) << toolkit_fault;
            const wxImage read = read_picture_file(path, small_limit, "failed");
            ASSERT_EQ(read.GetSize(), wxSize(3, 2));
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.GetData()), 18),
                      std::string(reinterpret_cast<const char*>(toolkit.GetData()), 18));
        }
    }
}

// The bytes the toolkit writes of `picture` as `type`.
std::string toolkit_bytes(const wxImage& picture, wxBitmapType type)
{
    wxMemoryOutputStream out;
    EXPECT_TRUE(picture.SaveFile(out, type));
    std::string bytes(static_cast<std::size_t>(out.GetLength()), '\0');
    out.CopyTo(&bytes[0], bytes.size());
    return bytes;
}

// A picture of w x h pixels of `colours` colours, each pixel a colour of the palette it
// holds.
wxImage palette_picture(int w, int h, int colours)
{
    std::vector<unsigned char> red(colours), green(colours), blue(colours);
    for (int i = 0; i < colours; ++i) {
        red[i] = static_cast<unsigned char>(i);
        green[i] = static_cast<unsigned char>(255 - i);
        blue[i] = static_cast<unsigned char>(i * 3);
    }
    wxImage picture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int c = (x + 7 * y) % colours;
            picture.SetRGB(x, y, red[c], green[c], blue[c]);
        }
    picture.SetPalette(wxPalette(colours, red.data(), green.data(), blue.data()));
    return picture;
}

// The palette's colours, three bytes each.
std::string palette_of(const wxImage& picture)
{
    std::string colours;
    for (int i = 0; picture.HasPalette() && i < picture.GetPalette().GetColoursCount(); ++i) {
        unsigned char rgb[3];
        picture.GetPalette().GetRGB(i, &rgb[0], &rgb[1], &rgb[2]);
        colours.append(reinterpret_cast<const char*>(rgb), 3);
    }
    return colours;
}

// A picture reads through its decoder with what the toolkit's reading keeps beside its
// pixels, whether they cross in a memory file (a palette PNG with the resolution most
// PNGs have) or in the answer itself, up to its limit (a GIF of nearly 64 KiB of
// pixels with a palette of 256 colours and a comment of 15,000 characters). A palette
// picture's pixels cross as their palette entries, a byte each.
TEST_F(picture_decoder_test, a_picture_reads_with_what_its_reading_kept_in_a_file_or_beside_pixels_in_the_answer)
{
    ensure_image_handlers();
    wxImage png = palette_picture(300, 300, 40);
    png.SetOption(wxIMAGE_OPTION_PNG_FORMAT, wxPNG_TYPE_PALETTE);
    png.SetOption(wxIMAGE_OPTION_RESOLUTIONUNIT, wxIMAGE_RESOLUTION_CM);
    png.SetOption(wxIMAGE_OPTION_RESOLUTIONX, 118);
    png.SetOption(wxIMAGE_OPTION_RESOLUTIONY, 59);
    wxImage gif = palette_picture(255, 256, 256);
    gif.SetOption(wxIMAGE_OPTION_GIF_COMMENT, wxString(15000, 'c'));
    EXPECT_EQ(inline_pixel_bytes(300, 300, false, true), 0u) << "the PNG's pixels cross in a file";
    EXPECT_GT(inline_pixel_bytes(255, 256, false, true), picture_pixels_inline - 300) << "the GIF's in the answer";
    const std::vector<wxString> options = {wxIMAGE_OPTION_RESOLUTIONUNIT, wxIMAGE_OPTION_RESOLUTIONX,
                                           wxIMAGE_OPTION_RESOLUTIONY, wxIMAGE_OPTION_GIF_COMMENT};
    for (const auto& [name, bytes] : {std::make_pair("palette.png", toolkit_bytes(png, wxBITMAP_TYPE_PNG)),
                                      std::make_pair("comment.gif", toolkit_bytes(gif, wxBITMAP_TYPE_GIF))}) {
        SCOPED_TRACE(name);
        wxImage alone;
        wxMemoryInputStream in(bytes.data(), bytes.size());
        ASSERT_TRUE(alone.LoadFile(in));
        ASSERT_TRUE(alone.HasPalette());
        const wxImage read = read_picture_file(write(name, bytes), small_limit, "failed");
        ASSERT_EQ(read.GetSize(), alone.GetSize());
        EXPECT_EQ(0, std::memcmp(read.GetData(), alone.GetData(), std::size_t(alone.GetWidth()) * alone.GetHeight() * 3));
        EXPECT_EQ(palette_of(read), palette_of(alone));
        for (const wxString& option : options) {
            EXPECT_EQ(read.HasOption(option), alone.HasOption(option)) << option;
            EXPECT_EQ(read.GetOption(option), alone.GetOption(option)) << option;
        }
    }
}

// A decoder that claims a picture far larger than the memory it hands over is refused
// before the program maps or makes anything of that size.
TEST_F(picture_decoder_test, a_claimed_size_costs_the_program_nothing)
{
    picture_decoder_settings faulty;
    faulty.program = PELARN_FAULTY_PICTURE_DECODER;
    set_picture_decoder_settings(faulty);
    const picture_size_limit large_limit{16384, std::uint64_t(1) << 28, 3};
    const auto peak = [] {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.compare(0, 6, "VmHWM:") == 0) return std::stoull(line.substr(6)) << 10;
        return 0ull;
    };
    const auto before = peak();
    const std::string path = write("claim.png", small_png() + "pelarn-test-decoder:claim");
    EXPECT_THROW_MESSAGE(read_picture_file(path, large_limit, "failed"), std::runtime_error,
                         "failed: the picture decoder answered wrongly: the pixel file holds 4,096 bytes, where the "
                         "pixels of a picture of 16384 x 16384 take 805,306,368");
    EXPECT_LT(peak() - before, 64u << 20);
    expect_good_picture_reads();
}

volatile std::sig_atomic_t interruptions = 0;

extern "C" void count_interruption(int) { interruptions = interruptions + 1; }

// A picture of noise, large enough that its file goes to the decoder in a memory file.
std::string noisy_png(int width, int height)
{
    ensure_image_handlers();
    wxImage picture(width, height);
    unsigned char* p = picture.GetData();
    std::uint32_t state = 12345;
    for (int i = 0; i < width * height * 3; ++i) {
        state = state * 1664525u + 1013904223u;
        p[i] = static_cast<unsigned char>(state >> 24);
    }
    wxMemoryOutputStream out;
    EXPECT_TRUE(picture.SaveFile(out, wxBITMAP_TYPE_PNG));
    std::string bytes(static_cast<std::size_t>(out.GetLength()), '\0');
    out.CopyTo(&bytes[0], bytes.size());
    return bytes;
}

// Signals that interrupt the program's waits on a decoder (an interval timer's, with no
// automatic restart) are no ending of the decoder: the pictures read whole, by the
// decoder that read the first.
TEST_F(picture_decoder_test, signals_during_the_waits_end_no_decoder)
{
    picture_decoder_settings faulty;
    faulty.program = PELARN_FAULTY_PICTURE_DECODER;
    set_picture_decoder_settings(faulty);
    expect_good_picture_reads();
    const std::string bytes = noisy_png(200, 200) + "pelarn-test-decoder:slow";
    ASSERT_GT(bytes.size(), 64u << 10);
    wxImage alone;
    {
        wxMemoryInputStream stream(bytes.data(), bytes.size());
        ASSERT_TRUE(alone.LoadFile(stream, wxBITMAP_TYPE_PNG));
    }
    const std::string path = write("slow.png", bytes);
    const std::size_t started = picture_decoders_started();
    struct sigaction counting {};
    counting.sa_handler = &count_interruption;
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGALRM, &counting, &previous), 0);
    interruptions = 0;
    const itimerval often{{0, 200}, {0, 200}};
    ::setitimer(ITIMER_REAL, &often, nullptr);
    std::vector<std::string> read;
    for (int i = 0; i < 4; ++i) {
        try {
            const wxImage picture = read_picture_file(path, small_limit, "failed");
            read.emplace_back(reinterpret_cast<const char*>(picture.GetData()), 200 * 200 * 3);
        } catch (const std::runtime_error& e) {
            read.emplace_back(e.what());
        }
    }
    const itimerval off{};
    ::setitimer(ITIMER_REAL, &off, nullptr);
    ::sigaction(SIGALRM, &previous, nullptr);
    EXPECT_GT(interruptions, 8);
    const std::string expected(reinterpret_cast<const char*>(alone.GetData()), 200 * 200 * 3);
    for (const std::string& pixels : read) EXPECT_TRUE(pixels == expected) << pixels.substr(0, 200);
    EXPECT_EQ(picture_decoders_started(), started);
}

// A message that must wait for room on its socket (the reader behind) waits through
// the signals that interrupt the wait, and goes whole once there is room.
TEST_F(picture_decoder_test, a_message_that_waits_for_room_goes_whole_through_signals)
{
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
    std::string filler(4096, 'f');
    int queued = 0;
    while (::send(ends[0], filler.data(), filler.size(), MSG_DONTWAIT) > 0) ++queued;
    ASSERT_EQ(errno, EAGAIN);
    std::string head(sizeof(picture_answer), 'h');
    std::string body(3000, '\0');
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
    struct sigaction counting {};
    counting.sa_handler = &count_interruption;
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGALRM, &counting, &previous), 0);
    interruptions = 0;
    // The reader makes room once the sender's wait has been interrupted often; it
    // takes none of the signals itself.
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    ::pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
    std::string last;
    std::atomic<bool> gave_up{false};
    std::thread reader([&] {
        while (interruptions < 20 && !gave_up) std::this_thread::yield();
        std::string message(8192, '\0');
        for (int i = 0; i <= queued; ++i) {
            const ssize_t n = ::recv(ends[1], &message[0], message.size(), 0);
            if (n <= 0) break;
            last.assign(message.data(), static_cast<std::size_t>(n));
        }
    });
    ::pthread_sigmask(SIG_UNBLOCK, &alarm, nullptr);
    const itimerval often{{0, 200}, {0, 200}};
    ::setitimer(ITIMER_REAL, &often, nullptr);
    const bool sent = send_message(ends[0], head.data(), head.size(), body.data(), body.size(), -1,
                                   deadline_clock::now() + std::chrono::seconds(600));
    const itimerval off{};
    ::setitimer(ITIMER_REAL, &off, nullptr);
    gave_up = !sent;
    if (!sent) ::shutdown(ends[1], SHUT_RDWR);
    reader.join();
    ::sigaction(SIGALRM, &previous, nullptr);
    EXPECT_TRUE(sent);
    EXPECT_GE(interruptions, 20);
    EXPECT_TRUE(last == head + body) << last.size();
    ::close(ends[0]);
    ::close(ends[1]);
}

// An idle decoder that ended while it waited (killed from outside) is not asked: the
// next picture has a fresh one and reads.
TEST_F(picture_decoder_test, an_idle_decoder_that_was_killed_is_replaced_before_the_next_picture)
{
    expect_good_picture_reads();
    const std::vector<int> idle = decoder_processes();
    ASSERT_EQ(idle.size(), 1u);
    const std::size_t started = picture_decoders_started();
    ASSERT_EQ(::kill(idle.front(), SIGKILL), 0);
    ASSERT_TRUE(ends_within(idle.front(), 60));
    expect_good_picture_reads();
    EXPECT_EQ(picture_decoders_started(), started + 1);
}

// A template killed from outside is replaced once, when the next decoder is wanted:
// that picture reads.
TEST_F(picture_decoder_test, a_template_killed_from_outside_is_replaced_and_the_picture_reads)
{
    expect_good_picture_reads();
    const int killed = template_process();
    ASSERT_GT(killed, 0);
    // No idle decoder: the next picture needs the template.
    set_picture_decoder_settings(picture_decoder_settings());
    ASSERT_EQ(::kill(killed, SIGKILL), 0);
    ASSERT_TRUE(ends_within(killed, 60));
    const std::size_t started = picture_decoders_started();
    expect_good_picture_reads();
    EXPECT_EQ(picture_decoders_started(), started + 1);
    const int replacement = template_process();
    EXPECT_GT(replacement, 0);
    EXPECT_NE(replacement, killed);
}

// A template that does not answer (stopped, or stuck) costs the picture that waited
// for it, refused within its time limit as a decoder that took too long is, and the
// template is ended: a fresh one serves the next picture.
TEST_F(picture_decoder_test, a_stopped_template_costs_one_picture_within_its_time_limit)
{
    expect_good_picture_reads();
    const int stopped = template_process();
    ASSERT_GT(stopped, 0);
    picture_decoder_settings quick;
    quick.time_limit = 0.5;
    // Its idle decoder ended, the next picture needs the template.
    set_picture_decoder_settings(quick);
    ASSERT_EQ(::kill(stopped, SIGSTOP), 0);
    ASSERT_TRUE(stops_within(stopped, 60));
    const read_outcome outcome = read_within(write("good.png", small_png()), 30);
    EXPECT_FALSE(outcome.read);
    EXPECT_EQ(outcome.message, "failed: the picture decoder took longer than 0.5 seconds reading it");
    // Ended and reaped.
    EXPECT_TRUE(ends_within(stopped, 60));
    EXPECT_NE(state_of(stopped), 'Z');
    set_picture_decoder_settings(picture_decoder_settings());
    expect_good_picture_reads();
}

// Whether a thread (/proc/<pid>/task/<thread>) sleeps in poll: waiting for a message.
bool sleeps_in_poll(const std::string& task)
{
    const int call = std::atoi(first_line_of(task + "/syscall").c_str());
#ifdef SYS_poll
    return call == SYS_poll || call == SYS_ppoll;
#else
    return call == SYS_ppoll;
#endif
}

// The stand-in template started by the name `name` (a link to it in `folder`), whose
// decoders name themselves wrongly.
std::string wrongly_naming_template(const std::string& folder, const std::string& name)
{
    const std::string link = folder + "/" + name;
    EXPECT_EQ(::symlink(PELARN_FAULTY_PICTURE_DECODER, link.c_str()), 0);
    return link;
}

// A decoder that names itself only after its picture's deadline, when its template
// has been ended, is still heard of: it is killed and reaped, even one that ignores
// its socket's closing. Twenty such pictures leave no process behind but the template
// started for the next.
TEST_F(picture_decoder_test, decoders_that_name_themselves_after_the_deadline_are_killed_and_reaped)
{
    picture_decoder_settings late;
    late.program = wrongly_naming_template(folder, "faulty-late-1050");
    late.time_limit = 1;
    set_picture_decoder_settings(late);
    const std::string path = write("good.png", small_png());
    for (int picture = 0; picture < 20; ++picture) {
        SCOPED_TRACE(picture);
        // The picture's time runs from a template that is ready, so that its decoder is
        // made at once and names itself within the time the program listens.
        if (picture > 0)
            ASSERT_TRUE(comes_true_within(
                [] {
                    for (const int pid : child_processes())
                        if (sleeps_in_poll("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid)))
                            return true;
                    return false;
                },
                60));
        const read_outcome outcome = read_within(path, 60);
        EXPECT_FALSE(outcome.read);
        EXPECT_EQ(outcome.message, "failed: the picture decoder took longer than 1 seconds reading it");
    }
    const std::vector<int> children = child_processes();
    EXPECT_EQ(children.size(), 1u) << "decoders named late still run";
    for (const int pid : children) EXPECT_NE(state_of(pid), 'Z') << pid;
    // What the program left behind ends with the test.
    if (children.size() > 1)
        for (const int pid : children) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
}

// In a program of its own: 0 when a template whose decoder names `named` in place of
// itself has its picture refused, signals nothing, and leaves no decoder behind; else
// what went wrong.
int verdict_on_a_decoder_named_wrongly(const std::string& program, const std::string& path, int named)
{
    picture_decoder_settings wrong;
    wrong.program = program;
    set_picture_decoder_settings(wrong);
    try {
        read_picture_file(path, small_limit, "failed");
        return 10;
    } catch (const std::runtime_error& e) {
        if (message_of(e) != "failed: the picture decoder \"" + program +
                                 "\" could not be started: its template named process " + std::to_string(named) +
                                 ", which is not a decoder it made")
            return 11;
    }
    // No idle decoder is left to end; the next picture starts the program's own.
    set_picture_decoder_settings(picture_decoder_settings());
    try {
        if (read_picture_file(path, small_limit, "failed").GetSize() != wxSize(3, 2)) return 12;
    } catch (const std::runtime_error&) {
        return 13;
    }
    // The decoders that named another process were ended and reaped: the program's own
    // template and its one decoder run.
    const std::vector<int> children = child_processes();
    for (const int pid : children)
        if (state_of(pid) == 'Z') return 14;
    return children.size() == 2 ? 0 : 15;
}

// A template whose decoder names another process than itself, one of the user's or
// the program itself, has that process left alone: its picture is refused, and the
// decoder that sent the name, a child of the program's, is ended.
TEST_F(picture_decoder_test, a_template_naming_another_process_signals_nothing_and_its_picture_is_refused)
{
    const std::string path = write("good.png", small_png());
    // A process of the user's that is not the program's child.
    int told[2];
    ASSERT_EQ(::pipe(told), 0);
    const pid_t starter = ::fork();
    ASSERT_GE(starter, 0);
    if (starter == 0) {
        const pid_t sleeper = ::fork();
        if (sleeper == 0)
            for (;;) ::pause();
        const int id = sleeper;
        std::_Exit(::write(told[1], &id, sizeof id) == sizeof id ? 0 : 1);
    }
    ::close(told[1]);
    int foreign = 0;
    ASSERT_EQ(::read(told[0], &foreign, sizeof foreign), static_cast<ssize_t>(sizeof foreign));
    ::close(told[0]);
    ASSERT_EQ(::waitpid(starter, nullptr, 0), starter);
    const std::string names_foreign = wrongly_naming_template(folder, "faulty-names-" + std::to_string(foreign));
    const std::string names_parent = wrongly_naming_template(folder, "faulty-names-parent");
    EXPECT_EXIT(std::_Exit(verdict_on_a_decoder_named_wrongly(names_foreign, path, foreign)),
                ::testing::ExitedWithCode(0), "");
    // Alive (one killed and not yet reaped by its parent would be a zombie).
    EXPECT_EQ(::kill(foreign, 0), 0);
    EXPECT_NE(state_of(foreign), 'Z');
    ::kill(foreign, SIGKILL);
    // The program itself: its process ends with its verdict, not with signal 9.
    EXPECT_EXIT(std::_Exit(verdict_on_a_decoder_named_wrongly(names_parent, path, static_cast<int>(::getpid()))),
                ::testing::ExitedWithCode(0), "");
}

// A process's number as the process `pid` of this process's namespace sees it
// (NSpid's last field), for a program run in a namespace of processes of its own.
int number_in_own_namespace(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, 6, "NSpid:") == 0) {
            std::istringstream numbers(line.substr(6));
            int last = 0;
            for (int n = 0; numbers >> n;) last = n;
            return last;
        }
    return 0;
}

// In a program of its own: 0 when three pictures read, and a picture refused by the
// decoder, one that crashed it and one that stopped it are refused, where the
// system-call filter refuses process descriptors with EPERM, as a container's filter
// older than them does; and no decoder is left ended and unreaped. Else what went
// wrong.
// Makes the system refuse process descriptors to this process with `error` from now
// on, as a system-call filter older than them does; false where it cannot.
bool refuse_process_descriptors(int error)
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pidfd_open, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pidfd_send_signal, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<unsigned>(error)),
    };
    sock_fprog refusing{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &refusing) == 0;
}

int verdict_without_process_descriptors(const std::string& good, const std::string& turn, const std::string& segv,
                                        const std::string& stop, const std::string& linger)
{
    if (!refuse_process_descriptors(EPERM)) return 10;
    if (::syscall(SYS_pidfd_open, ::getpid(), 0) >= 0 || errno != EPERM) return 11;
    picture_decoder_settings faulty;
    faulty.program = PELARN_FAULTY_PICTURE_DECODER;
    set_picture_decoder_settings(faulty);
    for (const std::string& path : {good, good, good, turn, segv, good}) {
        try {
            const wxImage read = read_picture_file(path, small_limit, "failed");
            if (path != good || read.GetSize() != wxSize(3, 2)) return 12;
        } catch (const std::runtime_error& e) {
            if (path == good) {
                std::fprintf(stderr, "%s\n", e.what());
                return 13;
            }
        }
    }
    // A decoder that stops ends only by the program's signal.
    faulty.time_limit = 0.5;
    set_picture_decoder_settings(faulty);
    const read_outcome stopped = read_within(stop, 30);
    if (stopped.message != "failed: the picture decoder took longer than 0.5 seconds reading it") return 15;
    // A decoder that closed its socket and ends a little later is heard of as it ends,
    // far from its picture's time limit.
    faulty.time_limit = 600;
    set_picture_decoder_settings(faulty);
    const read_outcome lingered = read_within(linger, 20);
    if (lingered.message != "failed: the picture decoder ended with exit code 7 reading it") return 17;
    const std::vector<int> children = child_processes();
    for (const int pid : children)
        if (state_of(pid) == 'Z') return 14;
    return children.size() == 1 ? 0 : 16;
}

// Where the system refuses process descriptors, decoders are held, ended and reaped
// by their numbers: pictures read, and every decoder ended is reaped.
TEST_F(picture_decoder_test, pictures_read_where_process_descriptors_are_refused)
{
    const std::string good = write("good.png", small_png());
    const std::string turn = write("turn.png", small_png() + "pelarn-test-decoder:turn");
    const std::string segv = write("segv.png", small_png() + "pelarn-test-decoder:segv");
    const std::string stop = write("stop.png", small_png() + "pelarn-test-decoder:stop");
    const std::string linger = write("linger.png", small_png() + "pelarn-test-decoder:linger");
    EXPECT_EXIT(std::_Exit(verdict_without_process_descriptors(good, turn, segv, stop, linger)),
                ::testing::ExitedWithCode(0), "");
}

// In a namespace of processes of its own, where it steers the numbers processes get:
// 0 when a child of the program's given `number` (that of a decoder the program has
// ended) is left alive through the next picture, `good`, which reads; else what went
// wrong, counted from `first`.
int verdict_beside_a_child_numbered(int number, const std::string& good, int first)
{
    if (number <= 1) return first;
    {
        std::ofstream last("/proc/sys/kernel/ns_last_pid");
        last << number - 1;
    }
    const pid_t child = ::fork();
    if (child == 0)
        for (;;) ::pause();
    if (child != number) return first + 1;
    int verdict = 0;
    try {
        if (read_picture_file(good, small_limit, "failed").GetSize() != wxSize(3, 2)) verdict = first + 2;
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        verdict = first + 3;
    }
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) != 0) return first + 4;
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return verdict;
}

// As the first process of a namespace of processes of its own, where it steers the
// numbers processes get: 0 when a decoder that named itself twice and ended, whose
// number a child of the program's then has, leaves that child alive through the next
// picture, which reads; else what went wrong.
int verdict_on_a_stale_naming_in_a_namespace(const std::string& program, const std::string& good,
                                             const std::string& exits)
{
    picture_decoder_settings twice;
    twice.program = program;
    set_picture_decoder_settings(twice);
    try {
        read_picture_file(good, small_limit, "failed");
    } catch (const std::runtime_error&) {
        return 20;
    }
    const std::vector<int> decoders = decoder_processes();
    if (decoders.size() != 1) return 21;
    const int decoder = number_in_own_namespace(decoders.front());
    // The decoder ends, and is reaped; its second naming waits on the template's socket.
    try {
        read_picture_file(exits, small_limit, "failed");
        return 22;
    } catch (const std::runtime_error&) {
    }
    return verdict_beside_a_child_numbered(decoder, good, 23);
}

// In a program of its own, started in namespaces of users and processes of its own;
// 77 where the system makes none.
int verdict_on_a_stale_naming(const std::string& program, const std::string& good, const std::string& exits)
{
    if (::unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0) return 77;
    const pid_t first = ::fork();
    if (first == 0) std::_Exit(verdict_on_a_stale_naming_in_a_namespace(program, good, exits));
    int status = 0;
    if (first < 0 || ::waitpid(first, &status, 0) != first) return 30;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// A naming that answers an earlier request, of a decoder reaped since (one that named
// itself twice), is acted on in no way: the child of the program's that got its
// number is not signalled, and the picture reads.
TEST_F(picture_decoder_test, a_stale_naming_signals_no_child_that_got_its_number)
{
    const std::string program = wrongly_naming_template(folder, "faulty-twice");
    const std::string good = write("good.png", small_png());
    const std::string exits = write("exit.png", small_png() + "pelarn-test-decoder:exit");
    {
        // Whether this system makes namespaces for a program of the user's.
        const pid_t probe = ::fork();
        if (probe == 0) std::_Exit(::unshare(CLONE_NEWUSER | CLONE_NEWPID) == 0 ? 0 : 77);
        int status = 0;
        ASSERT_EQ(::waitpid(probe, &status, 0), probe);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
            GTEST_SKIP() << "this system makes no namespace of processes for a user's program";
    }
    EXPECT_EXIT(std::_Exit(verdict_on_a_stale_naming(program, good, exits)), ::testing::ExitedWithCode(0), "");
}

// Whether this system makes namespaces of users and processes for a program of the
// user's: a test in one is skipped where it does not.
bool namespaces_are_made()
{
    const pid_t probe = ::fork();
    if (probe == 0) std::_Exit(::unshare(CLONE_NEWUSER | CLONE_NEWPID) == 0 ? 0 : 77);
    int status = 0;
    return ::waitpid(probe, &status, 0) == probe && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// As the first process of a namespace of processes of its own, with process
// descriptors refused with `refusal` (0: given): 0 when a decoder that moved back into
// its template's group, idle when the template was ended with its group for a
// malformed naming, leaves alone the child of the program's that got its number, and
// the next picture reads; else what went wrong.
int verdict_on_a_rejoined_decoder_in_a_namespace(const std::string& program, const std::string& rejoin,
                                                  const std::string& stop, const std::string& good, int refusal)
{
    if (refusal != 0 && !refuse_process_descriptors(refusal)) return 40;
    picture_decoder_settings settings;
    settings.program = program;
    set_picture_decoder_settings(settings);
    try {
        read_picture_file(rejoin, small_limit, "failed");
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 41;
    }
    // /proc shows the numbers of the system's namespace; signals take this one's.
    const std::vector<int> decoders = decoder_processes();
    if (decoders.size() != 1) return 42;
    const int rejoined_seen = decoders.front();
    const int rejoined = number_in_own_namespace(rejoined_seen);
    // The rejoined decoder is held by a picture, stopped, while the template is asked
    // for another decoder, which stops before naming itself.
    read_outcome held;
    std::thread holding([&] { held = read_within(stop, 60); });
    if (!comes_true_within([rejoined_seen] { return state_of(rejoined_seen) == 'T'; }, 60)) return 43;
    read_outcome misnamed;
    std::thread asking([&] { misnamed = read_within(good, 60); });
    int naming = 0;
    const bool named_late = comes_true_within(
        [&naming, rejoined_seen] {
            for (const int pid : child_processes())
                if (pid != rejoined_seen && state_of(pid) == 'T') naming = pid;
            return naming != 0;
        },
        60);
    // The rejoined decoder reads its picture and waits, idle; then the naming comes.
    ::kill(rejoined, SIGCONT);
    holding.join();
    if (named_late) ::kill(number_in_own_namespace(naming), SIGCONT);
    asking.join();
    if (!named_late || !held.read) return 44;
    if (misnamed.message != "failed: the picture decoder \"" + program +
                                "\" could not be started: its template sent a naming of 24 bytes, where a naming takes 16")
        return 45;
    if (::kill(rejoined, 0) == 0) return 46;
    return verdict_beside_a_child_numbered(rejoined, good, 47);
}

int verdict_on_a_rejoined_decoder(const std::string& program, const std::string& rejoin, const std::string& stop,
                                  const std::string& good, int refusal)
{
    if (::unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0) return 77;
    const pid_t first = ::fork();
    if (first == 0) std::_Exit(verdict_on_a_rejoined_decoder_in_a_namespace(program, rejoin, stop, good, refusal));
    int status = 0;
    if (first < 0 || ::waitpid(first, &status, 0) != first) return 30;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// A decoder that moved back into its template's process group is ended and reaped
// with the group; the program forgets it then, and never signals its number again,
// which the system may have given another process, with process descriptors or
// without them.
TEST_F(picture_decoder_test, a_decoder_reaped_with_its_templates_group_is_forgotten)
{
    if (!namespaces_are_made()) GTEST_SKIP() << "this system makes no namespace of processes for a user's program";
    const std::string program = wrongly_naming_template(folder, "faulty-stops-long-8");
    const std::string rejoin = write("rejoin.png", small_png() + "pelarn-test-decoder:rejoin");
    const std::string stop = write("stop.png", small_png() + "pelarn-test-decoder:stop");
    const std::string good = write("good.png", small_png());
    for (const int refusal : {0, EPERM, ENOSYS}) {
        SCOPED_TRACE(refusal);
        EXPECT_EXIT(std::_Exit(verdict_on_a_rejoined_decoder(program, rejoin, stop, good, refusal)),
                    ::testing::ExitedWithCode(0), "");
    }
}

struct template_fault {
    const char* name;      // the stand-in template's mode
    double time_limit;
    int pictures;
    const char* reason;    // the refusal's, after the program's name; nullptr for late
    bool names_a_process;  // the reason goes on with the process named
};

void PrintTo(const template_fault& c, std::ostream* os) { *os << c.name; }

class template_fault_test : public picture_decoder_test, public ::testing::WithParamInterface<template_fault> {};

// Whatever a template or its decoders do wrong in naming a decoder, each picture is
// refused with what it was, and every decoder the template made is ended and reaped:
// nothing is left but the template started for the next picture, if any.
TEST_P(template_fault_test, refuses_each_picture_with_its_reason_and_leaves_no_decoder)
{
    const template_fault& fault = GetParam();
    picture_decoder_settings faulty;
    faulty.program = wrongly_naming_template(folder, std::string("faulty-") + fault.name);
    faulty.time_limit = fault.time_limit;
    set_picture_decoder_settings(faulty);
    const std::string path = write("good.png", small_png());
    const std::string refused = "failed: the picture decoder \"" + faulty.program + "\" could not be started: ";
    for (int picture = 0; picture < fault.pictures; ++picture) {
        SCOPED_TRACE(picture);
        const read_outcome outcome = read_within(path, 60);
        EXPECT_FALSE(outcome.read);
        if (!fault.reason)
            EXPECT_EQ(outcome.message, "failed: the picture decoder took longer than 0.5 seconds reading it");
        else if (!fault.names_a_process)
            EXPECT_EQ(outcome.message, refused + fault.reason);
        else {
            const std::string begins = refused + fault.reason;
            const std::string ends = ", which is not a decoder it made";
            EXPECT_TRUE(outcome.message.size() > begins.size() + ends.size() &&
                        outcome.message.compare(0, begins.size(), begins) == 0 &&
                        outcome.message.compare(outcome.message.size() - ends.size(), ends.size(), ends) == 0)
                << outcome.message;
        }
    }
    const std::vector<int> children = child_processes();
    for (const int pid : children) EXPECT_NE(state_of(pid), 'Z') << pid;
    // A late template is replaced for the next picture; any other is ended.
    EXPECT_EQ(children.size(), fault.reason ? 0u : 1u) << "decoders still run";
    if (children.size() > (fault.reason ? 0u : 1u))
        for (const int pid : children) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
}

INSTANTIATE_TEST_SUITE_P(
    namings, template_fault_test,
    ::testing::Values(template_fault{"long-8", 60, 4, "its template sent a naming of 24 bytes, where a naming takes 16", false},
                      template_fault{"long-70000", 60, 2,
                                     "its template sent a naming of 70,016 bytes, where a naming takes 16", false},
                      template_fault{"ends", 60, 4, "its decoder ended before naming itself", false},
                      template_fault{"exits", 60, 1, "its template ended with exit code 9", false},
                      // Decoders that leave the template's group before naming themselves
                      // are not taken, and are ended and reaped all the same.
                      template_fault{"setpgid", 60, 16, "its template named process ", true},
                      template_fault{"setsid", 60, 16, "its template named process ", true},
                      template_fault{"for-child", 60, 2, "its template named process ", true},
                      template_fault{"names-itself", 60, 2, "its template named process ", true},
                      template_fault{"late-1000", 0.5, 2, nullptr, false},
                      template_fault{"several-1000", 0.5, 2, nullptr, false}),
    [](const ::testing::TestParamInfo<template_fault>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

// A template whose decoder names a decoder of the program's that waits for its next
// picture, in place of itself, has that decoder left alone: its picture is refused,
// and the idle decoder lives on.
TEST_F(picture_decoder_test, a_template_naming_an_idle_decoder_leaves_it_alone)
{
    picture_decoder_settings faulty;
    faulty.program = PELARN_FAULTY_PICTURE_DECODER;
    set_picture_decoder_settings(faulty);
    expect_good_picture_reads();
    // A decoder of the faulty program stops in the middle of a picture, so that it is
    // not ended as the settings change, and is idle once it has read it.
    read_outcome held;
    std::thread reading([&] { held = read_within(write("held.png", small_png() + "pelarn-test-decoder:stop"), 60); });
    std::vector<int> decoders;
    ASSERT_TRUE(comes_true_within(
        [&decoders] {
            decoders = decoder_processes();
            return decoders.size() == 1 && state_of(decoders.front()) == 'T';
        },
        60));
    const int idle = decoders.front();
    picture_decoder_settings naming;
    naming.program = wrongly_naming_template(folder, "faulty-names-" + std::to_string(idle));
    naming.time_limit = 5;
    set_picture_decoder_settings(naming);
    ASSERT_EQ(::kill(idle, SIGCONT), 0);
    reading.join();
    ASSERT_TRUE(held.read) << held.message;
    const read_outcome outcome = read_within(write("good.png", small_png()), 60);
    EXPECT_FALSE(outcome.read);
    EXPECT_EQ(outcome.message, "failed: the picture decoder \"" + naming.program + "\" could not be started: its " +
                                   "template named process " + std::to_string(idle) + ", which is not a decoder it made");
    EXPECT_EQ(::kill(idle, 0), 0);
    EXPECT_NE(state_of(idle), 'Z');
    EXPECT_NE(state_of(idle), '?');
}

// A decoder is asked of the template by one picture at a time: a picture that waits
// for another's decoder to be made is refused when its own time is up, not when the
// other's is.
TEST_F(picture_decoder_test, a_picture_waiting_for_the_template_is_refused_within_its_own_time_limit)
{
    expect_good_picture_reads();
    const int stopped = template_process();
    ASSERT_GT(stopped, 0);
    picture_decoder_settings slow;
    slow.time_limit = 60;
    // No idle decoder: each picture needs the template.
    set_picture_decoder_settings(slow);
    ASSERT_EQ(::kill(stopped, SIGSTOP), 0);
    ASSERT_TRUE(stops_within(stopped, 60));
    // The first picture waits for the stopped template, holding it: a thread of this
    // process's, new since, sleeps in poll.
    const auto polling = [] {
        std::vector<int> threads;
        for (const int task : numbered_entries("/proc/self/task"))
            if (sleeps_in_poll("/proc/self/task/" + std::to_string(task))) threads.push_back(task);
        return threads;
    };
    const std::vector<int> polling_before = polling();
    read_outcome first;
    std::thread waiting([&] { first = read_within(write("first.png", small_png()), 120); });
    const bool holding = comes_true_within(
        [&] {
            for (const int task : polling())
                if (std::find(polling_before.begin(), polling_before.end(), task) == polling_before.end()) return true;
            return false;
        },
        60);
    EXPECT_TRUE(holding) << "the first picture did not come to wait for the template";
    if (holding) {
        picture_decoder_settings quick;
        quick.time_limit = 0.5;
        set_picture_decoder_settings(quick);
        const read_outcome second = read_within(write("second.png", small_png()), 30);
        EXPECT_FALSE(second.read);
        EXPECT_EQ(second.message, "failed: the picture decoder took longer than 0.5 seconds reading it");
    }
    ::kill(stopped, SIGCONT);
    waiting.join();
    EXPECT_TRUE(first.read) << first.message;
}

// A decoder of the program used before the settings changed, which finished its
// picture after they did, is not asked for a picture of the new program's.
TEST_F(picture_decoder_test, an_idle_decoder_of_another_program_is_not_asked)
{
    picture_decoder_settings faulty;
    faulty.program = PELARN_FAULTY_PICTURE_DECODER;
    set_picture_decoder_settings(faulty);
    expect_good_picture_reads();
    // The faulty decoder stops in the middle of a picture it then reads in full.
    const std::string held = write("held.png", small_png() + "pelarn-test-decoder:stop");
    read_outcome held_outcome;
    std::thread reading([&] { held_outcome = read_within(held, 60); });
    std::vector<int> decoders;
    ASSERT_TRUE(comes_true_within(
        [&decoders] {
            decoders = decoder_processes();
            return decoders.size() == 1 && state_of(decoders.front()) == 'T';
        },
        60));
    set_picture_decoder_settings(picture_decoder_settings());
    ASSERT_EQ(::kill(decoders.front(), SIGCONT), 0);
    reading.join();
    ASSERT_TRUE(held_outcome.read) << held_outcome.message;
    // The program's own decoder reads what would crash the faulty one.
    const std::size_t started = picture_decoders_started();
    const wxImage read =
        read_picture_file(write("crash.png", small_png() + "pelarn-test-decoder:segv"), small_limit, "failed");
    EXPECT_EQ(read.GetSize(), wxSize(3, 2));
    EXPECT_EQ(picture_decoders_started(), started + 1);
}

// A decoder decodes only what comes as a request: a message that does not begin with
// the request's mark, from whatever wrote to its socket, ends it without an answer.
// The decoder executable started by hand as a template, and a decoder it made: the
// program's side of the conversation spoken by the test.
struct hand_made_decoder {
    pid_t template_pid = -1;
    int template_socket = -1;
    pid_t pid = -1;
    int socket = -1;
};

// Starts the template and asks it for a decoder; false where either failed.
bool make_decoder_by_hand(hand_made_decoder& made, deadline_clock::time_point deadline)
{
    int template_ends[2];
    int decoder_ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, template_ends) != 0 ||
        ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, decoder_ends) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, template_ends[1], 0);
    char* const arguments[] = {const_cast<char*>(PELARN_PICTURE_DECODER), nullptr};
    const int spawned = ::posix_spawn(&made.template_pid, PELARN_PICTURE_DECODER, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(template_ends[1]);
    made.template_socket = template_ends[0];
    made.socket = decoder_ends[0];
    if (spawned != 0) return false;
    decoder_wanted wanted;
    wanted.sequence = 1;
    const bool sent = send_message(made.template_socket, &wanted, sizeof wanted, nullptr, 0, decoder_ends[1], deadline);
    ::close(decoder_ends[1]);
    decoder_made named;
    std::size_t size = 0;
    int carried = -1;
    if (!sent || receive_message(made.template_socket, &named, sizeof named, size, carried, deadline,
                                 std::chrono::microseconds(0)) != receipt::message)
        return false;
    made.pid = static_cast<pid_t>(named.pid);
    return made.pid > 0;
}

// A decoder decodes only what comes as a request: a message that does not begin with
// the request's mark, from whatever wrote to its socket, ends it without an answer.
TEST_F(picture_decoder_test, a_decoder_answers_only_a_message_marked_as_a_request)
{
    const std::string png = small_png();
    for (const bool marked : {true, false}) {
        SCOPED_TRACE(marked ? "marked" : "unmarked");
        const auto deadline = deadline_clock::now() + std::chrono::seconds(60);
        hand_made_decoder made;
        ASSERT_TRUE(make_decoder_by_hand(made, deadline));

        picture_request request;
        if (!marked) request.mark ^= 0x01000000;
        request.type = wxBITMAP_TYPE_PNG;
        request.sequence = 1;
        request.memory_limit = 1 << 28;
        request.size = png.size();
        ASSERT_TRUE(send_message(made.socket, &request, sizeof request, png.data(), png.size(), -1, deadline));
        std::vector<char> answer(sizeof(picture_answer) + picture_pixels_inline);
        std::size_t size = 0;
        int carried = -1;
        const receipt got =
            receive_message(made.socket, answer.data(), answer.size(), size, carried, deadline, std::chrono::microseconds(0));
        ::close(made.socket);
        int status = 0;
        ASSERT_EQ(::waitpid(made.pid, &status, 0), made.pid);
        if (marked) {
            ASSERT_EQ(got, receipt::message);
            picture_answer head;
            std::memcpy(&head, answer.data(), sizeof head);
            EXPECT_EQ(head.decoded, 1u);
            EXPECT_EQ(head.width, 3u);
            // Its socket closed, it ended of its own accord.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        } else {
            EXPECT_EQ(got, receipt::ended);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
        }
        ::close(made.template_socket);
        ASSERT_EQ(::waitpid(made.template_pid, &status, 0), made.template_pid);
    }
}

// A palette picture's pixels cross as their entries, a byte a pixel, whatever their
// size: in the answer for a small picture, in a memory file of one byte a pixel for a
// large one.
TEST_F(picture_decoder_test, a_palette_pictures_pixels_cross_as_entries_in_the_answer_or_a_file)
{
    ensure_image_handlers();
    const auto deadline = deadline_clock::now() + std::chrono::seconds(60);
    hand_made_decoder made;
    ASSERT_TRUE(make_decoder_by_hand(made, deadline));
    std::uint64_t sequence = 0;
    for (const int side : {100, 300}) {
        SCOPED_TRACE(side);
        wxImage picture = palette_picture(side, side, 40);
        picture.SetOption(wxIMAGE_OPTION_PNG_FORMAT, wxPNG_TYPE_PALETTE);
        const std::string png = toolkit_bytes(picture, wxBITMAP_TYPE_PNG);
        ASSERT_LE(png.size(), picture_bytes_inline);
        picture_request request;
        request.type = wxBITMAP_TYPE_PNG;
        request.sequence = ++sequence;
        request.memory_limit = 1 << 28;
        request.size = png.size();
        ASSERT_TRUE(send_message(made.socket, &request, sizeof request, png.data(), png.size(), -1, deadline));
        std::vector<char> answer(sizeof(picture_answer) + picture_pixels_inline + most_keeping_bytes);
        std::size_t size = 0;
        int file = -1;
        ASSERT_EQ(receive_message(made.socket, answer.data(), answer.size(), size, file, deadline,
                                  std::chrono::microseconds(0)),
                  receipt::message);
        picture_answer head;
        std::memcpy(&head, answer.data(), sizeof head);
        const std::size_t pixels = std::size_t(side) * side;
        EXPECT_EQ(head.decoded, 1u);
        EXPECT_EQ(head.pixels_as_entries, 1u);
        EXPECT_EQ(head.palette_colours, 40u);
        const std::size_t in_message = size - sizeof head - head.palette_colours * std::size_t(3) - head.options_size;
        if (inline_pixel_bytes(side, side, false, true) > 0) {
            EXPECT_LT(file, 0);
            EXPECT_EQ(in_message, pixels);
        } else {
            EXPECT_EQ(in_message, 0u);
            struct stat status {};
            ASSERT_GE(file, 0);
            ASSERT_EQ(::fstat(file, &status), 0);
            EXPECT_EQ(std::size_t(status.st_size), pixels);
        }
        if (file >= 0) ::close(file);
    }
    ::close(made.socket);
    ::close(made.template_socket);
    int status = 0;
    EXPECT_EQ(::waitpid(made.pid, &status, 0), made.pid);
    EXPECT_EQ(::waitpid(made.template_pid, &status, 0), made.template_pid);
}

// A decoder holds its socket and the standard outputs, and none of the program's
// descriptors, not even those a child would inherit.
TEST_F(picture_decoder_test, a_decoder_holds_its_socket_and_the_standard_outputs_only)
{
    // The program's own decoder runs, so the one asked for below starts afresh while
    // the descriptor is open.
    expect_good_picture_reads();
    const int inheritable = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(inheritable, 3);
    picture_decoder_settings faulty;
    faulty.program = PELARN_FAULTY_PICTURE_DECODER;
    set_picture_decoder_settings(faulty);
    expect_good_picture_reads();
    ::close(inheritable);
    const std::vector<int> decoders = decoder_processes();
    ASSERT_EQ(decoders.size(), 1u);
    // The decoder closes its picture's memory file once the answer is sent: it holds
    // nothing else when it sleeps waiting for the next request.
    const std::string decoder = std::to_string(decoders.front());
    const auto asleep = [&decoder] {
        const std::string call = first_line_of("/proc/" + decoder + "/task/" + decoder + "/syscall");
#ifdef SYS_poll
        return std::atoi(call.c_str()) == SYS_poll || std::atoi(call.c_str()) == SYS_ppoll;
#else
        return std::atoi(call.c_str()) == SYS_ppoll;
#endif
    };
    for (int looked = 0; looked < 10000 && !asleep(); ++looked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(asleep());
    const std::string folder = "/proc/" + decoder + "/fd";
    std::vector<int> held;
    for (const int fd : numbered_entries(folder)) {
        char target[256] = {};
        const ssize_t n = ::readlink((folder + "/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
        held.push_back(fd);
        if (fd == 0) EXPECT_EQ(std::string(target, 7), "socket:");
    }
    EXPECT_EQ(held, (std::vector<int>{0, 1, 2}));
}

// Refused pictures end their decoders, and each is reaped and its socket closed: a
// hundred leave the program with the descriptors it had and no ended child.
TEST_F(picture_decoder_test, a_hundred_refused_pictures_leave_no_process_or_descriptor_behind)
{
    expect_good_picture_reads();
    std::string damaged = small_png();
    damaged[damaged.find("IDAT") + 5] ^= 0x5a;
    const std::string path = write("damaged.png", damaged);
    const std::size_t descriptors = numbered_entries("/proc/self/fd").size();
    for (int i = 0; i < 100; ++i) EXPECT_THROW(read_picture_file(path, small_limit, "failed"), std::runtime_error);
    expect_good_picture_reads();
    EXPECT_EQ(numbered_entries("/proc/self/fd").size(), descriptors);
    for (const int pid : child_processes()) EXPECT_NE(state_of(pid), 'Z') << pid;
    EXPECT_EQ(decoder_processes().size(), 1u);
}

// In a program whose hard address-space limit is 8 GB and whose core files are allowed
// as far as they may be: 0 when a decoder that takes more memory than its picture may
// is refused for it and a decoder's core file limit is 0; else what went wrong.
int verdict_on_bounds_within_hard_limits(const std::string& hog, const std::string& good)
{
    rlimit core{};
    ::getrlimit(RLIMIT_CORE, &core);
    core.rlim_cur = core.rlim_max;
    ::setrlimit(RLIMIT_CORE, &core);
    const rlimit eight_gigabytes{rlim_t(8) << 30, rlim_t(8) << 30};
    if (::setrlimit(RLIMIT_AS, &eight_gigabytes) != 0) return 10;
    picture_decoder_settings faulty;
    faulty.program = PELARN_FAULTY_PICTURE_DECODER;
    set_picture_decoder_settings(faulty);
    try {
        read_picture_file(hog, small_limit, "failed");
        return 11;
    } catch (const std::runtime_error& e) {
        if (message_of(e) != "failed: the picture decoder ran out of memory reading it") return 12;
    }
    read_picture_file(good, small_limit, "failed");
    const std::vector<int> decoders = decoder_processes();
    if (decoders.size() != 1) return 13;
    std::ifstream limits("/proc/" + std::to_string(decoders.front()) + "/limits");
    for (std::string line; std::getline(limits, line);)
        if (line.compare(0, 18, "Max core file size") == 0) {
            std::istringstream values(line.substr(18));
            std::string soft;
            values >> soft;
            return soft == "0" ? 0 : 14;
        }
    return 15;
}

// A program run within a hard address-space limit (ulimit -v, prlimit --as) still
// holds each decoder to its picture's memory, and a decoder leaves no core file of a
// picture that crashed it however the program allows them.
TEST_F(picture_decoder_test, a_decoder_is_bounded_within_an_inherited_hard_limit_and_dumps_no_core)
{
    const std::string hog = write("hog.png", small_png() + "pelarn-test-decoder:hog");
    const std::string good = write("good.png", small_png());
    EXPECT_EXIT(std::_Exit(verdict_on_bounds_within_hard_limits(hog, good)), ::testing::ExitedWithCode(0), "");
}

// A decoder whose program is killed while it decodes ends with the program, not
// after its picture.
TEST_F(picture_decoder_test, no_decoder_outlives_a_program_killed_during_a_picture)
{
    const std::string path = write("tell.png", small_png() + "pelarn-test-decoder:tell");
    int told[2];
    ASSERT_EQ(::pipe(told), 0);
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        ::dup2(told[1], 2);
        ::close(told[0]);
        picture_decoder_settings faulty;
        faulty.program = PELARN_FAULTY_PICTURE_DECODER;
        faulty.time_limit = 600;
        set_picture_decoder_settings(faulty);
        try {
            read_picture_file(path, small_limit, "failed");
        } catch (...) {
        }
        std::_Exit(0);
    }
    ::close(told[1]);
    std::string line;
    pollfd watched{told[0], POLLIN, 0};
    for (char c = 0; line.find('\n') == std::string::npos;) {
        if (::poll(&watched, 1, 60000) != 1 || ::read(told[0], &c, 1) != 1) break;
        line += c;
    }
    ::close(told[0]);
    ASSERT_EQ(line.compare(0, 9, "decoding "), 0) << line;
    const int decoder = std::atoi(line.c_str() + 9);
    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
    EXPECT_TRUE(ends_within(decoder, 30));
}

// IFF pictures that crash the toolkit's own decoder: 24 planes (true colour) and
// hold-and-modify in 8 planes, each without the colour map the decoder reads anyway.
TEST_F(picture_decoder_test, an_iff_picture_that_crashes_the_toolkits_decoder_is_refused_and_the_program_goes_on)
{
    for (const std::string& bytes : {ilbm_file(8, 4, 24, ""), ilbm_file(8, 4, 8, "", 0x800)}) {
        const std::string path = write("crash.iff", bytes);
        EXPECT_THROW_MESSAGE(read_picture_file(path, small_limit, "failed"), std::runtime_error,
                             "failed: the picture decoder ended with signal 11 (Segmentation fault) reading it");
        expect_good_picture_reads();
    }
}

// A decoder may take what the picture's pixels need and room for its work, no more:
// one that takes 512 MB for a picture of 3 x 2 pixels fails, and only it.
TEST_F(picture_decoder_test, a_decoder_is_held_to_the_memory_its_picture_is_allowed)
{
    picture_decoder_settings faulty;
    faulty.program = PELARN_FAULTY_PICTURE_DECODER;
    set_picture_decoder_settings(faulty);
    const std::string path = write("hog.png", small_png() + "pelarn-test-decoder:hog");
    EXPECT_THROW_MESSAGE(read_picture_file(path, small_limit, "failed"), std::runtime_error,
                         "failed: the picture decoder ran out of memory reading it");
    expect_good_picture_reads();
}

TEST_F(picture_decoder_test, threads_decode_at_once_each_its_own_pictures)
{
    const std::string path = write("shared.png", small_png());
    std::vector<std::thread> threads;
    std::vector<int> read(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&read, &path, t] {
            for (int i = 0; i < 10; ++i)
                read[t] += read_picture_file(path, small_limit, "failed").GetRed(2, 1) == 160 ? 1 : 0;
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(read, std::vector<int>(4, 10));
}

// Valid pictures that structure checks of the past refused, each read as the toolkit
// alone reads it, pixel for pixel.
struct valid_picture {
    const char* name;
    std::function<std::string()> bytes;
};

void PrintTo(const valid_picture& c, std::ostream* os) { *os << c.name; }

class valid_picture_test : public picture_decoder_test, public ::testing::WithParamInterface<valid_picture> {};

TEST_P(valid_picture_test, reads_with_the_pixels_the_toolkit_alone_decodes)
{
    const std::string bytes = GetParam().bytes();
    ensure_image_handlers();
    wxImage alone;
    {
        wxMemoryInputStream stream(bytes.data(), bytes.size());
        ASSERT_TRUE(alone.LoadFile(stream, wxBITMAP_TYPE_ANY));
    }
    const wxImage read = read_picture_file(write(GetParam().name, bytes), small_limit, "failed");
    ASSERT_EQ(read.GetSize(), alone.GetSize());
    const std::size_t pixels = static_cast<std::size_t>(alone.GetWidth()) * alone.GetHeight();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.GetData()), pixels * 3),
              std::string(reinterpret_cast<const char*>(alone.GetData()), pixels * 3));
    ASSERT_EQ(read.HasAlpha(), alone.HasAlpha());
    if (alone.HasAlpha())
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.GetAlpha()), pixels),
                  std::string(reinterpret_cast<const char*>(alone.GetAlpha()), pixels));
    ASSERT_EQ(read.HasMask(), alone.HasMask());
    if (alone.HasMask()) {
        EXPECT_EQ(read.GetMaskRed(), alone.GetMaskRed());
        EXPECT_EQ(read.GetMaskGreen(), alone.GetMaskGreen());
        EXPECT_EQ(read.GetMaskBlue(), alone.GetMaskBlue());
    }
}

// A picture of many colours, as the toolkit's XPM writer writes it: with this many
// colours its pixel keys hold '*' and '/'.
std::string many_colour_xpm()
{
    ensure_image_handlers();
    wxImage picture(100, 50);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) picture.SetRGB(x, y, x * 2, y * 5, (x * y) % 251);
    wxMemoryOutputStream out;
    EXPECT_TRUE(picture.SaveFile(out, wxBITMAP_TYPE_XPM));
    std::string bytes(static_cast<std::size_t>(out.GetLength()), '\0');
    out.CopyTo(&bytes[0], bytes.size());
    EXPECT_NE(bytes.find("*/"), std::string::npos);
    return bytes;
}

// A 2 x 2 bitmap of 24 bits a pixel with an info header of `header_size` bytes.
std::string bitmap_with_header(std::uint32_t header_size)
{
    std::string header = le32(header_size) + le32(2) + le32(2) + le16(1) + le16(24) + le32(0) + le32(16);
    header += std::string(header_size - header.size(), '\0');
    const std::string pixels = picture_bytes({255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 0, 9, 9, 9, 0});
    return "BM" + le32(static_cast<std::uint32_t>(14 + header.size() + pixels.size())) + le32(0) +
           le32(static_cast<std::uint32_t>(14 + header.size())) + header + pixels;
}

// A run-length coded bitmap of 8 bits a pixel, 4 x 2, whose rows end but whose
// picture has no end-of-bitmap escape.
std::string unended_rle8_bitmap()
{
    const std::string palette = picture_bytes({0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0});
    const std::string pixels = picture_bytes({4, 1, 0, 0, 2, 2, 2, 0, 0, 0});
    const std::string header = le32(40) + le32(4) + le32(2) + le16(1) + le16(8) + le32(1) +
                               le32(static_cast<std::uint32_t>(pixels.size())) + le32(0) + le32(0) + le32(3) + le32(0);
    return "BM" + le32(static_cast<std::uint32_t>(14 + 40 + palette.size() + pixels.size())) + le32(0) +
           le32(static_cast<std::uint32_t>(14 + 40 + palette.size())) + header + palette + pixels;
}

std::string colour_map(int entries)
{
    std::string map;
    for (int i = 0; i < entries; ++i) map += picture_bytes({i * 7 % 256, i * 13 % 256, i * 29 % 256});
    return map;
}

// A square picture of noise with an alpha channel of noise, as the toolkit writes it:
// from 256 x 256 pixels on, its pixels cross in a memory file.
std::string transparent_png(int side)
{
    ensure_image_handlers();
    wxImage picture(side, side);
    picture.SetAlpha();
    std::uint32_t state = 777;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<unsigned char>(state >> 24);
    };
    for (int i = 0; i < side * side * 3; ++i) picture.GetData()[i] = next();
    for (int i = 0; i < side * side; ++i) picture.GetAlpha()[i] = next();
    wxMemoryOutputStream out;
    EXPECT_TRUE(picture.SaveFile(out, wxBITMAP_TYPE_PNG));
    std::string bytes(static_cast<std::size_t>(out.GetLength()), '\0');
    out.CopyTo(&bytes[0], bytes.size());
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    formats, valid_picture_test,
    ::testing::Values(
        valid_picture{"star_and_slash_keys.xpm",
                      [] {
                          return std::string("/* XPM */\nstatic const char *p[] = {\n\"2 2 2 1\",\n"
                                             "\"* c #FF0000\",\n\"/ c #0000FF\",\n\"*/\",\n\"/*\"\n};\n");
                      }},
        valid_picture{"written_by_the_toolkit.xpm", many_colour_xpm},
        valid_picture{"extensions_on_the_last_row.xpm",
                      [] {
                          return std::string("/* XPM */\nstatic char *p[] = {\n\"2 1 1 1 XPMEXT\",\n"
                                             "\"a c #FF0000\",\n\"aa\", \"XPMEXT ext\", \"XPMENDEXT\"\n};\n");
                      }},
        valid_picture{"extra_half_brite.iff", [] { return ilbm_file(8, 4, 6, colour_map(32), 0x80); }},
        valid_picture{"ham6.iff", [] { return ilbm_file(8, 4, 6, colour_map(16), 0x800); }},
        valid_picture{"ham8.iff", [] { return ilbm_file(8, 4, 8, colour_map(64), 0x800); }},
        valid_picture{"short_map.iff", [] { return ilbm_file(8, 4, 4, colour_map(8)); }},
        valid_picture{"os2_header.bmp", [] { return bitmap_with_header(64); }},
        valid_picture{"unended_rle8.bmp", unended_rle8_bitmap},
        valid_picture{"transparent_256.png", [] { return transparent_png(256); }},
        valid_picture{"transparent_1024.png", [] { return transparent_png(1024); }},
        valid_picture{"long_comments.ppm",
                      [] { return "P6\n#" + std::string(70000, 'c') + "\n2 1\n255\n" + picture_bytes({1, 2, 3, 4, 5, 6}); }}),
    [](const ::testing::TestParamInfo<valid_picture>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '.', '_');
        return name;
    });

} // namespace
} // namespace pelarn::test

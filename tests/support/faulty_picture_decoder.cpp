// A picture decoder process for the tests of the decoder's handling: it decodes as
// the program's does, except a file that holds one of the words below, which makes it
// fail the way a toolkit decoder can, or answer the way a broken decoder would.
//   "pelarn-test-decoder:segv"      ends it with SIGSEGV
//   "pelarn-test-decoder:abort"     aborts it
//   "pelarn-test-decoder:sleep"     keeps it busy for ten minutes
//   "pelarn-test-decoder:tell"      writes "decoding <pid>" on standard error, then sleeps
//   "pelarn-test-decoder:exit"      ends it with exit code 7
//   "pelarn-test-decoder:hog"       makes it take 512 MB before it decodes
//   "pelarn-test-decoder:slow"      waits 50 ms before it decodes
//   "pelarn-test-decoder:stop"      stops it (SIGSTOP): it reads and answers nothing more
//   "pelarn-test-decoder:close"     closes its socket and sleeps
//   "pelarn-test-decoder:longer"    answers with a byte more than its answer says
//   "pelarn-test-decoder:shorter"   answers with a byte fewer than its answer says
//   "pelarn-test-decoder:turn"      answers with the next request's sequence number
//   "pelarn-test-decoder:option"    answers a picture of 1 x 1 pixel with an option no
//                                   reader of the toolkit sets (its file name)
//   "pelarn-test-decoder:lacking"   answers a picture of 1 x 1 pixel with a palette of 2
//                                   colours, none of them its own
//   "pelarn-test-decoder:samples"   answers a picture of 1 x 1 pixel with 64 TIFF
//                                   samples per pixel
//   "pelarn-test-decoder:claim"     answers a picture of 16384 x 16384 pixels whose
//                                   memory file holds one page
//   "pelarn-test-decoder:few"       answers a picture of 3 x 2 pixels with a byte of
//                                   its pixels missing from the message
//   "pelarn-test-decoder:palette"   answers a picture of 1 x 1 pixel with a palette of
//                                   5,000 colours
//   "pelarn-test-decoder:thrice-inline"  answers a picture of 3 x 2 pixels as entries of
//                                   a palette of one colour, with 18 bytes of entries
//   "pelarn-test-decoder:thrice-file"    the same, the 18 bytes in a sealed memory file
//   "pelarn-test-decoder:sibling"   makes a sibling (a child of the program's, in its
//                                   process group) that ends at once, then refuses the
//                                   picture
//   "pelarn-test-decoder:linger"    closes its socket and ends with exit code 7 a fifth
//                                   of a second later
//   "pelarn-test-decoder:rejoin"    moves back into its template's process group, then
//                                   decodes
// and, answering with the picture's own pixels in a memory file:
//   "pelarn-test-decoder:unsealed"  a file it never sealed
//   "pelarn-test-decoder:mapped"    a file it keeps mapped for writing, which therefore
//                                   cannot be sealed against writing (sealed against
//                                   all else), and whose pixels it rewrites after
//                                   answering
//   "pelarn-test-decoder:first"     a file sealed against all but writing, whose first
//                                   bytes it rewrites after answering, as the heap's
//                                   words in front of a block of 256 MB would read
//   "pelarn-test-decoder:refusal"   a refusal carrying a file
//   "pelarn-test-decoder:two"       two sealed files
// and, answering right with the picture's own pixels in the message:
//   "pelarn-test-decoder:chatter"   then sends an unasked message of 8 bytes at once
//   "pelarn-test-decoder:interrupts" then sends an unasked message of 8 bytes once the
//                                   next request has come, before reading it
// A wrong answer is otherwise well formed, and the decoder then waits to be ended.
// Its template, started by a name (a link to it) that ends as below, makes decoders
// that name themselves wrongly:
//   "-late-<ms>"      each names itself <ms> milliseconds after it was made, then
//                     waits, its socket's closing ignored, until it is killed
//   "-several-<ms>"   each makes two more decoders beside itself, children of the
//                     program's as it is, and the three do as "-late-<ms>"
//   "-names-<pid>"    each names process <pid>, then serves as any decoder
//   "-names-parent"   each names its parent, the program, then serves as any decoder
//   "-twice"          each names itself twice, then serves as any decoder
//   "-long-<n>"       each sends a naming <n> bytes longer than a naming, then serves
//   "-ends"           each ends before naming itself
//   "-setpgid"        each leaves the template's process group for one of its own,
//                     then names itself and serves as any decoder
//   "-setsid"         each starts a session of its own, then does the same
//   "-stops-long-<n>" the first names itself right; each later one stops itself
//                     (SIGSTOP) and, let go on, sends a naming <n> bytes longer
// or names them itself, each decoder then serving without naming itself:
//   "-for-child"      names the decoder it made
//   "-names-itself"   names itself
// or ends with exit code 9 as it starts:
//   "-exits"
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/init.h>

#include "materials/image_handlers.h"
#include "materials/picture_decoder.h"
#include "materials/picture_decoder_protocol.h"
#include "util/system_memory.h"

namespace {

[[noreturn]] void answer_and_wait(pelarn::picture_answer answer, const std::string& said, int file)
{
    pelarn::send_message(0, &answer, sizeof answer, said.data(), said.size(), file,
                         pelarn::deadline_clock::time_point::max());
    for (;;) ::pause();
}

[[noreturn]] void answer_wrongly(const std::string& how)
{
    pelarn::picture_answer answer;
    answer.sequence = pelarn::picture_request_being_served().sequence;
    const std::string said = "refused";
    answer.fault_size = static_cast<std::uint32_t>(said.size());
    answer.message_size = sizeof answer + said.size();
    if (how == "longer") answer_and_wait(answer, said + "!", -1);
    if (how == "shorter") answer_and_wait(answer, said.substr(1), -1);
    if (how == "turn") {
        ++answer.sequence;
        answer_and_wait(answer, said, -1);
    }
    if (how == "few") {
        answer.decoded = 1;
        answer.width = 3;
        answer.height = 2;
        answer.fault_size = 0;
        const std::string pixels(3 * 2 * 3 - 1, '\x7f');
        answer.message_size = sizeof answer + pixels.size();
        answer_and_wait(answer, pixels, -1);
    }
    if (how == "palette") {
        answer.decoded = 1;
        answer.width = 1;
        answer.height = 1;
        answer.fault_size = 0;
        answer.palette_colours = 5000;
        const std::string pixel_and_palette(3 + 5000 * 3, '\x7f');
        answer.message_size = sizeof answer + pixel_and_palette.size();
        answer_and_wait(answer, pixel_and_palette, -1);
    }
    if (how == "option") {
        answer.decoded = 1;
        answer.width = 1;
        answer.height = 1;
        answer.fault_size = 0;
        const std::string option("FileName\0/etc/passwd\0", 21);
        answer.options_size = static_cast<std::uint32_t>(option.size());
        answer.message_size = sizeof answer + 3 + option.size();
        answer_and_wait(answer, "\x7f\x7f\x7f" + option, -1);
    }
    if (how == "lacking" || how == "samples") {
        answer.decoded = 1;
        answer.width = 1;
        answer.height = 1;
        answer.fault_size = 0;
        std::string kept;
        if (how == "samples") {
            kept = std::string("SamplesPerPixel\0" "64\0", 19);
            answer.options_size = static_cast<std::uint32_t>(kept.size());
        } else {
            answer.palette_colours = 2;
            for (int i = 0; i < answer.palette_colours; ++i) kept += std::string(3, static_cast<char>(i));
        }
        answer.message_size = sizeof answer + 3 + kept.size();
        answer_and_wait(answer, "\x7f\x7f\x7f" + kept, -1);
    }
    if (how == "thrice-inline" || how == "thrice-file") {
        // Entries of the palette's one colour, three times as many bytes as the
        // picture has pixels.
        answer.decoded = 1;
        answer.width = 3;
        answer.height = 2;
        answer.fault_size = 0;
        answer.pixels_as_entries = 1;
        answer.palette_colours = 1;
        const std::string entries(3 * 2 * 3, '\0');
        const std::string palette("\x10\x20\x30", 3);
        if (how == "thrice-inline") {
            answer.message_size = sizeof answer + entries.size() + palette.size();
            answer_and_wait(answer, entries + palette, -1);
        }
        const int file = ::memfd_create("entries", MFD_ALLOW_SEALING);
        if (file < 0 || ::pwrite(file, entries.data(), entries.size(), 0) != static_cast<ssize_t>(entries.size()) ||
            !pelarn::seal_memory_file(file))
            std::abort();
        answer.message_size = sizeof answer + palette.size();
        answer_and_wait(answer, palette, file);
    }
    // "claim"
    const int file = ::memfd_create("claim", MFD_ALLOW_SEALING);
    if (::ftruncate(file, 4096) != 0) std::abort();
    if (!pelarn::seal_memory_file(file)) std::abort();
    answer.decoded = 1;
    answer.width = 16384;
    answer.height = 16384;
    answer.fault_size = 0;
    answer.message_size = sizeof answer;
    answer_and_wait(answer, std::string(), file);
}

// The seals a decoder can add to a file it still writes to.
constexpr int all_but_writing = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;

// A memory file holding `picture`'s pixels as a decoder lays them out.
int pixels_file(const wxImage& picture, pelarn::picture_answer& answer)
{
    answer.decoded = 1;
    answer.width = static_cast<std::uint32_t>(picture.GetWidth());
    answer.height = static_cast<std::uint32_t>(picture.GetHeight());
    answer.alpha = picture.HasAlpha() ? 1 : 0;
    answer.fault_size = 0;
    answer.message_size = sizeof answer;
    pelarn::picture_pixel_layout layout;
    if (!pelarn::pixel_layout_of(answer.width, answer.height, answer.alpha, layout)) std::abort();
    const int file = ::memfd_create("pixels", MFD_ALLOW_SEALING);
    const std::size_t colour = std::size_t(answer.width) * answer.height * 3;
    if (file < 0 || ::ftruncate(file, static_cast<off_t>(layout.file_size)) != 0 ||
        ::pwrite(file, picture.GetData(), colour, 0) != static_cast<ssize_t>(colour) ||
        (answer.alpha && ::pwrite(file, picture.GetAlpha(), colour / 3, static_cast<off_t>(colour)) !=
                             static_cast<ssize_t>(colour / 3)))
        std::abort();
    return file;
}

[[noreturn]] void answer_with_file(const std::string& how, const wxImage& picture)
{
    pelarn::picture_answer answer;
    answer.sequence = pelarn::picture_request_being_served().sequence;
    const int file = pixels_file(picture, answer);
    const auto forever = pelarn::deadline_clock::time_point::max();
    if (how == "unsealed") answer_and_wait(answer, std::string(), file);
    if (how == "refusal") {
        const std::string said = "refused";
        answer.decoded = 0;
        answer.fault_size = static_cast<std::uint32_t>(said.size());
        answer.message_size = sizeof answer + said.size();
        answer_and_wait(answer, said, file);
    }
    if (how == "two") {
        if (!pelarn::seal_memory_file(file)) std::abort();
        const int files[2] = {file, ::dup(file)};
        iovec part{&answer, sizeof answer};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof files)] = {};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* carried = CMSG_FIRSTHDR(&message);
        carried->cmsg_level = SOL_SOCKET;
        carried->cmsg_type = SCM_RIGHTS;
        carried->cmsg_len = CMSG_LEN(sizeof files);
        std::memcpy(CMSG_DATA(carried), files, sizeof files);
        if (::sendmsg(0, &message, MSG_NOSIGNAL) < 0) std::abort();
        for (;;) ::pause();
    }
    const std::size_t size = static_cast<std::size_t>(::lseek(file, 0, SEEK_END));
    if (how == "mapped") {
        // Kept from before the answer, as a decoder taken over by its picture could.
        void* pixels = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
        if (pixels == MAP_FAILED) std::abort();
        // Nothing may seal against writing what is mapped for writing.
        if (pelarn::seal_memory_file(file) || ::fcntl(file, F_ADD_SEALS, all_but_writing) != 0) std::abort();
        pelarn::send_message(0, &answer, sizeof answer, nullptr, 0, file, forever);
        std::memset(pixels, 85, size);
        for (;;) ::pause();
    }
    // "first"
    if (::fcntl(file, F_ADD_SEALS, all_but_writing) != 0) std::abort();
    pelarn::send_message(0, &answer, sizeof answer, nullptr, 0, file, forever);
    const std::size_t words[2] = {0, (std::size_t(256) << 20) | 2};
    if (::pwrite(file, words, sizeof words, 0) != static_cast<ssize_t>(sizeof words)) std::abort();
    for (;;) ::pause();
}

// Answers `picture` right, its pixels in the message, then speaks out of turn: at once,
// or once the next request has come. It then waits to be ended.
[[noreturn]] void answer_then_chatter(const std::string& how, const wxImage& picture)
{
    pelarn::picture_answer answer;
    answer.sequence = pelarn::picture_request_being_served().sequence;
    answer.decoded = 1;
    answer.width = static_cast<std::uint32_t>(picture.GetWidth());
    answer.height = static_cast<std::uint32_t>(picture.GetHeight());
    const std::string pixels(reinterpret_cast<const char*>(picture.GetData()), std::size_t(answer.width) * answer.height * 3);
    answer.message_size = sizeof answer + pixels.size();
    const auto forever = pelarn::deadline_clock::time_point::max();
    if (!pelarn::send_message(0, &answer, sizeof answer, pixels.data(), pixels.size(), -1, forever)) std::abort();
    if (how == "interrupts" && !pelarn::wait_readable(0, forever)) std::abort();
    const std::uint64_t unasked = 0x6368617474657221;
    pelarn::send_message(0, &unasked, sizeof unasked, nullptr, 0, -1, forever);
    for (;;) ::pause();
}

// The template's process group, which its decoders start in.
pid_t template_group = 0;

bool decode_faultily(const std::string& bytes, int type, wxImage& picture, std::string& fault)
{
    const auto holds = [&bytes](const char* word) {
        return bytes.find(std::string("pelarn-test-decoder:") + word) != std::string::npos;
    };
    if (holds("segv")) std::raise(SIGSEGV);
    if (holds("abort")) std::abort();
    if (holds("sleep")) std::this_thread::sleep_for(std::chrono::minutes(10));
    if (holds("tell")) {
        const std::string told = "decoding " + std::to_string(::getpid()) + "\n";
        if (::write(2, told.data(), told.size()) < 0) std::abort();
        std::this_thread::sleep_for(std::chrono::minutes(10));
    }
    if (holds("exit")) ::_exit(7);
    if (holds("hog")) {
        std::vector<char> taken(std::size_t(512) << 20, 1);
        if (taken.back() != 1) return false;
    }
    if (holds("slow")) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (holds("stop")) std::raise(SIGSTOP);
    if (holds("close")) {
        ::close(0);
        std::this_thread::sleep_for(std::chrono::minutes(10));
    }
    if (holds("sibling")) {
        if (::syscall(SYS_clone, CLONE_PARENT | SIGCHLD, nullptr, nullptr, nullptr, nullptr) == 0) ::_exit(0);
        fault = "refused beside a sibling";
        return false;
    }
    if (holds("linger")) {
        ::close(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::_exit(7);
    }
    if (holds("rejoin") && ::setpgid(0, template_group) != 0) std::abort();
    for (const char* how : {"longer", "shorter", "turn", "few", "option", "palette", "lacking", "samples",
                            "thrice-inline", "thrice-file", "claim"})
        if (holds(how)) answer_wrongly(how);
    if (!pelarn::decode_picture_in_process(bytes, type, picture, fault)) return false;
    for (const char* how : {"unsealed", "mapped", "first", "refusal", "two"})
        if (holds(how)) answer_with_file(how, picture);
    for (const char* how : {"chatter", "interrupts"})
        if (holds(how)) answer_then_chatter(how, picture);
    return true;
}

// How the template's decoders name themselves: from the name it was started by.
std::string naming;

// The number after `mode` in the naming, or -1 where the naming has no such mode.
long long naming_number(const char* mode)
{
    const std::size_t at = naming.rfind(mode);
    return at == std::string::npos ? -1 : std::atoll(naming.c_str() + at + std::strlen(mode));
}

bool naming_ends_with(const std::string& mode)
{
    return naming.size() >= mode.size() && naming.compare(naming.size() - mode.size(), mode.size(), mode) == 0;
}

// How many decoders the template made before: in a decoder, those before it.
int decoders_made = 0;

bool name_wrongly(int socket, const pelarn::decoder_made& made, bool by_template)
{
    pelarn::decoder_made said = made;
    const auto forever = pelarn::deadline_clock::time_point::max();
    const bool template_names = naming_ends_with("-for-child") || naming_ends_with("-names-itself");
    if (by_template) {
        ++decoders_made;
        if (naming_ends_with("-names-itself")) said.pid = ::getpid();
        return !template_names || pelarn::send_message(socket, &said, sizeof said, nullptr, 0, -1, forever);
    }
    if (template_names) return true;
    if (naming_ends_with("-ends")) return false;
    if (naming_ends_with("-setpgid") && ::setpgid(0, 0) != 0) std::abort();
    if (naming_ends_with("-setsid") && ::setsid() < 0) std::abort();
    const long long stops_longer = naming_number("-stops-long-");
    if (stops_longer >= 0) {
        if (decoders_made == 0)
            return pelarn::send_message(socket, &said, sizeof said, nullptr, 0, -1, forever);
        std::raise(SIGSTOP);
        const std::string more(static_cast<std::size_t>(stops_longer), 'x');
        return pelarn::send_message(socket, &said, sizeof said, more.data(), more.size(), -1, forever);
    }
    const long long several = naming_number("-several-");
    const long long late = several >= 0 ? several : naming_number("-late-");
    if (late >= 0) {
        for (int more = 0; several >= 0 && more < 2; ++more)
            if (::syscall(SYS_clone, CLONE_PARENT | SIGCHLD, nullptr, nullptr, nullptr, nullptr) == 0) break;
        said.pid = ::getpid();
        std::this_thread::sleep_for(std::chrono::milliseconds(late));
        pelarn::send_message(socket, &said, sizeof said, nullptr, 0, -1, forever);
        for (;;) ::pause();
    }
    const long long longer = naming_number("-long-");
    if (longer >= 0) {
        const std::string more(static_cast<std::size_t>(longer), 'x');
        return pelarn::send_message(socket, &said, sizeof said, more.data(), more.size(), -1, forever);
    }
    const std::size_t names = naming.rfind("-names-");
    if (names != std::string::npos) {
        const std::string named = naming.substr(names + 7);
        said.pid = named == "parent" ? ::getppid() : std::atoll(named.c_str());
    }
    const int times = naming_ends_with("-twice") ? 2 : 1;
    bool sent = true;
    for (int i = 0; i < times; ++i) sent = sent && pelarn::send_message(socket, &said, sizeof said, nullptr, 0, -1, forever);
    return sent;
}

} // namespace

int main(int argc, char** argv)
{
    wxApp::SetInitializerFunction(nullptr);
    wxInitializer base(argc, argv);
    pelarn::ensure_image_handlers();
    naming = argc > 0 ? argv[0] : "";
    naming = naming.substr(naming.rfind('/') + 1);
    template_group = ::getpgrp();
    if (naming_ends_with("-exits")) return 9;
    return pelarn::run_picture_decoder_template(STDIN_FILENO, &decode_faultily, &name_wrongly);
}

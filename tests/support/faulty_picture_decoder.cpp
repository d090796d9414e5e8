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
//   "pelarn-test-decoder:claim"     answers a picture of 16384 x 16384 pixels whose
//                                   memory file holds one page
//   "pelarn-test-decoder:few"       answers a picture of 3 x 2 pixels with a byte of
//                                   its pixels missing from the message
// A wrong answer is otherwise well formed, and the decoder then waits to be ended.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/init.h>

#include "materials/image_handlers.h"
#include "materials/picture_decoder.h"
#include "materials/picture_decoder_protocol.h"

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
    // "claim"
    const int file = ::memfd_create("claim", MFD_ALLOW_SEALING);
    if (::ftruncate(file, 4096) != 0) std::abort();
    ::fcntl(file, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL);
    answer.decoded = 1;
    answer.width = 16384;
    answer.height = 16384;
    answer.fault_size = 0;
    answer.message_size = sizeof answer;
    answer_and_wait(answer, std::string(), file);
}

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
    for (const char* how : {"longer", "shorter", "turn", "few", "option", "claim"})
        if (holds(how)) answer_wrongly(how);
    return pelarn::decode_picture_in_process(bytes, type, picture, fault);
}

} // namespace

int main(int argc, char** argv)
{
    wxApp::SetInitializerFunction(nullptr);
    wxInitializer base(argc, argv);
    pelarn::ensure_image_handlers();
    return pelarn::run_picture_decoder_template(STDIN_FILENO, &decode_faultily);
}

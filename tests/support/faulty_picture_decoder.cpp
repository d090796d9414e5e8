// A picture decoder process for the tests of the decoder's handling: it decodes as
// the program's does, except a file that holds one of the words below, which makes it
// fail the way a toolkit decoder can.
//   "pelarn-test-decoder:segv"   ends it with SIGSEGV
//   "pelarn-test-decoder:abort"  aborts it
//   "pelarn-test-decoder:sleep"  keeps it busy for ten minutes
//   "pelarn-test-decoder:exit"   ends it with exit code 7
//   "pelarn-test-decoder:hog"    makes it take 512 MB before it decodes
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <wx/app.h>
#include <wx/init.h>

#include "materials/image_handlers.h"
#include "materials/picture_decoder.h"

namespace {

bool decode_faultily(const std::string& bytes, int type, wxImage& picture, std::string& fault)
{
    const auto holds = [&bytes](const char* word) {
        return bytes.find(std::string("pelarn-test-decoder:") + word) != std::string::npos;
    };
    if (holds("segv")) std::raise(SIGSEGV);
    if (holds("abort")) std::abort();
    if (holds("sleep")) std::this_thread::sleep_for(std::chrono::minutes(10));
    if (holds("exit")) ::_exit(7);
    if (holds("hog")) {
        std::vector<char> taken(std::size_t(512) << 20, 1);
        if (taken.back() != 1) return false;
    }
    return pelarn::decode_picture_in_process(bytes, type, picture, fault);
}

} // namespace

int main(int argc, char** argv)
{
    wxApp::SetInitializerFunction(nullptr);
    wxInitializer base(argc, argv);
    pelarn::ensure_image_handlers();
    return pelarn::serve_picture_requests(STDIN_FILENO, &decode_faultily);
}

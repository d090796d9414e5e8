// GIF and PNG saves of a large picture of noise under address-space limits stepped by
// a megabyte, from less than the save needs to enough: each save runs in a fresh
// process held to the address space it maps plus the step's headroom (as ulimit -v
// sets), and must be refused with the reason, the old file kept, or written whole;
// never a crash, never a temporary file left beside the old one.
//
// Usage: picture_save_memory_steps [side [most_steps [jobs [step_kib [first_kib]]]]]
// (defaults 4096, 600, 3, 1024, 0). For each format it steps up from `first_kib` of
// headroom by `step_kib` until three steps in a row were written, or the most steps
// are taken, and prints one line per step and the counts of each outcome. Exit status
// 0 only where no step crashed, gave another reason, lost the old file or left a
// temporary file.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <wx/image.h>

#include "materials/image_handlers.h"
#include "rendering/hdri.h"
#include "util/error.h"

namespace {

constexpr int written = 0;
constexpr int refused = 10;
constexpr int other_reason = 11;
constexpr int old_file_lost = 12;
constexpr int not_started = 13;

// The address space this process maps, in bytes.
std::size_t mapped_bytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, 7, "VmSize:") == 0) return std::stoul(line.substr(7)) * 1024;
    return 0;
}

// Noise of three bytes a pixel: its PNG takes as many bytes as its pixels, and its
// GIF is a reduction of as many colours as a picture can hold.
wxImage noise(int side)
{
    wxImage picture(side, side, false);
    std::mt19937 random(11);
    unsigned char* rgb = picture.GetData();
    for (std::size_t i = 0; i < std::size_t(side) * side * 3; ++i) rgb[i] = static_cast<unsigned char>(random());
    return picture;
}

// One save in this process, held to its mapped bytes and `headroom_kib` more.
int save_once(const std::string& path, int side, long headroom_kib)
{
    pelarn::ensure_image_handlers();
    const wxImage picture = noise(side);
    std::ofstream(path) << "old";
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0) return not_started;
    limit.rlim_cur = mapped_bytes() + headroom_kib * 1024;
    if (::setrlimit(RLIMIT_AS, &limit) != 0) return not_started;
    const std::string failure = "failed to save '" + path + "'";
    try {
        pelarn::save_picture(picture, path, -1, failure);
        return written;
    } catch (const std::runtime_error& e) {
        std::string kept;
        std::getline(std::ifstream(path), kept);
        if (kept != "old") return old_file_lost;
        if (pelarn::message_of_error_text(e.what()) != failure + ": not enough memory to save the picture") {
            std::fprintf(stderr, "%s\n", e.what());
            return other_reason;
        }
        return refused;
    }
}

struct step {
    std::string outcome;
    bool temporary_left = false;
};

// The outcome of a child's status; a written file is read back and compared.
std::string outcome_of(int status, const std::string& path, int side)
{
    if (WIFSIGNALED(status)) return "crash(signal " + std::to_string(WTERMSIG(status)) + ")";
    if (!WIFEXITED(status)) return "crash";
    switch (WEXITSTATUS(status)) {
    case refused: return "refused";
    case other_reason: return "other reason";
    case old_file_lost: return "old file lost";
    case not_started: return "not started";
    case written: break;
    default: return "exit " + std::to_string(WEXITSTATUS(status));
    }
    wxImage back;
    {
        wxLogNull quiet;
        if (!back.LoadFile(wxString::FromUTF8(path.c_str())) || back.GetWidth() != side || back.GetHeight() != side)
            return "written unreadable";
    }
    // A PNG is lossless: every pixel must come back.
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0 &&
        std::memcmp(back.GetData(), noise(side).GetData(), std::size_t(side) * side * 3) != 0)
        return "written wrong";
    return "written";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "--child")
        return save_once(argv[2], std::atoi(argv[3]), std::atol(argv[4]));
    const int side = argc > 1 ? std::atoi(argv[1]) : 4096;
    const long most = argc > 2 ? std::atol(argv[2]) : 600;
    const int jobs = argc > 3 ? std::atoi(argv[3]) : 3;
    const long step_kib = argc > 4 ? std::atol(argv[4]) : 1024;
    const long first_kib = argc > 5 ? std::atol(argv[5]) : 0;
    pelarn::ensure_image_handlers();
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return 2;
    self[length] = '\0';
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("picture_save_memory_steps-" + std::to_string(::getpid()));
    bool sound = true;
    for (const std::string format : {"png", "gif"}) {
        std::map<long, step> steps;
        long next = 0;
        int written_in_a_row = 0;
        // Children run `jobs` at a time, in order of their headroom; the run stops
        // after three writes in a row.
        std::map<pid_t, long> running;
        while ((written_in_a_row < 3 && next <= most) || !running.empty()) {
            while (written_in_a_row < 3 && next <= most && static_cast<int>(running.size()) < jobs) {
                const std::filesystem::path folder = root / (format + "-" + std::to_string(next));
                std::filesystem::create_directories(folder);
                const std::string path = (folder / ("old." + format)).string();
                const pid_t child = ::fork();
                if (child == 0) {
                    const std::string side_text = std::to_string(side), kib = std::to_string(first_kib + next * step_kib);
                    ::execl(self, self, "--child", path.c_str(), side_text.c_str(), kib.c_str(), nullptr);
                    ::_exit(127);
                }
                running[child] = next++;
            }
            int status = 0;
            const pid_t done = ::wait(&status);
            if (done < 0) break;
            const long k = running[done];
            running.erase(done);
            const std::filesystem::path folder = root / (format + "-" + std::to_string(k));
            const std::string path = (folder / ("old." + format)).string();
            step& s = steps[k];
            s.outcome = outcome_of(status, path, side);
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                s.temporary_left = s.temporary_left || entry.path().filename() != "old." + format;
            std::filesystem::remove_all(folder);
            // Counted in order: a write is in a row only after every smaller step is known.
            written_in_a_row = 0;
            for (long k = 0; steps.count(k); ++k)
                written_in_a_row = steps[k].outcome == "written" ? written_in_a_row + 1 : 0;
        }
        std::map<std::string, int> counts;
        int temporaries = 0;
        for (const auto& [k, s] : steps) {
            std::printf("%s %7ld KiB: %s%s\n", format.c_str(), first_kib + k * step_kib, s.outcome.c_str(),
                        s.temporary_left ? ", temporary file left" : "");
            ++counts[s.outcome];
            temporaries += s.temporary_left;
            sound = sound && (s.outcome == "written" || s.outcome == "refused") && !s.temporary_left;
        }
        std::printf("%s %dx%d, %zu steps of %ld KiB from %ld KiB:", format.c_str(), side, side, steps.size(), step_kib,
                    first_kib);
        for (const auto& [outcome, n] : counts) std::printf(" %s %d,", outcome.c_str(), n);
        std::printf(" temporary files left %d\n", temporaries);
        std::fflush(stdout);
    }
    std::filesystem::remove_all(root);
    return sound ? 0 : 1;
}

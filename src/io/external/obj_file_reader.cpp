/*
 * Cuts an OBJ text into stretches of whole lines, reads each into its own chunk, and passes the
 * chunks in file order to the assembly of the groups. Both public entries share one function and
 * differ in the stretches and tuning they ask for. Chunks are used only after the threads are
 * joined and failures rethrown.
 */
#include "io/external/obj_file_reader.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

#include "io/external/obj_chunk_reader.h"
#include "util/parallel_parts.h"

namespace pelarn {

namespace obj_reader_detail {

// Below this many bytes per stretch a thread costs more than it saves.
constexpr std::size_t obj_bytes_per_thread = 1u << 20;

// Up to `wanted` stretches of whole lines: each ends after a line feed.
std::vector<std::string_view> obj_split(std::string_view text, std::size_t wanted)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // With 10 bytes, 2 wanted and line feeds at 6 and 9, the first cut moves from 5 to 7, giving
    // stretches of 7 and 3 bytes.
    for (std::size_t i = 1; i <= wanted && start < text.size(); ++i) {
        std::size_t end = i == wanted ? text.size() : text.size() * i / wanted;
        // A long line can carry start past the next even cut; searching from start still yields a
        // whole line.
        if (end < start) end = start;
        if (end < text.size()) {
            const std::size_t feed = text.find('\n', end);
            end = feed == std::string_view::npos ? text.size() : feed + 1;
        }
        parts.push_back(text.substr(start, end - start));
        start = end;
    }
    return parts;
}

std::vector<obj_file_reader::group> obj_read(std::string_view text, std::size_t parts_wanted,
                                             const obj_tuning& tuning, float near_distance,
                                             numbers_read_as_zero* read_as_zero)
{
    // One processor puts every group together on one thread and leaves the search
    // for near lines to each mesh (unless told to search the file).
    if (parts_wanted == 1 && !tuning.search_on_one_processor && usable_hardware_threads() <= 1)
        return obj_read_group_by_group(text, read_as_zero);
    const std::vector<std::string_view> parts = obj_split(text, parts_wanted);
    // Sized before threads start: each writes only its own slot, and nothing reallocates.
    std::vector<obj_chunk> chunks(parts.size());
    std::vector<std::exception_ptr> failures(parts.size());
    const auto work = [&](std::size_t i) {
        try {
            obj_read_chunk(parts[i], chunks[i], static_cast<const obj_no_group_end*>(nullptr));
        } catch (...) {
            // An exception leaving a thread would end the program, so it waits here for the join.
            failures[i] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    try {
        for (std::size_t i = 1; i < parts.size(); ++i) threads.emplace_back(work, i);
    } catch (...) {
        // Destroying a joinable thread terminates the program, so those already started are joined
        // first.
        for (std::thread& t : threads) t.join();
        throw;
    }
    if (!parts.empty()) work(0);
    for (std::thread& t : threads) t.join();
    // Slots follow file order, so the earliest failing stretch is reported.
    for (const std::exception_ptr& f : failures)
        if (f) std::rethrow_exception(f);
    if (read_as_zero) {
        long long line_base = 0;
        for (const obj_chunk& c : chunks) {
            // Lines of earlier chunks are added: after chunks of 10 and 5 lines, the third gets
            // 15.
            read_as_zero->add(c.read_as_zero, line_base);
            line_base += c.lines;
        }
    }

    return obj_assemble(chunks, tuning, near_distance);
}

} // namespace obj_reader_detail

std::vector<obj_file_reader::group> obj_file_reader::read(std::string_view text, float near_distance,
                                                          numbers_read_as_zero* read_as_zero)
{
    using namespace obj_reader_detail;
    const auto wanted = static_cast<std::size_t>(parallel_part_count(text.size(), obj_bytes_per_thread));
    // The added 1 keeps the count above zero and the even share below obj_most_bytes_per_chunk.
    return obj_read(text, std::max(wanted, text.size() / obj_most_bytes_per_chunk + 1), obj_tuning(), near_distance,
                    read_as_zero);
}

std::vector<obj_file_reader::group> obj_file_reader::read_in_parts(std::string_view text, std::size_t parts,
                                                                   float near_distance,
                                                                   numbers_read_as_zero* read_as_zero)
{
    using namespace obj_reader_detail;
    obj_tuning tuning;
    tuning.ops_per_piece = 2;
    tuning.corners_worth_threads = 0;
    tuning.positions_worth_a_search = 0;
    tuning.most_threads = 3;
    tuning.threads_whatever_the_processors = true;
    tuning.corners_per_side_thread = 0;
    // Keeps obj_read off its group-by-group path, even for one part on one processor.
    tuning.search_on_one_processor = true;
    return obj_read(text, std::max({std::size_t{1}, parts, text.size() / obj_most_bytes_per_chunk + 1}), tuning,
                    near_distance, read_as_zero);
}

} // namespace pelarn

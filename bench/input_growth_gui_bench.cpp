// Ordinary inputs whose handling in the window program once grew with the square of
// their size, each timed at 1x, 10x and 100x with the main window and all its dock
// windows open, until the windows are idle again. Every line gives the case, the
// size and the wall time of each step; each "growth" line the time of a size over
// the time of the size ten times smaller: about 10 is linear, about 100 quadratic.
// One GUI thread. The cases:
//   obj_groups_window   an OBJ file with one group (one mesh) per triangle: import,
//                       then close (the document made new)
//   deep_mqo_window     an MQO file whose objects nest one in the next: import, close
//   joint_chain_window  a native document of one skeleton whose joints form a chain,
//                       its skeleton picked (the joint tree shows the chain): open,
//                       one repaint of every window, close
//   empty_meshes_window a native document of empty meshes: open, one repaint of
//                       every window, close
//   rotated_chain_window a native document of models nested one in the next, each
//                       turned against its parent by a different turn: open, one
//                       repaint of every window, close
//   mesh_group_window   a group of triangle meshes of one material, each bound to one
//                       skeleton, the group picked: the delete command, undo, redo
// Run under a display:
//   xvfb-run -a -s "-screen 0 1600x1200x24" build/bench/input_growth_gui_bench [case ...]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>
#include <wx/app.h>
#include <wx/intl.h>

#include "app/application_startup.h"
#include "app/ui/dock_windows.h"
#include "app/ui/main_window.h"
#include "commands/builtin_commands.h"
#include "commands/file_commands.h"
#include "core/document.h"
#include "core/history.h"
#include "core/quaternion.h"
#include "core/trs_transform.h"
#include "commands/command_manager.h"
#include "materials/normal_material.h"
#include "models/group_model.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"
#include "models/root_model.h"
#include "models/skeleton/joint.h"
#include "models/skeleton/skeleton.h"
#include "models/skeleton/skeleton_elements.h"
#include "rendering/thumbnail_renderer.h"
#include "uv_editors/uv_editor_manager.h"
#include "gui_bench_main.h"
#include "program_bench_app.h"

namespace {

using pelarn::bench::settle_gui;
namespace fs = std::filesystem;
using pelarn::bench::bench_clock;
using pelarn::bench::bench_ms_since;

pelarn::document& doc() { return pelarn::document::instance(); }

// Milliseconds of `step` and the settling after it.
double timed_to_idle(const std::function<void()>& step)
{
    const auto start = bench_clock::now();
    step();
    settle_gui();
    return bench_ms_since(start);
}

void close_document()
{
    doc().set_modified(false);
    doc().init();
    pelarn::history::instance().clear();
}

struct step_times {
    std::vector<std::pair<const char*, double>> steps;
};

std::string write_text(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// Imports a file into the empty document, then closes the document, each timed until
// the window is idle; the file goes afterwards.
step_times import_then_close(const std::string& path)
{
    step_times t;
    t.steps.emplace_back("import", timed_to_idle([&] { doc().import_other_file(path); }));
    t.steps.emplace_back("close", timed_to_idle(close_document));
    fs::remove(path);
    return t;
}

step_times obj_groups_window(const fs::path& folder, int groups)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(groups) * 40);
    for (int i = 0; i < groups; ++i) {
        const std::string x = std::to_string(i * 2);
        text += "v " + x + " 0 0\nv " + x + ".5 0 0\nv " + x + " 1 0\n";
    }
    for (int i = 0; i < groups; ++i)
        text += "g t" + std::to_string(i) + "\nf " + std::to_string(3 * i + 1) + ' ' + std::to_string(3 * i + 2) + ' ' +
                std::to_string(3 * i + 3) + '\n';
    const std::string path = write_text(folder / "groups.obj", text);
    return import_then_close(path);
}

step_times deep_mqo_window(const fs::path& folder, int objects)
{
    std::string text = "Metasequoia Document\nFormat Text Ver 1.0\n\n";
    for (int i = 0; i < objects; ++i) {
        text += "Object \"o" + std::to_string(i) + "\" {\n\tdepth " + std::to_string(i) +
                "\n\tvertex 3 {\n\t\t0 0 0\n\t\t1 0 0\n\t\t0 1 0\n\t}\n\tface 1 {\n\t\t3 V(0 1 2)\n\t}\n}\n";
    }
    const std::string path = write_text(folder / "deep.mqo", text + "Eof\n");
    return import_then_close(path);
}

step_times joint_chain_window(const fs::path& folder, int joints)
{
    using namespace pelarn;
    const std::string path = (folder / "chain.pelarn").string();
    {
        const history_suspend_scope quiet;
        auto* s = new skeleton();
        doc().add_data(s);
        model::root()->add_child(s);
        skeleton_elements edit(*s);
        auto* last = new joint(*s, vector());
        edit.add_root(last);
        for (int i = 1; i < joints; ++i) {
            auto* j = new joint(*s, vector(0.0f, 0.0f, 0.01f));
            last->link_child(j);
            last = j;
        }
    }
    doc().save(path);
    close_document();
    settle_gui();
    step_times t;
    t.steps.emplace_back("open", timed_to_idle([&] {
                             open_document_file(path);
                             for (model* m : model::all()) {
                                 if (dynamic_cast<skeleton*>(m)) m->set_select(true);
                             }
                         }));
    t.steps.emplace_back("repaint", timed_to_idle([] {
                             for (wxWindow* w : wxTopLevelWindows) w->Refresh();
                         }));
    t.steps.emplace_back("close", timed_to_idle(close_document));
    fs::remove(path);
    return t;
}

// Saves what `fill` adds to the empty document, then opens it, repaints every window
// and closes it, each timed until the window is idle.
step_times open_repaint_close(const fs::path& path, const std::function<void()>& fill)
{
    using namespace pelarn;
    {
        const history_suspend_scope quiet;
        fill();
    }
    doc().save(path.string());
    close_document();
    settle_gui();
    step_times t;
    t.steps.emplace_back("open", timed_to_idle([&] { open_document_file(path.string()); }));
    t.steps.emplace_back("repaint", timed_to_idle([] {
                             for (wxWindow* w : wxTopLevelWindows) w->Refresh();
                         }));
    t.steps.emplace_back("close", timed_to_idle(close_document));
    fs::remove(path);
    return t;
}

step_times empty_meshes_window(const fs::path& folder, int meshes)
{
    return open_repaint_close(folder / "empty.pelarn", [meshes] {
        for (int i = 0; i < meshes; ++i) {
            auto* m = new pelarn::polygon_mesh();
            doc().add_data(m);
            pelarn::model::root()->add_child(m);
        }
    });
}

step_times rotated_chain_window(const fs::path& folder, int models)
{
    return open_repaint_close(folder / "turned.pelarn", [models] {
        pelarn::model* parent = pelarn::model::root();
        for (int i = 0; i < models; ++i) {
            auto* g = new pelarn::group_model();
            const pelarn::vector axis = pelarn::vector(1.0f, 0.3f * static_cast<float>(i % 7),
                                                       0.7f - 0.1f * static_cast<float>(i % 5))
                                            .get_normalized();
            g->set_transform_matrix(pelarn::trs_transform(pelarn::vector(0.0f, 0.0f, 0.01f),
                                                          pelarn::quaternion::from_rotation(
                                                              17.0f + static_cast<float>(i % 23), axis),
                                                          pelarn::vector(1.0f, 1.0f, 1.0f))
                                        .matrix());
            doc().add_data(g);
            parent->add_child(g);
            parent = g;
        }
    });
}

step_times mesh_group_window(const fs::path&, int meshes)
{
    using namespace pelarn;
    {
        const history_suspend_scope quiet;
        auto* paint = new normal_material();
        doc().add_data(paint);
        auto* s = new skeleton();
        doc().add_data(s);
        model::root()->add_child(s);
        {
            skeleton_elements edit(*s);
            edit.add_root(new joint(*s, vector()));
        }
        auto* group = new group_model();
        doc().add_data(group);
        model::root()->add_child(group);
        for (int i = 0; i < meshes; ++i) {
            auto* m = new polygon_mesh();
            {
                polygon_mesh_elements e(m);
                const float x = static_cast<float>(i % 1000);
                const float z = static_cast<float>(i / 1000);
                e.vertices().emplace_back(vector(x, 0.0f, z));
                e.vertices().emplace_back(vector(x + 1.0f, 0.0f, z));
                e.vertices().emplace_back(vector(x, 1.0f, z));
                e.faces().emplace_back(0, 1, 2, paint, false);
                m->build_edges({});
            }
            doc().add_data(m);
            group->add_child(m);
            m->set_bound_skeleton(s);
        }
        group->set_select(true);
    }
    history::instance().clear();
    settle_gui();
    command_manager& commands = command_manager::instance();
    step_times t;
    t.steps.emplace_back("delete", timed_to_idle([&] { commands.exec("model_delete"); }));
    t.steps.emplace_back("undo", timed_to_idle([&] { commands.exec("undo"); }));
    t.steps.emplace_back("redo", timed_to_idle([&] { commands.exec("redo"); }));
    close_document();
    settle_gui();
    return t;
}

struct growth_case {
    const char* name;
    step_times (*run)(const fs::path&, int);
    int base;
};

class growth_gui_app : public pelarn::bench::program_bench_app {
public:
    bool OnInit() override
    {
        using namespace pelarn;
        main_window* frame = start_program("pelarn-growth-gui");
        settle_gui();

        const growth_case cases[] = {
            {"obj_groups_window", &obj_groups_window, 500},
            {"deep_mqo_window", &deep_mqo_window, 1000},
            {"joint_chain_window", &joint_chain_window, 200},
            {"empty_meshes_window", &empty_meshes_window, 1000},
            {"rotated_chain_window", &rotated_chain_window, 600},
            {"mesh_group_window", &mesh_group_window, 1000},
        };
        std::printf("1 GUI thread, wall time to idle, one run a size\n");
        for (const growth_case& c : cases) {
            bool wanted = argc < 2;
            for (int i = 1; i < argc; ++i) wanted = wanted || std::string(argv[i].utf8_str()) == c.name;
            if (!wanted) continue;
            step_times previous;
            for (int size = c.base, step = 0; step < 3; ++step, size *= 10) {
                const step_times t = c.run(home(), size);
                for (std::size_t k = 0; k < t.steps.size(); ++k) {
                    std::printf("%s size %d %s: %.1f ms\n", c.name, size, t.steps[k].first, t.steps[k].second);
                    if (step > 0)
                        std::printf("%s %s growth %dx: %.1f\n", c.name, t.steps[k].first, size / c.base,
                                    t.steps[k].second / previous.steps[k].second);
                }
                std::fflush(stdout);
                previous = t;
            }
        }
        close_document();
        frame->Close(true);
        return true;
    }
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(growth_gui_app);

int main(int argc, char** argv)
{
    return pelarn::bench::run_gui_bench(argc, argv);
}

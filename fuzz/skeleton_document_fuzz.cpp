// Loads arbitrary bytes as a native document holding skeletons, skinned meshes and
// template planes, then poses every skeleton and deforms its skins. Every input must
// either load or fail with std::runtime_error, and what loads must be usable: joint
// trees without cycles, skin tables that cover their meshes' vertices.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include <wx/init.h>

#include "core/document.h"
#include "core/history.h"
#include "core/static_object_registry.h"
#include "io/pelarn_file_handler.h"
#include "models/model.h"
#include "models/root_model.h"
#include "models/skeleton/joint.h"
#include "models/skeleton/skeleton.h"
#include "models/skeleton/skeleton_elements.h"
#include "util/xml_initializer.h"

namespace pelarn::fuzz {

struct skeleton_environment {
    skeleton_environment()
    {
        static_object_registry::instance().add_static_object(model::root());
        history::instance().set_capacity(0);
        path = "/tmp/skeleton_document_fuzz_" + std::to_string(getpid()) + ".pelarn";
    }
    wxInitializer wx_base;
    xml_initializer xml;
    pelarn_file_handler handler;
    std::string path;
};

skeleton_environment& skeleton_env()
{
    static skeleton_environment e;
    return e;
}

// Turns every joint a little and lets the bound skins follow.
void pose_every_skeleton()
{
    for (document_data* d : document::instance().data_list()) {
        auto* s = dynamic_cast<skeleton*>(d);
        if (!s) continue;
        skeleton_elements edit(*s);
        for (joint* j : edit.joints()) {
            trs_transform t = j->transform();
            t.rotation = quaternion::from_rotation(5.0f, vector(0.0f, 0.0f, 1.0f)) * t.rotation;
            j->set_transform(t);
        }
    }
}

} // namespace pelarn::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace pelarn;
    fuzz::skeleton_environment& e = fuzz::skeleton_env();
    {
        std::ofstream out(e.path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    bool loaded = true;
    try {
        e.handler.load(e.path, false);
    } catch (const std::runtime_error&) {
        // Refusing a file is the expected outcome for most inputs.
        loaded = false;
    }
    if (loaded) fuzz::pose_every_skeleton();
    document::instance().init();
    history::instance().clear();
    return 0;
}

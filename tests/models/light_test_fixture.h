// Shared pieces of the light tests: a fixture that starts from a new document with a
// view whose window is the world's x-y plane, a mover that shifts points, shaded
// points for the rendering faces, and helpers for the property tables.
#pragma once
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/vector.h"
#include "models/model_test_fixture.h"
#include "models/mover.h"
#include "rendering/ray_hit.h"
#include "rendering/rendering_scene.h"

namespace pelarn {
class model_view;
}

namespace pelarn::test {

// The seed of every scene of the light tests: their numbers repeat from run to run.
constexpr std::uint32_t light_test_seed = 20240611u;

// Shifts every point by a fixed offset, in the moved model's local coordinates.
class light_test_mover : public mover {
public:
    explicit light_test_mover(const vector& offset) : offset_(offset) {}
    vector moved_position(const vector& start) const override { return start + offset_; }

private:
    vector offset_;
};

// A shaded point with its normal.
ray_hit light_test_hit(const vector& point, const vector& normal = vector());

// One recorded property of a light kind: how to change it to a value other than its
// default and how to read it as text, so tables can compare, undo and store them.
struct light_property {
    std::string kind;
    // The class that the undo record names: `light_base` for the properties the three
    // positional kinds share.
    std::string declaring;
    std::string name;
    std::function<void(model*)> change;
    std::function<std::string(const model*)> read;
};

void PrintTo(const light_property& p, std::ostream* os);

// Every recorded property of every light kind, each with a change away from the
// default.
std::vector<light_property> light_properties();
// A new free light of the kind named by its class name.
model* new_light(const std::string& kind);

template <class T>
std::string light_text(const T& value)
{
    std::ostringstream os;
    os << value;
    return os.str();
}

class light_test : public model_test {
protected:
    // Installs a view whose window pixels are world (x, y), whose depth is world z and
    // in which 100 world units are 10 pixels; the services are removed afterwards.
    void SetUp() override;
    void TearDown() override;

    // A view of default settings; the services the fixture installs stand in for
    // its geometry.
    static model_view& view();

    // A light added to the document and linked below `parent`.
    template <class T>
    static T* add_light(model* parent, const matrix& local = matrix())
    {
        auto* light = new T();
        document::instance().add_data(light);
        parent->add_child(light);
        light->set_transform_matrix(local);
        return light;
    }

    static matrix translation(const vector& v)
    {
        matrix m;
        m.translate(v);
        return m;
    }
};

} // namespace pelarn::test

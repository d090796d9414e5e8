// Shared pieces of the skeleton and skin tests: a fixture that starts from a new
// document and history with a flat view (window pixels are world x and y, depth is
// world z) and a message line that keeps what the models show; builders of joint
// chains, skeletons and grid meshes; and exact texts of joint forests and meshes.
#pragma once
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/document.h"
#include "core/history.h"
#include "core/vector.h"
#include "models/mover.h"
#include "models/offset_mover.h"
#include "models/polygon_mesh.h"
#include "models/root_model.h"
#include "models/skeleton/joint.h"
#include "models/skeleton/skeleton.h"

namespace pelarn {
class model_view;
}

namespace pelarn::test {

class skeleton_test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    static history& hist() { return history::instance(); }
    static document& doc() { return document::instance(); }
    static root_model* root();
    // A view of default settings; the services the fixture installs stand in for its
    // geometry.
    static model_view& view();

    // A skeleton in the document below the root (the additions' records cleared).
    static skeleton* add_skeleton(const std::string& name = "skeleton");
    // A chain of joints at the given world points, each the child of the one before,
    // added as one recorded edit; returns the joints in chain order.
    static std::vector<joint*> add_chain(skeleton& s, const std::vector<vector>& points);
    // An n x n grid of quads in the plane z = 0 from (0, 0) to (n, n) times `spacing`,
    // in the document below the root.
    static polygon_mesh* add_grid_mesh(int n, float spacing = 1.0f);

    // The messages the models showed in the model view, in order.
    std::vector<std::string> messages;
};

// Each coordinate within the tolerance.
void expect_near(const vector& a, const vector& b, float tolerance = 1e-3f);

// Every joint of the skeleton in list order: id, parent id, name, selection,
// flexibility and the exact bits of its transform. Two equal texts mean equal forests.
std::string joints_dump(const skeleton& s);
// Every vertex's pos and orgpos as exact bits.
std::string vertices_dump(const polygon_mesh& m);
// The names of the property events an item fires, in order.
class event_names {
public:
    explicit event_names(document_data& item);
    ~event_names() { connection_.disconnect(); }
    const std::vector<std::string>& names() const { return names_; }
    void clear() { names_.clear(); }

private:
    boost::signals2::connection connection_;
    std::vector<std::string> names_;
};

} // namespace pelarn::test

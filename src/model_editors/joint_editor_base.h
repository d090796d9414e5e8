// The base of the two editors that pose a skeleton by changing the local transform
// of one joint (rotation and scale). It finds the joint to edit (the first selected
// joint of the first skeleton, in the tree's depth-first order, that is selected or
// lies under a selected model), shows an xyz_handle on it, and brackets every drag or
// panel operation in the skeleton's joint edit and one history group named after the
// editor's title. Every step starts again from the joint's transform at the begin,
// so the result depends only on the whole drag.
//
// The joint is held by id and looked up in its skeleton when needed: undo and redo
// exchange a skeleton's joints, so a joint pointer would not survive them. The end
// of a transform closes exactly the skeleton edit and group its begin opened, on
// every path, also when a step fails.
//
// The target follows the selection while the editor is current, looked for once after
// a step however many selection events it fired (selection_follower.h): every reader
// of the target or the handle settles it first.
#pragma once
#include <boost/signals2/connection.hpp>

#include "core/matrix.h"
#include "core/trs_transform.h"
#include "model_editors/model_editor.h"
#include "model_editors/selection_follower.h"
#include "model_editors/xyz_handle.h"

namespace pelarn {

class joint;
class skeleton;

class joint_editor_base : public model_editor {
public:
    ~joint_editor_base() override;

    void activate() override;
    // The target as the selection left it while the editor was current.
    void deactivate() override;
    void on_drag_begin(model_view& view) override;
    void on_drag_end(model_view& view) override;
    void draw(model_view_drawing& d) override;
    bool hit_test_handle(int x, int y, int range, model_view& view, object*& handle, int& part, int& layer,
                         float& depth) override;

    // Opens the skeleton's joint edit and the group when a target is found.
    virtual void begin_transform();
    // Closes what the begin opened; nothing outside a transform.
    virtual void end_transform();
    bool transforming() const { return open_skeleton_ != nullptr; }

    void find_target();
    pelarn::skeleton* target_skeleton() const
    {
        follower_.settle();
        return target_skeleton_;
    }
    joint* target_joint() const;
    xyz_handle& handle()
    {
        follower_.settle();
        return handle_;
    }

protected:
    explicit joint_editor_base(int handle_kind);

    void update_handle();
    const trs_transform& saved_transform() const { return saved_transform_; }
    const matrix& saved_total_matrix() const { return saved_total_matrix_; }
    // Stores t as the target joint's transform when it differs, re-deforms the skins
    // and raises the skeleton's position event.
    void apply_transform(const trs_transform& t, bool move_handle);
    // The drag quantity q: pixels right plus pixels up since the press.
    static float drag_pixels(const model_view& view);

private:
    xyz_handle handle_;
    pelarn::skeleton* target_skeleton_ = nullptr;
    int target_joint_id_ = -1;
    trs_transform saved_transform_;
    matrix saved_total_matrix_;
    // The skeleton whose joint edit the running transform opened.
    pelarn::skeleton* open_skeleton_ = nullptr;
    mutable selection_follower follower_{[this] { find_target(); }};
    boost::signals2::scoped_connection model_connection_;
};

} // namespace pelarn

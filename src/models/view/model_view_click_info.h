// What a left press in a model view picked, as the view hands it to the current
// model editor. It lives on the stack of the press handler and is valid only during
// the editor call.
#pragma once

namespace pelarn {

class model_view;
class object;

struct model_view_click_info {
    model_view* view = nullptr;
    // The picked model, or an object an editor drew (its handle); null for nothing.
    object* clicked = nullptr;
    // The picked element; -1 for none.
    int element = -1;
    // In element mode, a press without Shift or Ctrl on an element already selected:
    // the selection was left as it was.
    bool already_selected = false;
};

} // namespace pelarn

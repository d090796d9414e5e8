// An undoable edit of a text_buffer. The buffer's history holds executed
// commands; undo reverts the newest, redo performs the next again.
#pragma once
#include <memory>
#include <vector>

#include <wx/string.h>

#include "controls/text_position.h"

namespace pelarn {

class text_buffer;

class text_editor_command {
public:
    virtual ~text_editor_command() = default;
    virtual void redo(text_buffer& text) = 0;
    virtual void undo(text_buffer& text) = 0;
};

namespace text_editor_command_impl {

// Inserts text at a position and leaves the caret after it.
class insert_command : public text_editor_command {
public:
    insert_command(const text_position& position, const wxString& text);
    void redo(text_buffer& text) override;
    void undo(text_buffer& text) override;

private:
    text_position position_;
    text_position end_;  // known once redo has run
    wxString text_;
};

// Removes the characters between two positions and leaves the caret at the first.
class delete_command : public text_editor_command {
public:
    delete_command(const text_position& begin, const text_position& end);
    void redo(text_buffer& text) override;
    void undo(text_buffer& text) override;

private:
    text_position begin_;
    text_position end_;
    wxString text_;  // what redo removed
};

// Several commands as one history entry (a replaced selection).
class group_command : public text_editor_command {
public:
    void add(std::unique_ptr<text_editor_command> command);
    bool empty() const { return commands_.empty(); }
    void redo(text_buffer& text) override;
    void undo(text_buffer& text) override;

private:
    std::vector<std::unique_ptr<text_editor_command>> commands_;
};

} // namespace text_editor_command_impl
} // namespace pelarn

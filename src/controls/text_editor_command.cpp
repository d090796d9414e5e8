/*
 * Each command saves what its opposite step needs: redo runs first and records it, then undo and
 * redo may alternate. An insertion learns where its text ended, a deletion keeps the characters it
 * took out, and a group hands both calls on to its members.
 */
#include "controls/text_editor_command.h"

#include <algorithm>

#include "controls/text_buffer.h"

namespace pelarn::text_editor_command_impl {

insert_command::insert_command(const text_position& position, const wxString& text)
    : position_(position), text_(text)
{
}

void insert_command::redo(text_buffer& text)
{
    end_ = text.insert_text(text_, position_);
    text.set_caret(end_);
}

void insert_command::undo(text_buffer& text)
{
    text.erase(position_, end_);
    text.set_caret(position_);
}

delete_command::delete_command(const text_position& begin, const text_position& end)
    : begin_(std::min(begin, end)), end_(std::max(begin, end))
{
}

void delete_command::redo(text_buffer& text)
{
    text_ = text.text_range(begin_, end_);
    text.erase(begin_, end_);
    text.set_caret(begin_);
}

void delete_command::undo(text_buffer& text)
{
    text.insert_text(text_, begin_);
    text.set_caret(end_);
}

void group_command::add(std::unique_ptr<text_editor_command> command)
{
    commands_.push_back(std::move(command));
}

void group_command::redo(text_buffer& text)
{
    for (auto& command : commands_)
        command->redo(text);
}

// Runs backwards, because each member's positions refer to the text as the members before it left
// it.
void group_command::undo(text_buffer& text)
{
    for (auto it = commands_.rbegin(); it != commands_.rend(); ++it)
        (*it)->undo(text);
}

} // namespace pelarn::text_editor_command_impl

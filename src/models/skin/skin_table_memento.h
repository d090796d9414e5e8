// The undo record of a change of a mesh's skin table: a copy of the table taken when
// the record was made. Undo and redo are one exchange of the live table with the
// copy, after which the owning mesh announces "skin_weights".
#pragma once
#include <string>

#include "core/memento.h"
#include "models/skin/skin_table.h"

namespace pelarn {

class document_data;

class skin_table_memento : public memento {
public:
    skin_table_memento(skin_table& table, document_data& owner);

    void undo() override { exchange(); }
    void redo() override { exchange(); }
    std::string description() const override { return "skin_table change"; }

    bool changed() const { return *table_ != copy_; }
    bool weights_changed() const { return table_->joint_weights() != copy_.joint_weights(); }
    bool transforms_changed() const
    {
        return table_->bind_transforms() != copy_.bind_transforms() ||
               table_->initial_transforms() != copy_.initial_transforms();
    }

private:
    void exchange();

    skin_table* table_;
    skin_table copy_;
    document_data* owner_;
};

} // namespace pelarn

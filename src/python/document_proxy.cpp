// Script class `document` and the module function `get_document`: new, load, save
// and import, the file name, modified flag and progress, the lists of data, models,
// materials and texture sources, removal of file formats and the document events.
//
// Rule: the operations that rebuild the document or its handler list (`init`, `load`,
// `import_other_file`, `remove_file_handler`) are refused with "document busy" while
// a script handler runs: the handler may be running inside a walk of exactly those
// containers. Script-defined file formats are wrapped in `py_custom_file_handler`s.
// Removal hooks hand out accessors already flagged dead, found through
// their own accessor class (the camera's has no Python base `document_data`).

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/document.h"
#include "io/file_handler.h"
#include "materials/material_lists.h"
#include "models/model.h"
#include "python/document_data_proxy.h"
#include "python/model_export.h"
#include "python/object_to_python.h"
#include "python/py_custom_file_handler.h"
#include "python/script_guards.h"
#include "python/script_handler.h"
#include "python/script_integer_caster.h"
#include "python/scripting_modules.h"
#include "python/script_path.h"
#include "util/error.h"

namespace pelarn::py {

namespace document_proxy_detail {

namespace pb = pybind11;

// Serves as a template argument, so each connect_ binding is a function of its own with the record
// kind fixed at compile time. `removed` also switches on the step that flags the accessor dead.
enum class change_direction { added, removed };

// Stands for the document singleton; keeps no state of its own.
class document_proxy {
public:
    // Borrows the pointer: nothing in the class deletes it, and copies of the proxy share it. No
    // thread check happens here; that comes with the first use, in target().
    explicit document_proxy(document* target) : document_(target) {}
    virtual ~document_proxy() = default;

    // The result is a separate Python list, so a script that appends to it or clears it leaves the
    // document's own list as it was.
    pb::list data_list() const
    {
        pb::list result;
        for (document_data* d : target().data_list()) result.append(object_to_python(d));
        return result;
    }
    pb::list models() const
    {
        // model::all() does not go through the document, so the thread check that target() makes
        // elsewhere has to be made here.
        require_script_thread();
        return model_list_to_python(model::all());
    }
    // Shared by lists of different element types. A null list, which is what the finder gives
    // before the list is registered, reads as empty here, whereas the connect_ methods throw for
    // it through require_list.
    template <class List>
    static pb::list items_of(const List* list)
    {
        require_script_thread();
        pb::list result;
        if (!list) return result;
        const int n = list->size();
        // Both bounds matter if converting an element changes the list. With n = 3, a list that
        // shrinks to 2 stops the walk at i = 2 instead of reading past the end, and one that grows
        // to 5 still yields three items.
        for (int i = 0; i < n && i < list->size(); ++i) result.append(object_to_python(list->at(i)));
        return result;
    }
    pb::list materials() const { return items_of(find_material_list()); }
    pb::list texture_sources() const { return items_of(find_texture_source_list()); }

    void init() const
    {
        // Fetching the document makes the thread check, so it comes ahead of the busy check, and
        // both come before anything is changed. load and import_other_file keep the same order.
        document& d = target();
        require_document_not_busy();
        d.init();
    }
    // Makes no busy check: saving is not one of the operations that rebuild the containers a
    // running handler may be walking.
    void save(const script_path& filename) const { target().save(filename.bytes); }
    void load(const script_path& filename) const
    {
        document& d = target();
        require_document_not_busy();
        d.load(filename.bytes);
    }
    void import_other_file(const script_path& filename) const
    {
        document& d = target();
        require_document_not_busy();
        d.import_other_file(filename.bytes);
    }
    // This and the accessors below forward directly to the document; even a plain read repeats the
    // thread check through target().
    bool is_modified() const { return target().is_modified(); }
    script_path filename() const { return {target().filename()}; }
    script_path loading_filename() const { return {target().loading_filename()}; }
    int io_progress() const { return target().io_progress(); }
    void set_io_progress(int value) const { target().set_io_progress(value); }

    // Every call makes a new wrapper, so one object added twice is two handlers.
    void add_file_handler(const pb::object& handler) const
    {
        document& d = target();
        // The document's list holds a raw pointer. Taking a handler off that list does not free
        // it, which is why both removal methods below delete it themselves after unlinking.
        d.add_file_handler(new py_custom_file_handler(handler.ptr()));
    }

    // The first script-defined handler whose object equals `handler`. The comparison
    // runs script code, which may change the handler list: the walk goes over a copy
    // and the match is looked up again before it is unlinked.
    void remove_file_handler_of_object(const pb::object& handler) const
    {
        document& d = target();
        require_document_not_busy();
        // A copy, because add_file_handler makes no busy check: a comparison that adds a handler
        // can make the live vector reallocate, which would invalidate an iterator into it.
        const std::vector<file_handler*> snapshot = d.file_handlers();
        for (file_handler* h : snapshot) {
            const std::vector<file_handler*>& now = d.file_handlers();
            // Must come before the cast. A handler that left the list since the copy was made may
            // already be deleted, and dynamic_cast on a dangling pointer is undefined; comparing
            // its address with the live entries does not read the object.
            if (std::find(now.begin(), now.end(), h) == now.end()) continue;
            // Handlers that are not script wrappers, and wrappers without an object, are passed
            // over, so this form cannot remove one of the application's own formats.
            auto* custom = dynamic_cast<py_custom_file_handler*>(h);
            if (!custom || !custom->handler()) continue;
            bool equal = false;
            {
                // The scope covers just the comparison, which may run a script's `__eq__`; an
                // `__eq__` that calls `load` then meets the "document busy" refusal. The inner
                // braces end the scope before the list is changed.
                const script_callback_scope busy;
                equal = pb::handle(custom->handler()).equal(handler);
            }
            if (!equal) continue;
            const std::vector<file_handler*>& after = d.file_handlers();
            // If the match has gone meanwhile, the walk goes on, and a later wrapper that also
            // equals the object can be removed in its place.
            if (std::find(after.begin(), after.end(), h) == after.end()) continue;
            // Unlinked before it is deleted, so the document never lists a freed handler. One call
            // removes one wrapper: an object added twice needs two calls.
            d.remove_file_handler(h);
            delete h;
            return;
        }
        // Reached when no wrapper matched, which includes an empty handler list; nothing has been
        // unlinked by then.
        PELARN_THROW(std::invalid_argument, "unknown file handler");
    }

    // The first handler of that type (lower-cased) that both loads and saves.
    void remove_file_handler_of_type(const std::string& filename) const
    {
        document& d = target();
        require_document_not_busy();
        // There is no cast to py_custom_file_handler here, so unlike the object form this one can
        // also remove and delete a handler that no script defined.
        file_handler* const found = d.find_file_handler(filename, true, true);
        if (!found) PELARN_THROW(std::invalid_argument, "unknown file type");
        d.remove_file_handler(found);
        delete found;
    }

    // The four life-cycle hooks differ in their signal alone. The returned connection is not a
    // scoped one, so a script may drop it and its handler stays connected.
    boost::signals2::connection connect_initializing(const pb::object& h) const { return hook(target().initializing, h); }
    boost::signals2::connection connect_initialized(const pb::object& h) const { return hook(target().initialized, h); }
    boost::signals2::connection connect_saved(const pb::object& h) const { return hook(target().saved, h); }
    boost::signals2::connection connect_loaded(const pb::object& h) const { return hook(target().loaded, h); }

    template <change_direction Direction>
    boost::signals2::connection connect_data(const pb::object& h) const
    {
        // document_item_watch listens to this same signal, and slots run in the order they were
        // connected. A removal handler connected before the first watch was made therefore runs
        // while the watches still point at the item.
        return hook_collection<Direction>(target().data_list_changed, h);
    }
    template <change_direction Direction>
    boost::signals2::connection connect_model(const pb::object& h) const
    {
        // Called for its thread check alone; the signal belongs to `model`, not to the document,
        // so the result is not needed.
        target();
        return hook_collection<Direction>(model::tree_changed, h);
    }
    template <change_direction Direction>
    boost::signals2::connection connect_material(const pb::object& h) const
    {
        target();
        // A missing list is an error here, though the `materials` property returns an empty list
        // for it: without the list there is no signal to connect to.
        return hook_collection<Direction>(require_list(find_material_list())->collection_changed, h);
    }
    template <change_direction Direction>
    boost::signals2::connection connect_texture_source(const pb::object& h) const
    {
        target();
        return hook_collection<Direction>(require_list(find_texture_source_list())->collection_changed, h);
    }

private:
    // The way to the document for the methods above. Going through it instead of document_ is what
    // gives a new method its thread check.
    document& target() const
    {
        require_script_thread();
        return *document_;
    }

    // Returns its argument unchanged, so that the check can stand inside the expression that
    // reaches for the list's signal.
    template <class List>
    static List* require_list(List* list)
    {
        if (!list) PELARN_THROW(std::logic_error, "the material lists are not registered");
        return list;
    }

    static boost::signals2::connection hook(event_signal& signal, const pb::object& handler)
    {
        // The lambda captures the wrapped handler by value, so the connected slot keeps its own
        // copy after this function has returned.
        const script_handler slot(handler);
        return signal.connect([slot](const event_args& e) {
            // The arguments go in as a builder, not as a finished tuple. This lambda makes no
            // Python object before `slot` is entered, so it does not take the GIL itself as
            // hook_collection does.
            slot([&e] {
                // The pointer form of any_cast gives null instead of throwing when the sender
                // holds another type; the handler then receives None.
                document* const* sender = boost::any_cast<document*>(&e.sender());
                return pb::make_tuple(sender ? object_to_python(*sender) : pb::none());
            });
        });
    }

    // One call per record of the hook's direction; moves reach neither direction.
    template <change_direction Direction, class T>
    static boost::signals2::connection hook_collection(collection_signal<T*>& signal, const pb::object& handler)
    {
        const script_handler slot(handler);
        return signal.connect([slot](const collection_changed_args<T*>& e) {
            // Both tests come before the GIL is taken, because it must not be acquired once the
            // interpreter has been finalized. Changes signalled from another thread are dropped
            // for this handler, not queued.
            if (!on_script_thread() || !Py_IsInitialized()) return;
            pb::gil_scoped_acquire gil;
            // Made once per signal and shared by the calls below. It needs the GIL already, and it
            // must outlive the loop because doc_ptr holds no reference of its own.
            const pb::object doc = pb::cast(document_proxy(&document::instance()));
            // The handler's argument builder holds the document as a plain pointer:
            // pybind11's own types are hidden, and a closure holding one cannot be
            // seen further than they are.
            PyObject* const doc_ptr = doc.ptr();
            // Copied so that the loop does not depend on the signal's own records while script
            // handlers run.
            const std::vector<collection_change<T*>> changes = e.changes();
            for (const collection_change<T*>& c : changes) {
                // For a signal with an addition, a removal and a move, an `added` hook calls its
                // handler once, for the first record, and a `removed` hook once, for the second.
                if (Direction == change_direction::added ? !c.is_addition() : !c.is_removal()) continue;
                slot([&] {
                    pb::object item = object_to_python(c.item);
                    if (Direction == change_direction::removed) {
                        // Flagged before the tuple is returned, so the handler never sees the
                        // accessor of a removed item as a live one. An item without an accessor
                        // cannot be flagged and is refused with an exception.
                        document_data_proxy* const accessor = accessor_of(item);
                        if (!accessor) PELARN_THROW(std::invalid_argument, "the removed object has no accessor");
                        accessor->set_deleted();
                    }
                    // Borrowing adds a reference for the tuple to release. Stealing would use up
                    // the one `doc` holds, and a second record would then work with a freed
                    // object.
                    return pb::make_tuple(pb::reinterpret_borrow<pb::object>(doc_ptr), item);
                });
            }
        });
    }

    document* document_;
};

// Each conversion makes a new Python object over the same document, so scripts cannot tell
// documents apart by `is`.
pb::object document_to_python(pelarn::object* source)
{
    return pb::cast(document_proxy(dynamic_cast<document*>(source)));
}

// The order of the two remove_file_handler overloads matters: pybind11 tries them in turn, and a
// pb::object parameter accepts any argument, so with the object form first the file-type form
// would never be reached.
void export_document(pb::module_& m)
{
    script_class<document_proxy>(m, "document")
        .def_property_readonly("data_list", &document_proxy::data_list,
                               "Get a new list containing all data in the document.")
        .def_property_readonly("models", &document_proxy::models,
                               "Get a new list containing all models in the document.")
        .def_property_readonly("materials", &document_proxy::materials,
                               "Get a new list containing all materials in the document.")
        .def_property_readonly("texture_sources", &document_proxy::texture_sources,
                               "Get a new list containing all texture_sources in the document")
        .def("init", &document_proxy::init, "Clear all data and start to edit a new document.")
        .def("save", &document_proxy::save, pb::arg("filename"), "Save the document to the given filename.")
        .def("load", &document_proxy::load, pb::arg("filename"), "Load the document from the give filename.")
        .def("import_other_file", &document_proxy::import_other_file, pb::arg("filename"),
             "Add data in the given filename to the current document.")
        .def_property_readonly("is_modified", &document_proxy::is_modified,
                               "Has the document been modified after saved?")
        .def_property_readonly("filename", &document_proxy::filename, "The filename of the current document.")
        .def_property_readonly("loading_filename", &document_proxy::loading_filename,
                               "Returns filename of a file being loaded when file loading is progressed.")
        .def_property("io_progress", &document_proxy::io_progress, &document_proxy::set_io_progress,
                      "Get or set io progress by integer from 0 to 100 when file saving or loading is performed.")
        .def("add_file_handler", &document_proxy::add_file_handler, pb::arg("handler"), "Add a new file handler object.")
        // The file-type form is tried first, as scripts expect.
        .def("remove_file_handler", &document_proxy::remove_file_handler_of_type, pb::arg("filename"),
             "Remove a file handler for the given file type.")
        .def("remove_file_handler", &document_proxy::remove_file_handler_of_object, pb::arg("handler"),
             "Remove a file handler previously added.")
        .def("connect_initializing", &document_proxy::connect_initializing,
             "Add an event handler called before document initialization.")
        .def("connect_initialized", &document_proxy::connect_initialized,
             "Add an event handler called after document initialization.")
        .def("connect_saved", &document_proxy::connect_saved, "Add an event handler called after document saved.")
        .def("connect_loaded", &document_proxy::connect_loaded, "Add an event handler called after document loaded.")
        .def("connect_data_added", &document_proxy::connect_data<change_direction::added>,
             "Add an event handler called after a data added.")
        .def("connect_data_removed", &document_proxy::connect_data<change_direction::removed>,
             "Add an event handler called after a data removed.")
        .def("connect_model_added", &document_proxy::connect_model<change_direction::added>,
             "Add an event handler called after a model added.")
        .def("connect_model_removed", &document_proxy::connect_model<change_direction::removed>,
             "Add an event handler called after a model removed.")
        .def("connect_material_added", &document_proxy::connect_material<change_direction::added>,
             "Add an event handler called after a material added.")
        .def("connect_material_removed", &document_proxy::connect_material<change_direction::removed>,
             "Add an event handler called after a data removed.")
        .def("connect_texture_source_added", &document_proxy::connect_texture_source<change_direction::added>,
             "Add an event handler called after a texture_source added.")
        .def("connect_texture_source_removed", &document_proxy::connect_texture_source<change_direction::removed>,
             "Add an event handler called after a texture_source removed.");
    // Checks the thread itself, since constructing the proxy does not.
    script_def(m, "get_document", [] {
        require_script_thread();
        return document_proxy(&document::instance());
    });
}

// The constant on the next line exists for its initializer, which adds the converter during static
// initialization; nothing here reads its value.
PELARN_SCRIPT_REGISTRAR(api, api_order::document, export_document)
[[maybe_unused]] const bool document_converter_added = add_object_converter("document", &document_to_python);

} // namespace document_proxy_detail

} // namespace pelarn::py

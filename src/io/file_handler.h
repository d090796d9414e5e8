// One document file format, owned by the document once registered.
#pragma once
#include <string>
#include <vector>

// The handlers mark their descriptions with wxTRANSLATE; file dialogs translate them.
#include <wx/translation.h>

namespace pelarn {

class document_data;
class static_object;

class file_handler {
public:
    virtual ~file_handler() = default;

    // The lower-case extension handled, compared exactly.
    virtual std::string file_type() const = 0;
    // The text shown in file dialogs, in English: the dialogs look it up in the
    // message catalog.
    virtual std::string file_type_for_user() const = 0;
    virtual bool load_supported() const = 0;
    virtual bool save_supported() const = 0;
    // Writes the document to an absolute path, as much of it as the format holds.
    virtual void save(const std::string& path) = 0;
    // Whether the format holds every kind of thing a document may hold. A document
    // saved in a format that does not (an exchange format) is not saved as far as
    // the user's work goes: it stays modified and keeps its native name.
    virtual bool holds_whole_document() const { return true; }
    // What of the open document the format leaves out, in words for the user
    // ("lights, cameras, ..."); empty when it holds all this document has. A save
    // that leaves something out keeps the document as a partial format does.
    virtual std::string content_left_out() const { return std::string(); }
    // Reads a file and adds what it holds to the document.
    virtual void load(const std::string& path, bool importing) = 0;
    // Reads and checks a whole file before the open document is emptied for it; a
    // file that cannot be loaded fails here. The next `load` of the same path may
    // reuse what it read.
    virtual void prepare_load(const std::string& /*path*/) {}
};

// The native format's extra face: writes exactly the given objects as one file.
class object_list_writer {
public:
    virtual ~object_list_writer() = default;
    virtual void save_objects(const std::string& path, const std::vector<document_data*>& data,
                              const std::vector<static_object*>& statics) = 0;
};

} // namespace pelarn

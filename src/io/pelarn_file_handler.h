// The file handler of the program's own XML document: one `static-object` element
// per static object and one `object` element per document object, each filled by
// the object's own `serialize`. Loading reads and checks the whole file first and
// then creates the objects by class name, resolving references by the file's ids
// and loading a referenced object early when a reference meets it first.
#pragma once
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "io/document_node.h"
#include "io/file_handler.h"

namespace pelarn {

class parsed_native_document;

class pelarn_file_handler : public file_handler, public object_list_writer {
public:
    // The namespace of the document's elements, declared by the schema too.
    static const char* const namespace_uri;
    static const char* const schema_file_name;

    pelarn_file_handler();
    ~pelarn_file_handler() override;
    pelarn_file_handler(const pelarn_file_handler&) = delete;
    pelarn_file_handler& operator=(const pelarn_file_handler&) = delete;

    std::string file_type() const override { return "pelarn"; }
    std::string file_type_for_user() const override { return wxTRANSLATE("pelarn files"); }
    bool load_supported() const override { return true; }
    bool save_supported() const override { return true; }

    // Writes every document object and every registered static object. The old
    // file is replaced only once the new one is completely written.
    void save(const std::string& path) override;
    void save_objects(const std::string& path, const std::vector<document_data*>& data,
                      const std::vector<static_object*>& statics) override;

    // Reads and checks the whole file without touching the document, so
    // that a file that cannot be loaded is refused while the open document is
    // still intact. The next `load` of the same path uses what this read.
    virtual void prepare_load(const std::string& path);
    // Loads the file prepared for this path, or reads and checks it first.
    void load(const std::string& path, bool importing) override;

    // The folder holding the schema file, ending in a separator; by default the
    // source tree's resource folder.
    void set_resource_directory(const std::string& directory) { resource_directory_ = directory; }
    const std::string& resource_directory() const { return resource_directory_; }

    // Used by the serializers during a load.
    document_data* resolve_id(const std::string& id);
    document_data* load_object(const document_node& element);
    void report_progress(int percent);
    bool is_importing() const { return importing_; }
    // Whether a file's tree is being loaded; `after_tree` queues a step for the
    // time it is freed (see document_serializer::after_tree).
    bool is_loading() const { return loading_ != nullptr; }
    void after_tree(std::function<void()> step);

private:
    std::unique_ptr<parsed_native_document> read(const std::string& path) const;
    void load_parsed(const parsed_native_document& parsed);
    void reset_load_state();

    std::string resource_directory_;
    std::string prepared_path_;
    std::unique_ptr<parsed_native_document> prepared_;

    enum class object_state : unsigned char { unread, being_read, read };

    // The object of the file's object number `index` (see parsed_native_document),
    // made on first use.
    document_data* load_object_at(int index);
    // Makes the object of a number and adds it to the document; false (and the
    // number read as null) for a class that makes no document object.
    bool begin_object(int index);
    // Reads the made object's content; the objects it refers to are read already.
    void finish_object(int index);

    // State of the load under way; reset when it ends. What each object of the file
    // became (null for one that loads nothing) is kept by its number: a few bytes an
    // object, where a map by id took a hundred.
    const parsed_native_document* loading_ = nullptr;
    std::vector<document_data*> loaded_objects_;
    std::vector<object_state> object_states_;
    // Referenced ids no object of the file has, each warned about once.
    std::set<std::string> missing_ids_;
    // Objects left out because their class is unknown, in the file being read.
    std::size_t unknown_objects_ = 0;
    std::vector<std::function<void()>> after_tree_;
    bool importing_ = false;
    int count_ = 0;
    int total_ = 0;
};

} // namespace pelarn

// Loads arbitrary bytes as a native document file. Every input must either load or
// fail with std::runtime_error, leave the handler ready for the next file, and never
// touch memory it does not own.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <wx/init.h>

#include "core/document.h"
#include "core/document_data.h"
#include "core/history.h"
#include "core/static_object.h"
#include "core/static_object_registry.h"
#include "io/document_serializer.h"
#include "io/pelarn_file_handler.h"
#include "util/xml_initializer.h"

namespace pelarn::fuzz {

// Reads every kind of value the serializer offers, the way real objects do.
class fuzz_node : public document_data {
public:
    PELARN_DECLARE_TYPE();
    // The implicit copy constructor copies partner_ as a plain pointer, so a clone refers to the
    // same partner as its source.
    document_data* clone() const override { return new fuzz_node(*this); }

    void serialize(document_serializer& s) override
    {
        // The third argument of each call equals the member's initial value.
        s.property("weight", weight_, 0.0f);
        s.property("count", count_, 0);
        s.property("position", position_, vector());
        s.property("tint", tint_, color_t<float>());
        s.property("transform", transform_, matrix());
        s.property("joint", joint_, trs_transform());
        s.reference("partner", partner_);
        // The calls below can only read, so they are kept to loading; the property and reference
        // calls above serve both directions.
        if (s.is_deserializing()) {
            auto refs = s.read_reflist<fuzz_node>("children");
            while (refs.has_more()) refs.next();
            auto list = s.read_list<vector>("samples");
            // The count is asked for only when the list exists, while the loop after it also runs
            // on a missing list.
            if (s.has_list("samples")) list.count();
            while (list.has_more()) list.next_value();
            document_serializer settings = s.sub_object("settings");
            settings.read_property("depth", 0);
            settings.read_reference<document_data>("owner");
            auto parts = s.read_sub_object_list("parts");
            while (parts.has_more()) parts.next().read_reflist("items").has_more();
        }
        document_data::serialize(s);
    }

private:
    float weight_ = 0.0f;
    int count_ = 0;
    vector position_;
    color_t<float> tint_;
    matrix transform_;
    trs_transform joint_;
    fuzz_node* partner_ = nullptr;
};

PELARN_REGISTER_TYPE(fuzz_node)

class fuzz_static : public static_object {
public:
    std::string name() const override { return "fuzz_static"; }
    // What is read here is dropped: the object keeps no state, so reset() has nothing to undo.
    void serialize(document_serializer& s) override
    {
        s.read_property("label", std::string());
        auto refs = s.read_reflist("roots");
        while (refs.has_more()) refs.next();
    }
    void reset() override {}
};

// Members are built in declaration order before the constructor body runs, so both libraries are
// up before the handler exists and before the registry is used. The registry is given the address
// of statics, so this object must stay in place.
struct environment {
    environment()
    {
        static_object_registry::instance().add_static_object(&statics);
        history::instance().set_capacity(0);
        // The process id keeps fuzzers running side by side from overwriting each other's input.
        path = "/tmp/native_document_fuzz_" + std::to_string(getpid()) + ".pelarn";
    }
    wxInitializer wx_base;
    xml_initializer xml;
    fuzz_static statics;
    pelarn_file_handler handler;
    std::string path;
};

// Built on the first call and reused for every later input, so anything a load leaves behind in
// the handler meets the next one.
environment& env()
{
    static environment e;
    return e;
}

} // namespace pelarn::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace pelarn;
    fuzz::environment& e = fuzz::env();
    {
        // The inner block closes the stream, which flushes the bytes before load() opens the path.
        // Truncation matters when a 10-byte input follows a 100-byte one: without it, 90 old bytes
        // could remain.
        std::ofstream out(e.path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // Only std::runtime_error counts as a refusal; any other exception escapes and ends the run as
    // a finding.
    try {
        e.handler.load(e.path, false);
    } catch (const std::runtime_error&) {
        // Refusing a file is the expected outcome for most inputs.
    }
    // Checked after successful and refused loads alike, because the same handler takes the next
    // input.
    if (e.handler.is_importing()) std::abort();
    // Also reached after a refused load, so each input starts from a freshly initialised document.
    document::instance().init();
    history::instance().clear();
    return 0;
}

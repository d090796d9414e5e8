// Small document classes for the file tests: a node that stores one value of every
// kind the serializer knows, a plain leaf, classes the loader must skip, and a
// static object that keeps its label on import.
#pragma once
#include <stdexcept>
#include <string>
#include <vector>

#include "core/document_data.h"
#include "core/static_object.h"
#include "io/document_serializer.h"
#include "util/error.h"

namespace pelarn::test {

enum class io_shade { light = 0, dark = 3 };

class io_node : public document_data {
public:
    PELARN_DECLARE_TYPE();
    document_data* clone() const override { return new io_node(*this); }

    void serialize(document_serializer& s) override
    {
        if (fail_on_save && s.is_serializing()) PELARN_THROW(std::runtime_error, "node refuses to be saved");
        s.property("weight", weight, 0.0f);
        s.property("count", count, 0);
        s.property("position", position, vector());
        s.property("tint", tint, color_t<float>());
        s.property("transform", transform, matrix());
        s.property("joint", joint, trs_transform());
        s.property("shade", shade, io_shade::light);
        s.property("note", note, std::string());
        s.reference("partner", partner);
        if (s.is_serializing()) {
            auto refs = s.write_reflist("children");
            for (document_data* c : children) refs.add(c);
            auto list = s.write_list<float>("samples");
            for (float v : samples) list.add(v);
            s.sub_object("settings").write_property("depth", depth);
            auto parts_list = s.write_sub_object_list("parts");
            for (int p : parts) parts_list.add().write_property("index", p);
            if (!extra_property.empty()) s.write_property(extra_property, 1);
        } else {
            children.clear();
            auto refs = s.read_reflist("children");
            while (refs.has_more())
                if (document_data* c = refs.next()) children.push_back(c);
            samples.clear();
            auto list = s.read_list<float>("samples");
            while (list.has_more()) samples.push_back(list.next_value());
            depth = s.sub_object("settings").read_property("depth", 0);
            parts.clear();
            auto parts_list = s.read_sub_object_list("parts");
            while (parts_list.has_more()) parts.push_back(parts_list.next().read_property("index", -1));
        }
        document_data::serialize(s);
    }

    float weight = 0.0f;
    int count = 0;
    vector position;
    color_t<float> tint;
    matrix transform;
    trs_transform joint;
    io_shade shade = io_shade::light;
    std::string note;
    io_node* partner = nullptr;
    std::vector<document_data*> children;
    std::vector<float> samples;
    int depth = 0;
    std::vector<int> parts;
    bool fail_on_save = false;
    // The name of one more property, written when not empty: the name of a property
    // reaches the file as an attribute, where the other texts are element text.
    std::string extra_property;
};

class io_leaf : public document_data {
public:
    PELARN_DECLARE_TYPE();
    document_data* clone() const override { return new io_leaf(*this); }
};

// Refuses its own content while it reads a file whose property "refuse" is 1: a
// well-formed, valid file that still cannot be loaded.
class io_refusing : public document_data {
public:
    PELARN_DECLARE_TYPE();
    document_data* clone() const override { return new io_refusing(*this); }
    void serialize(document_serializer& s) override
    {
        document_data::serialize(s);
        if (s.is_deserializing() && s.read_property("refuse", false))
            throw std::runtime_error("refused content");
    }
};

// Registered without a factory: files may name it, but nothing is created.
class io_abstract : public document_data {
public:
    PELARN_DECLARE_TYPE();
};

// Registered and creatable, but no document object.
class io_not_data : public object {
public:
    PELARN_DECLARE_TYPE();
};

class io_static : public static_object {
public:
    std::string name() const override { return "io_test_static"; }
    void serialize(document_serializer& s) override
    {
        if (s.is_serializing()) {
            s.write_property("label", label);
            auto refs = s.write_reflist("roots");
            for (document_data* r : roots) refs.add(r);
            return;
        }
        // An import adds the file's roots and keeps the open document's label.
        if (!s.is_importing()) {
            label = s.read_property("label", std::string("unnamed"));
            roots.clear();
        }
        auto refs = s.read_reflist("roots");
        while (refs.has_more())
            if (document_data* r = refs.next()) roots.push_back(r);
    }
    void reset() override
    {
        label = "unnamed";
        roots.clear();
    }

    std::string label = "unnamed";
    std::vector<document_data*> roots;
};

} // namespace pelarn::test

// One texture layer of a material: which texture source drives which aspect of
// the surface (its type), and how strongly (alpha). Layers are document items of
// their own; they point to their source without owning it.
#pragma once
#include <cstdint>

#include <boost/signals2/connection.hpp>
#include <wx/image.h>

#include "core/document_data.h"
#include "materials/texture_type.h"

namespace pelarn {

class texture_source;

class texture : public document_data {
public:
    PELARN_DECLARE_TYPE();

    texture();
    texture(const texture& other);
    texture& operator=(const texture&) = delete;
    ~texture() override;

    texture* clone() const override;
    void serialize(document_serializer& s) override;

    pelarn::texture_type texture_type() const { return type_; }
    void set_texture_type(const pelarn::texture_type& type);
    // A blend weight; for Trim a threshold, for Bump and Displacement a scale.
    float alpha() const { return alpha_; }
    void set_alpha(const float& alpha);
    texture_source* source() const { return source_; }
    void set_source(texture_source* const& source);

    // The source's thumbnails, or the empty ones without a source.
    wxImage thumbnail() const;
    wxImage large_thumbnail() const;

private:
    void connect();
    void on_property_changed(const property_event_args& e);
    void on_source_replaced();
    void on_source_property_changed(const property_event_args& e);
    void on_document_changed(const collection_changed_args<document_data*>& e);
    void watch_source();

    pelarn::texture_type type_ = pelarn::texture_type::Diffuse;
    float alpha_ = 1.0f;
    texture_source* source_ = nullptr;

    // Its place among the layers told of removals from the document.
    std::uint64_t removal_key_ = 0;
    boost::signals2::scoped_connection own_connection_;
    boost::signals2::scoped_connection source_connection_;
};

} // namespace pelarn

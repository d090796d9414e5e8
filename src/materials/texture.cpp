/*
 * Relays the thumbnail events of a source to the layer's own listeners and drops the source when
 * the document removes it. A new source arrives through set_source or an is_all event; both lead
 * to on_source_replaced, which raises the thumbnail events and then moves the subscription. The
 * images are fetched from the source on request, not stored here.
 */
#include "materials/texture.h"

#include "core/document.h"
#include "core/history.h"
#include "core/removal_listeners.h"
#include "io/document_serializer.h"
#include "materials/empty_thumbnail.h"
#include "materials/texture_source.h"

namespace pelarn {

PELARN_REGISTER_TYPE(texture)

texture::texture()
{
    connect();
}

// The copy points to the same source but needs subscriptions of its own, because each handler is
// bound to the layer that connected it.
texture::texture(const texture& other)
    : document_data(other), type_(other.type_), alpha_(other.alpha_), source_(other.source_)
{
    connect();
    watch_source();
}

texture::~texture()
{
    // The registration holds this layer's address, so it must end with the layer; the two scoped
    // connections disconnect by themselves.
    removal_listeners<texture, &texture::on_document_changed>::remove(removal_key_);
}

texture* texture::clone() const
{
    return new texture(*this);
}

void texture::connect()
{
    own_connection_ = property_changed.connect([this](property_event_args e) { on_property_changed(e); });
    // Every layer is told when the document removes items: its source may be one.
    removal_key_ = removal_listeners<texture, &texture::on_document_changed>::add(this);
}

void texture::set_texture_type(const pelarn::texture_type& type)
{
    set_property(this, type_, type, "texture_type", &texture::texture_type, &texture::set_texture_type);
}

void texture::set_alpha(const float& alpha)
{
    set_property(this, alpha_, alpha, "alpha", &texture::alpha, &texture::set_alpha);
}

void texture::set_source(texture_source* const& source)
{
    // Setting the same source again raises no events and leaves the subscription as it is.
    if (source == source_) return;
    set_property(this, source_, source, "source", &texture::source, &texture::set_source);
    // After every listener has seen "source", so the thumbnails follow it.
    on_source_replaced();
}

wxImage texture::thumbnail() const
{
    return source_ ? source_->thumbnail() : empty_thumbnail();
}

wxImage texture::large_thumbnail() const
{
    return source_ ? source_->large_thumbnail() : large_empty_thumbnail();
}

void texture::serialize(document_serializer& s)
{
    s.property("texture_type", type_, pelarn::texture_type::Diffuse);
    s.property("alpha", alpha_, 1.0f);
    // This works on source_ itself, not through set_source, so the subscription to a loaded source
    // waits for an is_all event.
    s.reference("source", source_);
    document_data::serialize(s);
}

void texture::watch_source()
{
    // Disconnecting comes before the null test, so a layer whose source was cleared stops hearing
    // the old one.
    source_connection_.disconnect();
    if (source_)
        source_connection_ =
            source_->property_changed.connect([this](property_event_args e) { on_source_property_changed(e); });
}

void texture::on_property_changed(const property_event_args& e)
{
    // A named "source" event comes from set_source, which relays it itself.
    if (e.is_all()) on_source_replaced();
}

void texture::on_source_replaced()
{
    raise_property_changed("thumbnail", boost::any(thumbnail()));
    raise_property_changed("large_thumbnail", boost::any(large_thumbnail()));
    watch_source();
}

void texture::on_source_property_changed(const property_event_args& e)
{
    if (e.matches("thumbnail")) raise_property_changed("thumbnail", boost::any(thumbnail()));
    if (e.matches("large_thumbnail")) raise_property_changed("large_thumbnail", boost::any(large_thumbnail()));
}

void texture::on_document_changed(const collection_changed_args<document_data*>& e)
{
    // An undo or redo replays the source change recorded beside the removal.
    if (history::instance().is_undoing_or_redoing()) return;
    // Going through the setter tells listeners about the cleared source and switches the
    // thumbnails to the empty ones.
    if (source_ && e.removes(source_)) set_source(nullptr);
}

} // namespace pelarn

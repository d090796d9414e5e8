// A post-process of the finished render: it reads the renderer's colour, depth and
// normal buffers and rewrites colours in place. The renderer keeps an ordered list
// of effects and applies them one after the other once the sampling has ended, or
// again on their own from the unprocessed image.
#pragma once
#include <string>

#include <wx/gdicmn.h>
#include <wx/string.h>

#include "core/object.h"

namespace pelarn {

class document_serializer;
class pelarn_renderer;
class rendering_image_accessor;
class rendering_scene;

class rendering_effect : public object {
public:
    // Sets every property to its default through the setters, so that each change
    // fires its event.
    virtual void reset() = 0;
    // Once per full render, before the threads start: captures what `apply` needs
    // of the scene. An effects-only run reuses what the last render captured.
    virtual void prepare(rendering_scene& scene) = 0;
    // Rewrites the colours of the accessor's area. The renderer is read for its stop
    // flag and its scene bounding box.
    virtual void apply(rendering_image_accessor& accessor, const pelarn_renderer& renderer) = 0;
    // How far the running `apply` has come; read by the interface's timer while
    // `apply` runs on another thread.
    virtual std::string progress_text() const = 0;
    // The registered type name; also the name of the effect's part of a document.
    virtual std::string id() const = 0;
    // The display name, translated.
    virtual wxString label() const = 0;
    virtual void serialize(document_serializer& s) = 0;

protected:
    // The pixels an effect rewrites: the accessor's area cut to the colour buffer; an
    // empty area stands for the whole buffer.
    static wxRect processed_area(const rendering_image_accessor& accessor);
    // "<title>  <done> / <total> pixels  <percent> %", the percentage truncated; an
    // empty total shows 0 %.
    static std::string pixel_progress_text(const std::string& title, long long done, long long total);
};

} // namespace pelarn

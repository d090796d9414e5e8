// The example documents shipped in examples/: one closed box lit by an area light
// under its ceiling, with a few primitives inside, rendered with each of the three
// global-illumination algorithms. Built through the model API, so that the shipped
// files can be made again whenever the document format changes.
#pragma once
#include <string>
#include <vector>

#include "rendering/pelarn_renderer.h"

namespace pelarn::test {

struct example_document {
    std::string file_name;  // "box_path_tracing.pelarn"
    rendering_gi_algorithm algorithm;
};

// The image size of every example: a new document's. The examples ship without the
// picture beside them, so that rendering them (which writes that picture) leaves
// the checkout as it was; the size therefore comes from the new document.
constexpr int example_image_width = pelarn_renderer::initial_image_width;
constexpr int example_image_height = pelarn_renderer::initial_image_height;

const std::vector<example_document>& example_documents();

// Starts a new document, builds the scene, sets the renderer up for the example and
// saves it (with its image beside it) into `folder`. Returns the document's path.
std::string write_example(const example_document& example, const std::string& folder);

// The number of models an example adds to the tree (meshes and the light).
constexpr int example_model_count = 5;

} // namespace pelarn::test

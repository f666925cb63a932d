// The contact sheet: one PNG showing every generated file, decoded back through the project's own
// readers (so it shows what ships), scaled into a labelled grid for review.
//
// The large maps are shown at 512 x 256 (the colour map twice: colour, and its cloud-weight alpha
// as grey), other pictures at up to 256 texels a side over a dark ground (the halo and the icon
// blended by their alpha over a checkerboard), the meshes as a small shaded render of their
// front faces with a checker of their texture coordinates, the icon's small images side by side.
//
// Lifecycle: a function run by the generator's --contact-sheet mode after the files are written.
#pragma once

#include <string>

namespace assets {

// Reads the generated files from `folder` and writes the sheet to `pngPath`. False with a message
// when a file is missing or does not read back.
bool WriteContactSheet(const std::string& folder, const std::string& pngPath, std::string& error);

// The side-by-side page: the generated colour map from `folder` and the real planet's map
// `referencePng`, both at 512 x 256, two 512 x 256 pieces of the generated map at full size (the
// north equatorial belt's southern edge, 50 degrees north), over the statistics table `statsText`
// (the shared measuring tool's report of the two, read as text; columns split at runs of two or
// more spaces), set in the monospaced DejaVu face. Written to `pngPath`; false with a message when
// something is missing.
bool WriteComparisonSheet(const std::string& folder, const std::string& referencePng,
                          const std::string& statsText, const std::string& pngPath,
                          std::string& error);

}  // namespace assets

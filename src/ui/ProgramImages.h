#pragma once

// The images the program ships in its bundle's Contents/Resources: its
// icon ("Quarn", the bundle's CFBundleIconFile) and the wordmarks its pages
// show. Looked up by name, as SVG or PNG.

#include <QString>

namespace quarn {

struct MainBundle;

namespace ProgramImages {

inline constexpr const char* icon = "Quarn";

// The file of the image `name` in the bundle's resources; empty when the
// program runs outside a bundle or has no such image.
QString file(const MainBundle* bundle, const QString& name);

} // namespace ProgramImages
} // namespace quarn

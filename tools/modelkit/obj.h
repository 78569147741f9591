// Wavefront OBJ output for meshes built with mesh.h.
//
// The file holds only what the demo's loader reads: one "v", "vt" and "vn"
// line per vertex (in that order, numbered alike), then one "f a/a/a b/b/b
// c/c/c" line per triangle, 1-based. Numbers are written with six decimals
// ("%.6f", negative zero written as 0), so lines stay far below the loader's
// 198-character limit and the same mesh always gives the same bytes.
// Coordinates beyond ±1e6 and non-finite numbers are refused.
#pragma once

#include <string>

#include "mesh.h"

namespace mk {

// The OBJ text of a mesh; empty and `why` set when the mesh cannot be written.
std::string formatOBJ(const Mesh &mesh, std::string *why = nullptr);
// Writes formatOBJ(mesh) to path. False (and one line on stderr naming the
// file) when the mesh is invalid or the file cannot be written.
bool writeOBJ(const std::string &path, const Mesh &mesh);

}  // namespace mk

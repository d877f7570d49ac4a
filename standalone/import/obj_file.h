// The fast reader of Wavefront OBJ files (with their MTL library): keeps the file's own
// position and texture-coordinate indices, so that building the mesh joins by index rather
// than by looking every corner up. It reads the common form of the format and gives up
// ("declines") on everything else, which then goes through the general model reader; what it
// reads it groups into objects, meshes and materials exactly as that reader does, so a file
// gives the same scene whichever reader took it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/geom.h"

namespace standalone {

struct ObjMesh {
  unsigned material = 0;                // index into ObjModel::materials
  std::vector<std::uint32_t> faceEnd;   // corners of face f: [faceEnd[f - 1], faceEnd[f])
  std::vector<std::uint32_t> position;  // per corner, 0-based into ObjModel::positions
  std::vector<std::uint32_t> uv;        // per corner, 0-based into ObjModel::uvs, or kNoUV
  bool hasUVs = false;                  // some corner names a texture coordinate
  bool uvw = false;                     // some corner's texture coordinate has a third value
                                        // other than 0 (else every third value reads 0)
};

struct ObjObject {
  std::string name;
  std::vector<ObjMesh> meshes;  // only meshes with faces
};

struct ObjMaterial {
  std::string name;
  bool hasDiffuseMap = false;
  std::string diffuseMap;  // as the MTL file writes it
  bool defined = true;     // false: named by usemtl, but not by the material library
};

struct ObjModel {
  static constexpr std::uint32_t kNoUV = 0xFFFFFFFFu;
  std::vector<Point3> positions;
  std::vector<Point3> uvs;             // third value 0 where the file gives two
  std::vector<ObjObject> objects;      // in the order they start in the file
  std::vector<ObjMaterial> materials;  // 0: the default material, then the MTL's, then any
                                       // named by usemtl alone
  std::string library;                 // the mtllib file name as written, "" without one
  // On Declined: a face's texture index beyond the coordinates defined, said in words
  // ("a face names texture coordinate 100000000, but the file defines 3 before it"), or "".
  std::string badUV;
};

enum class ObjReadResult {
  Read,      // `model` holds the file
  Declined,  // the file uses something this reader leaves to the general reader
  Failed,    // the file cannot be read at all, or it (or its material library) became
             // shorter while it was being read (error names the file and says why)
};

// Reads the OBJ file at `path` and the MTL file it names (looked up beside it).
// - model is cleared first; on Declined or Failed its content is left undefined, but for
//   model.badUV.
// - declined, when given, receives a short reason for a Declined result (for tests).
// - threads: how many threads read the file (0: one per core, at most 8; a file gets no
//   more threads than it has megabytes). The model does not depend on it.
// - lines: PlainFirst reads the common lines in one scan and the rest the general way;
//   GeneralOnly reads every line the general way (for tests: both give the same).
enum class ObjLineReading { PlainFirst, GeneralOnly };
ObjReadResult ReadObjFile(const std::string& path, ObjModel& model, std::string* error,
                          std::string* declined = nullptr, int threads = 0,
                          ObjLineReading lines = ObjLineReading::PlainFirst);

}  // namespace standalone

// One pass over the OBJ text, line by line, keeping the file's indices. Numbers are read
// with the general model reader's own number parser, so both readers get the same floats
// bit for bit. Grouping follows that reader: "o" and "g" start objects (a repeated "g" of
// the current group continues it), "usemtl" starts a new mesh of the current object once
// the current one has faces, the material in force carries over into new objects, and after
// "mtllib" the library's last material is in force until a "usemtl".
#include "standalone/import/obj_file.h"

#include <assimp/fast_atof.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <functional>
#include <optional>
#include <string_view>

#include "host/thread_count.h"
#include "standalone/import/file_text.h"
#include "standalone/import/import_workers.h"
#include "standalone/import/obj_fast_lines.h"

namespace standalone {
namespace {

// Raised inside the reader to give up on the file; caught at its top.
struct Decline {
  const char* why;
  // A texture index beyond the coordinates defined so far: which, and how many there were.
  long long uvIndex = 0, uvsDefined = 0;
};

// Raised when a file became shorter while it was mapped (its lost pages read as zeros).
struct Shrank {
  std::string path;
};

// What the number parser would throw on a malformed number; never raised, since only
// checked numbers reach it.
struct NumberError {
  template <typename... T>
  explicit NumberError(T&&...) {}
};

bool IsSpace(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Threads the reader uses by default: MAPLOOM_THREADS or one per core, at most 8 (more gain
// nothing on the page cache's copy and the number parser).
std::size_t DefaultThreads() { return std::min<std::size_t>(static_cast<std::size_t>(PassThreadCount()), 8); }

// The reader's threads: one set for all its steps (the read, the count, the parse, the face
// copy), started the first time a step has more than one task, so a small file starts none.
class ReaderWorkers {
 public:
  void Run(std::size_t tasks, const std::function<void(std::size_t)>& work) {
    if (tasks == 1) return work(0);
    if (!workers_) workers_.emplace(static_cast<int>(DefaultThreads()));
    workers_->Run(tasks, work);
  }

 private:
  std::optional<ImportWorkers> workers_;
};

// Reads the whole file (mapped, or read in bands on the workers); false with a message when
// it cannot be opened or read.
bool ReadWhole(const std::string& path, FileText& data, ReaderWorkers& workers, std::string* error) {
  static_assert(obj_fast::kReadAhead <= FileText::kReadAhead, "the one-scan reading loads past the text");
  return data.Read(path, DefaultThreads(),
                   [&](std::size_t tasks, const std::function<void(std::size_t)>& work) { workers.Run(tasks, work); },
                   error);
}

class LineReader {
 public:
  // The lines of [begin, end), which ends in '\n'.
  LineReader(const char* begin, const char* end) : at_(begin), end_(end) {}
  explicit LineReader(const FileText& data)
      : LineReader(data.data(), data.data() + data.size() - 1) {}

  // The next line without its end ('\n', or "\r\n"); false at the end of the data.
  bool Next(std::string_view& line) {
    if (at_ >= end_) return false;
    const char* nl = static_cast<const char*>(std::memchr(at_, '\n', static_cast<std::size_t>(end_ - at_)));
    const char* stop = nl;
    if (stop > at_ && stop[-1] == '\r') --stop;
    line = std::string_view(at_, static_cast<std::size_t>(stop - at_));
    at_ = nl + 1;
    return true;
  }

 private:
  const char* at_;
  const char* end_;
};

// Splits one line into tokens separated by spaces and tabs.
class Tokens {
 public:
  explicit Tokens(std::string_view line) : at_(line.data()), end_(line.data() + line.size()) {}
  bool Next(std::string_view& token) {
    while (at_ < end_ && IsSpace(*at_)) ++at_;
    if (at_ >= end_) return false;
    const char* start = at_;
    while (at_ < end_ && !IsSpace(*at_)) ++at_;
    token = std::string_view(start, static_cast<std::size_t>(at_ - start));
    return true;
  }
  bool AtEnd() {
    while (at_ < end_ && IsSpace(*at_)) ++at_;
    return at_ >= end_;
  }

 private:
  const char* at_;
  const char* end_;
};

// A name token: printable, no control characters (a lone '\r' included).
void CheckName(std::string_view name) {
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) throw Decline{"control character in a name"};
}

// One number in the plain decimal form [+-]digits[.digits][e[+-]digits], read by
// the general reader's parser. The token is followed by a space, tab, '\r' or '\n' in the
// buffer, where that parser stops.
float Number(std::string_view token) {
  std::size_t i = 0;
  const std::size_t n = token.size();
  if (i < n && (token[i] == '+' || token[i] == '-')) ++i;
  std::size_t intDigits = 0, fracDigits = 0;
  // A number starting with its point is misread by the general reader's OBJ parser.
  if (i == n || !IsDigit(token[i])) throw Decline{"number not starting with a digit"};
  while (i < n && IsDigit(token[i])) ++i, ++intDigits;
  if (i < n && token[i] == '.') {
    ++i;
    while (i < n && IsDigit(token[i])) ++i, ++fracDigits;
    if (fracDigits == 0) throw Decline{"number ending in a point"};
  }
  // More integer digits than 64 bits hold make that parser answer 0.
  if (intDigits + fracDigits == 0 || intDigits > 18) throw Decline{"not a plain number"};
  if (i < n && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    if (i < n && (token[i] == '+' || token[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < n && IsDigit(token[i])) ++i, ++expDigits;
    if (expDigits == 0 || expDigits > 3) throw Decline{"unusual exponent"};
  }
  if (i != n) throw Decline{"not a plain number"};
  float value = 0;
  Assimp::fast_atoreal_move<float, NumberError>(token.data(), value);
  return value;
}

// A face index: 1-based, or negative counting back from the last element so far; answers
// it 0-based. Indices beyond what the file has defined so far are left to the general reader.
std::uint32_t Index(std::string_view token, std::size_t count) {
  std::size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '-' || token[i] == '+')) negative = token[i++] == '-';
  if (i == token.size() || token.size() - i > 10) throw Decline{"unusual index"};
  long long v = 0;
  for (; i < token.size(); ++i) {
    if (!IsDigit(token[i])) throw Decline{"unusual index"};
    v = v * 10 + (token[i] - '0');
  }
  const long long c = static_cast<long long>(count);
  long long at = negative ? c - v : v - 1;
  if (v == 0 || at < 0 || at >= c) throw Decline{"index out of range"};
  return static_cast<std::uint32_t>(at);
}

constexpr std::size_t kMinChunkBytes = 1 << 20;

// A statement that is neither an element nor a face, and how many of its chunk's faces come
// before it.
struct Statement {
  std::string_view line;
  std::size_t faces;
};

// The corners a face line names: its blank-separated words after the key, up to the line's
// end (without a '\r' just before it), as the face reading splits them.
std::size_t CountWords(const char* at, const char* nl) {
  return obj_fast::CountWords(at, nl > at && nl[-1] == '\r' ? nl - 1 : nl);
}

// A run of whole lines, read on its own thread: its elements go straight into the model at
// the chunk's place, and its faces into the chunk's part of the file's face arrays (both
// known from a first counting pass); its statements are kept for the pass in file order.
struct Chunk {
  const char* begin = nullptr;
  const char* end = nullptr;
  std::size_t positions = 0, uvs = 0, normals = 0;           // elements in the chunk
  std::size_t faces = 0, corners = 0;                        // faces and their corners in it
  std::size_t positionBase = 0, uvBase = 0, normalBase = 0;  // elements before it
  std::size_t faceBase = 0, cornerBase = 0;                  // faces and corners before it
  // Its faces: the corner after each face's last, counted over the whole file, and the
  // corners (obj_fast::CornerArrays.size counts those read so far).
  std::uint32_t* faceEnd = nullptr;
  std::size_t facesRead = 0;
  obj_fast::CornerArrays out;
  std::vector<Statement> statements;
  const char* declined = nullptr;
  Decline declinedBy{nullptr};
  bool plainLines = true;  // the common lines in one scan (else every line the general way)

  void Count() {
    const char* at = begin;
    std::string_view line, key;
    while (at < end) {
      // A line whose key is plainly not one of the counted ones is passed over unsplit.
      const bool plain = plainLines && at[0] != 'v' && at[0] != 'f' && !obj_fast::IsBlank(at[0]);
      if (plainLines && at[0] == 'f' && obj_fast::IsBlank(at[1])) {
        std::size_t words = 0;
        at = obj_fast::FaceLineEnd(at + 1, &words) + 1;
        ++faces;
        corners += words;
        continue;
      }
      const char* nl = obj_fast::LineEnd(at);  // the chunk ends in a '\n'
      if (!plain) {
        if (plainLines && at[0] == 'v' && obj_fast::IsBlank(at[1])) {
          ++positions;
        } else if (plainLines && at[0] == 'v' && at[1] == 't' && obj_fast::IsBlank(at[2])) {
          ++uvs;
        } else if (plainLines && at[0] == 'v' && at[1] == 'n' && obj_fast::IsBlank(at[2])) {
          ++normals;
        } else {
          LineReader lines(at, nl + 1);
          lines.Next(line);
          Tokens t(line);
          if (t.Next(key)) {
            if (key == "v")
              ++positions;
            else if (key == "vt")
              ++uvs;
            else if (key == "vn")
              ++normals;
            else if (key == "f") {
              ++faces;
              corners += CountWords(key.data() + 1, nl);
            }
          }
        }
      }
      at = nl + 1;
    }
  }

  void Parse(ObjModel& model) {
    try {
      ParseLines(model);
    } catch (const Decline& d) {
      declined = d.why;
      declinedBy = d;
    }
  }

 private:
  static float Value(Tokens& t) {
    std::string_view token;
    if (!t.Next(token)) throw Decline{"missing value"};
    return Number(token);
  }

  void ParseLines(ObjModel& model) {
    const char* at = begin;
    std::size_t p = 0, u = 0, n = 0;
    while (at < end) {
      const char* next = plainLines ? ReadPlainLine(at, model, p, u, n) : nullptr;
      if (!next) {
        // Any other line, or one of those in a form the plain reading leaves: the general way.
        const char* nl = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
        LineReader lines(at, nl + 1);
        std::string_view line;
        lines.Next(line);
        ParseLine(line, model, p, u, n);
        next = nl + 1;
      }
      at = next;
    }
  }

  // A vertex, texture coordinate or face line in its plain form (obj_fast_lines.h), read in
  // one scan: answers the next line, or null (nothing read) for the general way.
  const char* ReadPlainLine(const char* at, ObjModel& model, std::size_t& p, std::size_t& u, std::size_t& n) {
    float values[3];
    int read = 0;
    if (at[0] == 'v' && obj_fast::IsBlank(at[1])) {
      const char* next = obj_fast::PlainNumbers(at + 1, values, 3, 3, &read);
      if (next) model.positions[positionBase + p++] = Point3{values[0], values[1], values[2]};
      return next;
    }
    if (at[0] == 'v' && at[1] == 't' && obj_fast::IsBlank(at[2])) {
      const char* next = obj_fast::PlainNumbers(at + 2, values, 2, 3, &read);
      if (!next) return nullptr;
      Point3& v = model.uvs[uvBase + u++];
      v.x = values[0];
      v.y = values[1];
      if (read == 3) v.z = values[2];
      return next;
    }
    if (at[0] == 'v' && at[1] == 'n' && obj_fast::IsBlank(at[2])) {
      const char* next = obj_fast::PlainNumbers(at + 2, values, 3, 3, &read);
      if (next) ++n;
      return next;
    }
    if (at[0] == 'f' && obj_fast::IsBlank(at[1])) {
      const char* next = obj_fast::PlainFace(at + 1, positionBase + p, uvBase + u, normalBase + n, out,
                                             ObjModel::kNoUV);
      if (next) EndFace();
      return next;
    }
    return nullptr;
  }

  void ParseLine(std::string_view line, ObjModel& model, std::size_t& p, std::size_t& u, std::size_t& n) {
    std::string_view key, token;
    Tokens t(line);
    if (!t.Next(key) || key[0] == '#') return;
    if (key == "v") {
      Point3& v = model.positions[positionBase + p++];
      v.x = Value(t);
      v.y = Value(t);
      v.z = Value(t);
      if (!t.AtEnd()) throw Decline{"vertex with more than three values"};
    } else if (key == "vt") {
      Point3& v = model.uvs[uvBase + u++];
      v.x = Value(t);
      v.y = Value(t);
      if (t.Next(token)) v.z = Number(token);
      if (!t.AtEnd()) throw Decline{"texture coordinate with more than three values"};
    } else if (key == "vn") {
      for (int i = 0; i < 3; ++i) Value(t);
      if (!t.AtEnd()) throw Decline{"normal with more than three values"};
      ++n;
    } else if (key == "f") {
      Face(t, positionBase + p, uvBase + u, normalBase + n);
    } else if (key == "o" || key == "g" || key == "usemtl" || key == "mtllib" || key == "s") {
      statements.push_back({line, facesRead});
    } else {
      throw Decline{"statement the fast reader does not read"};
    }
  }

  // As the general reader does, the texture indices a face gives are taken in order for its
  // first corners, whichever corners wrote them; the corners after them have none. Indices
  // count the elements defined so far (`positions` and so on).
  void Face(Tokens& t, std::size_t positionsSoFar, std::size_t uvsSoFar, std::size_t normalsSoFar) {
    const std::size_t first = out.size;
    std::size_t n = first, withUV = first;
    std::string_view corner;
    while (t.Next(corner)) {
      if (n == out.room) throw Decline{"more corners than counted"};
      // v, v/vt, v/vt/vn or v//vn.
      const std::size_t s1 = corner.find('/');
      const std::string_view v = corner.substr(0, s1);
      if (s1 != std::string_view::npos) {
        const std::string_view rest = corner.substr(s1 + 1);
        const std::size_t s2 = rest.find('/');
        const std::string_view vt = rest.substr(0, s2);
        if (!vt.empty()) {
          try {
            out.uv[withUV++] = Index(vt, uvsSoFar);
          } catch (Decline& d) {
            // Named to the user: the general reader then reads the file without its UVs.
            d.why = "texture index out of range";
            d.uvIndex = std::atoll(std::string(vt).c_str());
            d.uvsDefined = static_cast<long long>(uvsSoFar);
            throw;
          }
        }
        if (s2 != std::string_view::npos)
          Index(rest.substr(s2 + 1), normalsSoFar);
        else if (vt.empty())
          throw Decline{"corner with an empty texture index"};
      }
      out.position[n++] = Index(v, positionsSoFar);
    }
    if (n - first < 3) throw Decline{"face of fewer than three corners"};
    std::fill(out.uv + withUV, out.uv + n, ObjModel::kNoUV);
    out.size = n;
    EndFace();
  }

  void EndFace() {
    if (facesRead == faces) throw Decline{"more faces than counted"};
    faceEnd[facesRead++] = static_cast<std::uint32_t>(cornerBase + out.size);
  }
};

class ObjParser {
 public:
  ObjParser(const std::string& path, ObjModel& model, ReaderWorkers& workers, bool plainLines)
      : path_(path), model_(model), workers_(workers), plainLines_(plainLines) {
    model_ = ObjModel();
    model_.materials.push_back({"DefaultMaterial", false, {}});
  }

  void Parse(const FileText& data, int threads) {
    if (data.size() >= 4) {
      const auto b0 = static_cast<unsigned char>(data[0]), b1 = static_cast<unsigned char>(data[1]);
      if ((b0 == 0xEF && b1 == 0xBB) || (b0 == 0xFE && b1 == 0xFF) || (b0 == 0xFF && b1 == 0xFE))
        throw Decline{"byte-order mark"};
    }
    // Split: chunks of whole lines, one per thread (files under a few megabytes in one).
    const std::size_t size = data.size() - 1;  // the text and its added '\n'
    // A count given by the caller is taken as it is (however small the file), so that tests
    // can cut small files anywhere.
    std::size_t count = threads > 0 ? static_cast<std::size_t>(threads) : DefaultThreads();
    if (threads <= 0) count = std::min(count, size / kMinChunkBytes);
    count = std::max<std::size_t>(1, std::min(count, size));
    std::vector<Chunk> chunks(count);
    const char* base = data.data();
    const char* at = base;
    for (std::size_t i = 0; i < count; ++i) {
      chunks[i].begin = at;
      chunks[i].plainLines = plainLines_;
      const char* cut = i + 1 == count ? base + size : std::max(at, base + size * (i + 1) / count);
      if (i + 1 < count) {
        cut = static_cast<const char*>(std::memchr(cut, '\n', static_cast<std::size_t>(base + size - cut)));
        cut = cut ? cut + 1 : base + size;
      }
      chunks[i].end = cut;
      at = cut;
    }
    // Count the elements of each chunk, place them, then parse every chunk.
    workers_.Run(chunks.size(), [&](std::size_t i) { chunks[i].Count(); });
    std::size_t positions = 0, uvs = 0, normals = 0, faces = 0, corners = 0;
    for (Chunk& c : chunks) {
      c.positionBase = positions;
      c.uvBase = uvs;
      c.normalBase = normals;
      c.faceBase = faces;
      c.cornerBase = corners;
      positions += c.positions;
      uvs += c.uvs;
      normals += c.normals;
      faces += c.faces;
      corners += c.corners;
    }
    // Face ends count corners over the whole file in 32 bits.
    if (corners > 0xFFFFFFFFu) throw Decline{"too many corners"};
    model_.positions.resize(positions);
    model_.uvs.resize(uvs);
    position_.resize(corners);
    uv_.resize(corners);
    faceEnd_.resize(faces);
    for (Chunk& c : chunks) {
      c.faceEnd = faceEnd_.data() + c.faceBase;
      c.out = {position_.data() + c.cornerBase, uv_.data() + c.cornerBase, 0, c.corners};
    }
    workers_.Run(chunks.size(), [&](std::size_t i) { chunks[i].Parse(model_); });
    for (const Chunk& c : chunks) {
      if (c.declined) throw c.declinedBy;
      if (c.facesRead != c.faces || c.out.size != c.corners) throw Decline{"faces not as counted"};
    }

    // In file order: the statements, and the mesh in force for each run of faces between
    // them; then the runs copied into their meshes.
    std::vector<FaceRun> runs;
    for (const Chunk& c : chunks) {
      std::size_t done = 0;
      for (const Statement& st : c.statements) {
        PlaceFaces(c, done, st.faces, runs);
        done = st.faces;
        Statement_(st.line);
      }
      PlaceFaces(c, done, c.facesRead, runs);
    }
    CopyFaces(runs);
    if (model_.objects.empty()) throw Decline{"no faces"};
    for (ObjObject& object : model_.objects)
      if (!object.meshes.empty() && object.meshes.back().faceEnd.empty()) object.meshes.pop_back();
  }

 private:
  float Value(Tokens& t) {
    std::string_view token;
    if (!t.Next(token)) throw Decline{"missing value"};
    return Number(token);
  }

  // The mesh that takes the next face: the current object's open mesh.
  ObjMesh& CurrentMesh() {
    if (model_.objects.empty()) NewObject("defaultobject", false);
    ObjObject& object = model_.objects.back();
    if (object.meshes.empty()) object.meshes.push_back(ObjMesh{material_, {}, {}, {}, false, false});
    return object.meshes.back();
  }

  // Faces [from, to) of a chunk and where they go: mesh `mesh` of object `object`, from its
  // face `face` and its corner `corner` on.
  struct FaceRun {
    const Chunk* chunk;
    std::size_t from, to;
    std::size_t object, mesh;
    std::size_t face = 0, corner = 0;
    bool hasUVs = false, uvw = false;
  };

  // Faces [from, to) of chunk c go to the mesh in force, which is marked as having faces now
  // (the statements that follow look at that); the mesh's arrays are filled later.
  void PlaceFaces(const Chunk& c, std::size_t from, std::size_t to, std::vector<FaceRun>& runs) {
    if (from >= to) return;
    ObjMesh& mesh = CurrentMesh();
    ObjObject& object = model_.objects.back();
    runs.push_back({&c, from, to, model_.objects.size() - 1, object.meshes.size() - 1});
    if (mesh.faceEnd.empty()) mesh.faceEnd.push_back(0);  // the mark, until CopyFaces
    facesRead_ = true;
  }

  // Gives each mesh its faces. Faces always go to the last mesh made, so a mesh's faces are
  // one stretch of the file's; a mesh that has all of them takes the file's arrays whole,
  // other meshes get copies of their stretch (the runs spread over threads).
  void CopyFaces(std::vector<FaceRun>& runs) {
    const bool oneMesh = std::all_of(runs.begin(), runs.end(), [&](const FaceRun& r) {
      return r.object == runs.front().object && r.mesh == runs.front().mesh;
    });
    if (oneMesh && !runs.empty()) {
      ObjMesh& mesh = model_.objects[runs.front().object].meshes[runs.front().mesh];
      mesh.position = std::move(position_);
      mesh.uv = std::move(uv_);
      mesh.faceEnd = std::move(faceEnd_);  // its first corner is the file's: no shift
    } else {
      std::vector<std::vector<std::size_t>> corners(model_.objects.size()), faces(model_.objects.size());
      for (std::size_t o = 0; o < corners.size(); ++o) {
        corners[o].assign(model_.objects[o].meshes.size(), 0);
        faces[o].assign(model_.objects[o].meshes.size(), 0);
      }
      for (FaceRun& r : runs) {
        r.face = faces[r.object][r.mesh];
        faces[r.object][r.mesh] += r.to - r.from;
        r.corner = corners[r.object][r.mesh];
        corners[r.object][r.mesh] += LastCorner(r) - FirstCorner(r);
      }
      for (std::size_t o = 0; o < corners.size(); ++o)
        for (std::size_t m = 0; m < corners[o].size(); ++m) {
          ObjMesh& mesh = model_.objects[o].meshes[m];
          mesh.position.resize(corners[o][m]);
          mesh.uv.resize(corners[o][m]);
          mesh.faceEnd.resize(faces[o][m]);
        }
    }
    if (!runs.empty()) workers_.Run(runs.size(), [&](std::size_t i) { CopyRun(runs[i], !oneMesh); });
    for (const FaceRun& r : runs) {
      ObjMesh& mesh = model_.objects[r.object].meshes[r.mesh];
      mesh.hasUVs = mesh.hasUVs || r.hasUVs;
      mesh.uvw = mesh.uvw || r.uvw;
    }
  }

  // The run's corners in the file's corner arrays.
  std::uint32_t FirstCorner(const FaceRun& r) const {
    const Chunk& c = *r.chunk;
    return r.from == 0 ? static_cast<std::uint32_t>(c.cornerBase) : c.faceEnd[r.from - 1];
  }
  std::uint32_t LastCorner(const FaceRun& r) const { return r.chunk->faceEnd[r.to - 1]; }

  // Copies the run into its mesh (unless the mesh holds the file's arrays) and finds whether
  // its corners have texture coordinates, and any with a third value.
  void CopyRun(FaceRun& r, bool copy) {
    const Chunk& c = *r.chunk;
    ObjMesh& mesh = model_.objects[r.object].meshes[r.mesh];
    const std::uint32_t first = FirstCorner(r), last = LastCorner(r);
    const std::uint32_t* uvs = copy ? uv_.data() : mesh.uv.data();
    if (copy) {
      const std::uint32_t shift = static_cast<std::uint32_t>(r.corner) - first;
      std::copy(position_.begin() + first, position_.begin() + last, mesh.position.begin() + r.corner);
      std::copy(uv_.begin() + first, uv_.begin() + last, mesh.uv.begin() + r.corner);
      for (std::size_t f = r.from; f < r.to; ++f) mesh.faceEnd[r.face + f - r.from] = c.faceEnd[f] + shift;
    }
    for (std::uint32_t k = first; k < last; ++k) {
      const std::uint32_t uv = uvs[k];
      if (uv == ObjModel::kNoUV) continue;
      r.hasUVs = true;
      if (model_.uvs[uv].z != 0) r.uvw = true;
    }
  }

  // One statement other than an element or a face.
  void Statement_(std::string_view line) {
    Tokens t(line);
    std::string_view key, name;
    t.Next(key);
    if (key == "s") return;  // smoothing groups: no part of the layout
    if (!t.Next(name) || !t.AtEnd()) throw Decline{"statement without exactly one name"};
    CheckName(name);
    if (key == "o" || key == "g")
      StartObject(name, key == "g");
    else if (key == "usemtl")
      UseMaterial(name);
    else
      MaterialLibrary(std::string(name));
  }

  void NewObject(std::string_view name, bool group) {
    for (const ObjObject& o : model_.objects)
      if (o.name == name) throw Decline{"object name used twice"};
    model_.objects.push_back(ObjObject{std::string(name), {}});
    currentIsGroup_ = group;
  }

  void StartObject(std::string_view name, bool group) {
    // "g" repeating the current group continues it.
    if (group && currentIsGroup_ && !model_.objects.empty() && model_.objects.back().name == name) return;
    if (!model_.objects.empty()) {
      ObjObject& last = model_.objects.back();
      if (!last.meshes.empty() && last.meshes.back().faceEnd.empty()) last.meshes.pop_back();
    }
    NewObject(name, group);
  }

  // A mesh's material is fixed when it is made, from the material in force; made while the
  // default one is in force it has none yet, and a usemtl then gives its faces so far the
  // named material rather than starting a new mesh.
  void UseMaterial(std::string_view name) {
    if (name == "DefaultMaterial") throw Decline{"usemtl of the default material"};
    unsigned index = 0;
    while (index < model_.materials.size() && model_.materials[index].name != name) ++index;
    if (index == model_.materials.size()) model_.materials.push_back({std::string(name), false, {}, false});
    material_ = index;
    if (model_.objects.empty() || model_.objects.back().meshes.empty()) return;
    ObjObject& object = model_.objects.back();
    ObjMesh& mesh = object.meshes.back();
    if (mesh.material != 0 && mesh.material != index && !mesh.faceEnd.empty())
      object.meshes.push_back(ObjMesh{material_, {}, {}, {}, false, false});
    else
      mesh.material = index;
  }

  void MaterialLibrary(const std::string& name) {
    if (libraryRead_) throw Decline{"second mtllib"};
    if (facesRead_ || model_.materials.size() > 1) throw Decline{"mtllib after faces or usemtl"};
    libraryRead_ = true;
    model_.library = name;
    const std::filesystem::path file = std::filesystem::path(path_).parent_path() / name;
    FileText data;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec) || !ReadWhole(file.string(), data, workers_, nullptr))
      throw Decline{"material library missing"};
    try {
      ReadMaterials(data);
    } catch (const Decline&) {
      if (data.LostPages()) throw Shrank{file.string()};
      throw;
    }
    if (data.LostPages()) throw Shrank{file.string()};
    if (model_.materials.size() > 1) material_ = static_cast<unsigned>(model_.materials.size() - 1);
  }

  void ReadMaterials(const FileText& data) {
    LineReader lines(data);
    std::string_view line, key, token;
    ObjMaterial* current = nullptr;
    while (lines.Next(line)) {
      Tokens t(line);
      if (!t.Next(key) || key[0] == '#') continue;
      if (key == "newmtl") {
        if (!t.Next(token) || !t.AtEnd()) throw Decline{"newmtl without exactly one name"};
        CheckName(token);
        for (const ObjMaterial& m : model_.materials)
          if (m.name == token) throw Decline{"material name used twice"};  // the default one too
        model_.materials.push_back({std::string(token), false, {}});
        current = &model_.materials.back();
      } else if (key == "map_Kd") {
        if (!current || current->hasDiffuseMap) throw Decline{"map_Kd outside a material or twice"};
        if (!t.Next(token) || !t.AtEnd() || token[0] == '-') throw Decline{"map_Kd with options or spaces"};
        CheckName(token);
        current->hasDiffuseMap = true;
        current->diffuseMap = std::string(token);
      } else if (!IgnoredMaterialKey(key)) {
        throw Decline{"material statement the fast reader does not read"};
      }
    }
  }

  // Material statements that give nothing the layout uses (colours, factors, other maps).
  static bool IgnoredMaterialKey(std::string_view key) {
    static constexpr std::string_view kIgnored[] = {
        "Ka",     "Kd",    "Ks",       "Ke",        "Tf",     "Ns",     "Ni",
        "d",      "Tr",    "illum",    "sharpness", "map_Ka", "map_Ks", "map_Ke",
        "map_Ns", "map_d", "map_bump", "map_Bump",  "bump",   "disp",   "refl"};
    for (std::string_view k : kIgnored)
      if (key == k) return true;
    return false;
  }

  const std::string& path_;
  ObjModel& model_;
  // The file's faces in file order: the corners' file indices and each face's end.
  std::vector<std::uint32_t> position_, uv_, faceEnd_;
  ReaderWorkers& workers_;
  unsigned material_ = 0;
  bool currentIsGroup_ = false;
  bool libraryRead_ = false;
  bool facesRead_ = false;
  bool plainLines_ = true;
};

}  // namespace

ObjReadResult ReadObjFile(const std::string& path, ObjModel& model, std::string* error, std::string* declined,
                          int threads, ObjLineReading lines) {
  FileText data;
  ReaderWorkers workers;
  if (!ReadWhole(path, data, workers, error)) return ObjReadResult::Failed;
  auto shrank = [&](const std::string& file) {
    if (error) *error = file + ": became shorter while it was being read";
    return ObjReadResult::Failed;
  };
  try {
    ObjParser(path, model, workers, lines == ObjLineReading::PlainFirst).Parse(data, threads);
  } catch (const Shrank& s) {
    return shrank(s.path);
  } catch (const Decline& d) {
    if (data.LostPages()) return shrank(path);
    if (declined) *declined = d.why;
    if (d.uvIndex != 0)
      model.badUV = "a face names texture coordinate " + std::to_string(d.uvIndex) + ", but the file defines " +
                    std::to_string(d.uvsDefined) + (d.uvsDefined == 1 ? " before it" : " before it");
    return ObjReadResult::Declined;
  }
  if (data.LostPages()) return shrank(path);
  return ObjReadResult::Read;
}

}  // namespace standalone

// One pass over the OBJ text, line by line, keeping the file's indices. Numbers are read
// with the general model reader's own number parser, so both readers get the same floats
// bit for bit. Grouping follows that reader: "o" and "g" start objects (a repeated "g" of
// the current group continues it), "usemtl" starts a new mesh of the current object once
// the current one has faces, the material in force carries over into new objects, and after
// "mtllib" the library's last material is in force until a "usemtl".
#include "standalone/import/obj_file.h"

#include <assimp/fast_atof.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace standalone {
namespace {

// Raised inside the reader to give up on the file; caught at its top.
struct Decline {
  const char* why;
};

// What the number parser would throw on a malformed number; never raised, since only
// checked numbers reach it.
struct NumberError {
  template <typename... T>
  explicit NumberError(T&&...) {}
};

bool IsSpace(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the whole file; false with a message when it cannot be opened or read. The buffer
// ends in a '\n' and a NUL, so every line ends in '\n' and scanning can stop at NUL.
bool ReadWhole(const std::string& path, std::vector<char>& data, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    if (error) *error = path + ": cannot be opened";
    return false;
  }
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(f);
    if (error) *error = path + ": is not a regular file";
    return false;
  }
  const std::size_t size = static_cast<std::size_t>(st.st_size);
  data.resize(size + 2);
  const std::size_t got = size ? std::fread(data.data(), 1, size, f) : 0;
  std::fclose(f);
  if (got != size) {
    if (error) *error = path + ": cannot be read";
    return false;
  }
  data[size] = '\n';
  data[size + 1] = '\0';
  return true;
}

class LineReader {
 public:
  explicit LineReader(const std::vector<char>& data)
      : at_(data.data()), end_(data.data() + data.size() - 1) {}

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

class ObjParser {
 public:
  ObjParser(const std::string& path, ObjModel& model) : path_(path), model_(model) {
    model_ = ObjModel();
    model_.materials.push_back({"DefaultMaterial", false, {}});
  }

  void Parse(const std::vector<char>& data) {
    if (data.size() >= 4) {
      const auto b0 = static_cast<unsigned char>(data[0]), b1 = static_cast<unsigned char>(data[1]);
      if ((b0 == 0xEF && b1 == 0xBB) || (b0 == 0xFE && b1 == 0xFF) || (b0 == 0xFF && b1 == 0xFE))
        throw Decline{"byte-order mark"};
    }
    LineReader lines(data);
    std::string_view line, key, token;
    while (lines.Next(line)) {
      Tokens t(line);
      if (!t.Next(key) || key[0] == '#') continue;
      if (key == "v") {
        Point3 p;
        p.x = Value(t);
        p.y = Value(t);
        p.z = Value(t);
        if (!t.AtEnd()) throw Decline{"vertex with more than three values"};
        model_.positions.push_back(p);
      } else if (key == "vt") {
        Point3 p;
        p.x = Value(t);
        p.y = Value(t);
        if (t.Next(token)) p.z = Number(token);
        if (!t.AtEnd()) throw Decline{"texture coordinate with more than three values"};
        model_.uvs.push_back(p);
      } else if (key == "vn") {
        for (int i = 0; i < 3; ++i) Value(t);
        if (!t.AtEnd()) throw Decline{"normal with more than three values"};
        ++normals_;
      } else if (key == "f") {
        Face(t);
      } else if (key == "o" || key == "g") {
        std::string_view name;
        if (!t.Next(name) || !t.AtEnd()) throw Decline{"object or group without exactly one name"};
        CheckName(name);
        StartObject(name, key == "g");
      } else if (key == "usemtl") {
        std::string_view name;
        if (!t.Next(name) || !t.AtEnd()) throw Decline{"usemtl without exactly one name"};
        CheckName(name);
        UseMaterial(name);
      } else if (key == "mtllib") {
        std::string_view name;
        if (!t.Next(name) || !t.AtEnd()) throw Decline{"mtllib without exactly one name"};
        CheckName(name);
        MaterialLibrary(std::string(name));
      } else if (key == "s") {
        // Smoothing groups: no part of the layout.
      } else {
        throw Decline{"statement the fast reader does not read"};
      }
    }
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

  // As the general reader does, the texture indices a face gives are taken in order for its
  // first corners, whichever corners wrote them; the corners after them have none.
  void Face(Tokens& t) {
    ObjMesh& mesh = CurrentMesh();
    const std::size_t first = mesh.position.size();
    std::string_view corner;
    std::size_t uvsGiven = 0;
    while (t.Next(corner)) {
      // v, v/vt, v/vt/vn or v//vn.
      const std::size_t s1 = corner.find('/');
      const std::string_view v = corner.substr(0, s1);
      if (s1 != std::string_view::npos) {
        const std::string_view rest = corner.substr(s1 + 1);
        const std::size_t s2 = rest.find('/');
        const std::string_view vt = rest.substr(0, s2);
        if (!vt.empty()) {
          const std::uint32_t uv = Index(vt, model_.uvs.size());
          if (model_.uvs[uv].z != 0) mesh.uvw = true;
          mesh.uv.push_back(uv);
          ++uvsGiven;
        }
        if (s2 != std::string_view::npos)
          Index(rest.substr(s2 + 1), normals_);
        else if (vt.empty())
          throw Decline{"corner with an empty texture index"};
      }
      mesh.position.push_back(Index(v, model_.positions.size()));
    }
    const std::size_t corners = mesh.position.size() - first;
    if (corners < 3) throw Decline{"face of fewer than three corners"};
    mesh.uv.resize(mesh.position.size(), ObjModel::kNoUV);
    if (uvsGiven > 0) mesh.hasUVs = true;
    mesh.faceEnd.push_back(static_cast<std::uint32_t>(mesh.position.size()));
    facesRead_ = true;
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
    if (index == model_.materials.size()) model_.materials.push_back({std::string(name), false, {}});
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
    const std::filesystem::path file = std::filesystem::path(path_).parent_path() / name;
    std::vector<char> data;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec) || !ReadWhole(file.string(), data, nullptr))
      throw Decline{"material library missing"};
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
    if (model_.materials.size() > 1) material_ = static_cast<unsigned>(model_.materials.size() - 1);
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
  std::size_t normals_ = 0;
  unsigned material_ = 0;
  bool currentIsGroup_ = false;
  bool libraryRead_ = false;
  bool facesRead_ = false;
};

}  // namespace

ObjReadResult ReadObjFile(const std::string& path, ObjModel& model, std::string* error,
                          std::string* declined) {
  std::vector<char> data;
  if (!ReadWhole(path, data, error)) return ObjReadResult::Failed;
  try {
    ObjParser(path, model).Parse(data);
  } catch (const Decline& d) {
    if (declined) *declined = d.why;
    return ObjReadResult::Declined;
  }
  return ObjReadResult::Read;
}

}  // namespace standalone

// Materials of a model file: each becomes a standard material whose diffuse map is a
// bitmap texture on the channel of the file's UV index; a node with several materials
// gets a multi/sub-object material with one slot per material ID.
#include <cstring>

#include "standalone/import/model_parts.h"
#include "standalone/import/texture_cache.h"
#include "standalone/import/texture_image.h"
#include "standalone/import/texture_path.h"

namespace standalone {
namespace {

// The image of an embedded texture ("*0", or one the scene finds by its file name).
MemoryBitmap* EmbeddedImage(const aiTexture& texture, const std::string& name, std::string* error) {
  if (texture.mHeight == 0) {
    // Compressed: mWidth bytes of a file in memory.
    return DecodeTextureImage(reinterpret_cast<const std::uint8_t*>(texture.pcData), texture.mWidth, name,
                              error);
  }
  if (texture.mWidth > 0xFFFF || texture.mHeight > 0xFFFF || !texture.pcData) {
    if (error) *error = name + ": embedded image has an unusable size";
    return nullptr;
  }
  // aiTexel is b, g, r, a.
  MemoryBitmap* bitmap =
      BitmapFromBytes(reinterpret_cast<const std::uint8_t*>(texture.pcData), static_cast<int>(texture.mWidth),
                      static_cast<int>(texture.mHeight), 2, 1, 0, 3);
  if (!bitmap && error) *error = name + ": not enough memory for the embedded image";
  return bitmap;
}

// "*N" names embedded texture N; other names may match an embedded texture's file name.
const aiTexture* FindEmbedded(const aiScene* file, const std::string& name) {
  if (!file) return nullptr;
  const aiScene& scene = *file;
  if (name.empty() || !scene.mTextures) return nullptr;
  if (name[0] == '*') {
    // Parsed here: the library's own lookup overflows on long digit strings.
    if (name.size() < 2 || name.size() > 10) return nullptr;
    unsigned long index = 0;
    for (std::size_t i = 1; i < name.size(); ++i) {
      if (name[i] < '0' || name[i] > '9') return nullptr;
      index = index * 10 + static_cast<unsigned long>(name[i] - '0');
    }
    return index < scene.mNumTextures ? scene.mTextures[index] : nullptr;
  }
  for (unsigned i = 0; i < scene.mNumTextures; ++i)
    if (!scene.mTextures[i]) return nullptr;
  return scene.GetEmbeddedTexture(name.c_str());
}

// The bitmap texture for an image named `name` by a material, on the channel of UV set
// `uvIndex`.
std::shared_ptr<Texture> NamedTexture(ModelImport& import, const std::string& name, unsigned uvIndex,
                                      const std::string& materialName, const UVSetChannels& channels) {
  auto texture = std::make_shared<BitmapTexture>();
  ++import.report->textures;
  texture->SetUVWSource(0);

  // Channel: the UV set the texture names, or the first one the mesh has.
  int firstSet = 0;
  while (firstSet < AI_MAX_NUMBER_OF_TEXTURECOORDS && channels[static_cast<std::size_t>(firstSet)] == 0)
    ++firstSet;
  int channel = 1;
  if (uvIndex < AI_MAX_NUMBER_OF_TEXTURECOORDS && channels[uvIndex] != 0) {
    channel = channels[uvIndex];
  } else if (firstSet < AI_MAX_NUMBER_OF_TEXTURECOORDS) {
    channel = channels[static_cast<std::size_t>(firstSet)];
    import.report->WarnOnce("uvset:" + materialName + ":" + std::to_string(uvIndex),
                            import.path + ": material \"" + materialName + "\": its texture uses UV set " +
                                std::to_string(uvIndex) +
                                ", which the mesh does not have; using map channel " +
                                std::to_string(channel));
  }
  texture->SetMapChannel(channel);

  // Image: embedded, or a file near the model.
  std::string error;
  MemoryBitmap* bitmap = nullptr;  // owned by the texture, unless `shared` holds it
  std::shared_ptr<MemoryBitmap> shared;
  std::string key;
  if (const aiTexture* embedded = FindEmbedded(import.scene, name)) {
    key = import.path + name;
    texture->imagePath = import.path + " (embedded " + name + ")";
    bitmap = EmbeddedImage(*embedded, texture->imagePath, &error);
  } else if (!name.empty() && name[0] == '*') {
    key = import.path + name;
    texture->imagePath = import.path + " (embedded " + name + ")";
    error = texture->imagePath + ": no such embedded image";
  } else {
    std::string why;
    const std::filesystem::path found = FindTextureImage(name, import.folder, &why);
    if (found.empty()) {
      key = name;
      texture->imagePath = name;
      error = name.empty() ? import.path + ": a texture names no image file (the model names no skin)"
                           : import.path + ": texture image \"" + name + "\" " + why;
    } else {
      key = found.string();
      texture->imagePath = found.string();
      shared = LoadSharedTextureImage(texture->imagePath, &error);
      bitmap = shared.get();
    }
  }
  if (shared) texture->SetSharedBitmap(shared);
  else texture->SetBitmap(bitmap);
  if (!bitmap) {
    ++import.report->missingImages;
    texture->imageProblem = error;
    import.report->WarnOnce("image:" + key, error);
  }
  return texture;
}

std::shared_ptr<Texture> DiffuseTexture(ModelImport& import, const aiMaterial& material,
                                        const std::string& materialName, const UVSetChannels& channels) {
  aiTextureType type = aiTextureType_DIFFUSE;
  if (material.GetTextureCount(type) == 0) type = aiTextureType_BASE_COLOR;
  if (material.GetTextureCount(type) == 0) return nullptr;
  aiString named;
  unsigned uvIndex = 0;  // unset in many files: the first UV set
  if (material.GetTexture(type, 0, &named, nullptr, &uvIndex) != AI_SUCCESS) return nullptr;
  // The stand-in name Assimp gives a model that names no skin (an MD2 or MDL without one):
  // no file of that name is meant, the model names no image.
  if (std::strcmp(named.C_Str(), "$texture_dummy.bmp") == 0) named.Set("");
  return NamedTexture(import, named.C_Str(), uvIndex, materialName, channels);
}

std::shared_ptr<Material> ModelMaterial(ModelImport& import, unsigned index, const UVSetChannels& channels) {
  auto key = std::make_pair(index, channels);
  if (auto it = import.materials.find(key); it != import.materials.end()) return it->second;
  auto material = std::make_shared<StdMaterial>();
  if (import.scene && index < import.scene->mNumMaterials && import.scene->mMaterials[index]) {
    const aiMaterial& m = *import.scene->mMaterials[index];
    aiString name;
    if (m.Get(AI_MATKEY_NAME, name) == AI_SUCCESS) material->name = name.C_Str();
    material->diffuse = DiffuseTexture(import, m, material->name, channels);
  } else if (import.obj && index < import.obj->materials.size()) {
    // The fast OBJ reader's materials: the diffuse map on the first UV set, as Assimp gives it.
    const ObjMaterial& m = import.obj->materials[index];
    material->name = m.name;
    if (!m.defined && !import.obj->library.empty()) material->undefinedIn = import.obj->library;
    if (m.hasDiffuseMap) material->diffuse = NamedTexture(import, m.diffuseMap, 0, material->name, channels);
  }
  import.materials[key] = material;
  return material;
}

}  // namespace

std::shared_ptr<Material> NodeMaterial(ModelImport& import, const MergedMesh& merged) {
  if (merged.materials.empty()) return nullptr;
  if (merged.materials.size() == 1) return ModelMaterial(import, merged.materials[0], merged.uvChannels[0]);
  auto multi = std::make_shared<MultiMaterial>();
  multi->name = "Multi";
  for (std::size_t i = 0; i < merged.materials.size(); ++i)
    multi->slots.push_back(ModelMaterial(import, merged.materials[i], merged.uvChannels[i]));
  return multi;
}

}  // namespace standalone

// The texture images of one scene load: each image file is decoded once however many
// textures name it, and looked up by the load's rules (extra texture folders, confinement).
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "standalone/runtime/memory_bitmap.h"

namespace standalone {

// Where texture images may come from.
struct TextureSearch {
  // Folders looked in, in order, after the folder of the file that names the image.
  std::vector<std::string> folders;
  // Only images below the scene file's folder or one of `folders` are read; any other is
  // reported missing with the reason.
  bool confine = false;
};

// The texture state of a scene load, current on its thread while it exists. The first one
// made on a thread becomes current; one made while another is current (a load inside a
// load) defers to it, so the outermost load's rules and images hold throughout.
class SceneTextures {
 public:
  // `sceneFile`: the file being loaded (its folder bounds a confined search).
  SceneTextures(const std::string& sceneFile, TextureSearch search);
  ~SceneTextures();
  SceneTextures(const SceneTextures&) = delete;
  SceneTextures& operator=(const SceneTextures&) = delete;

  // The load in progress on this thread; null outside one.
  static SceneTextures* Current();

  // The image file that `named` means (see ResolveTexturePath), looked up from `folder` and
  // then from each search folder; empty with *why set when there is none or a confined
  // search refuses it ("not found", "outside the scene's folder and the texture folders").
  std::filesystem::path Find(const std::string& named, const std::filesystem::path& folder, std::string* why) const;

  // The image of the file at `path`, decoded on the first request for that file (by its
  // canonical name) and shared afterwards; a failure is remembered too, with its message.
  std::shared_ptr<MemoryBitmap> Load(const std::string& path, std::string* error);

  int decodes() const { return decodes_; }

 private:
  struct Entry {
    std::shared_ptr<MemoryBitmap> bitmap;
    std::string error;
  };
  bool Allowed(const std::filesystem::path& file) const;

  TextureSearch search_;
  std::vector<std::filesystem::path> roots_;  // canonical folders a confined search allows
  std::map<std::string, Entry> images_;
  int decodes_ = 0;
  bool current_ = false;
};

// Finds a texture image by the current load's rules, or by ResolveTexturePath alone when
// no load is current.
std::filesystem::path FindTextureImage(const std::string& named, const std::filesystem::path& folder,
                                       std::string* why);

// The image of a texture file through the current load's cache, or decoded on its own when
// no load is current. Null with a message naming the path when it cannot be read.
std::shared_ptr<MemoryBitmap> LoadSharedTextureImage(const std::string& path, std::string* error);

}  // namespace standalone

// Scene import entry: chooses the scene-file reader or the model importer by extension.
#include "standalone/import/load_scene.h"

#include <cctype>
#include <new>

#include "standalone/import/model_import.h"
#include "standalone/import/scene_file.h"

namespace standalone {

// Picks a reader by the path's last five characters and turns failures into a false result with a
// message. The shorter LoadScene forwards to the longer one with a default TextureSearch. There,
// exceptions derived from std::exception that a reader throws become message text after the path.
bool IsSceneFilePath(const std::string& path) {
  if (path.size() < 5) return false;
  std::string ext = path.substr(path.size() - 5);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".json";
}

bool LoadScene(const std::string& path, SceneNode& root, ImportReport* report, std::string* error) {
  return LoadScene(path, root, report, error, TextureSearch{});
}

bool LoadScene(const std::string& path, SceneNode& root, ImportReport* report, std::string* error,
               const TextureSearch& textures) {
  SceneTextures images(path, textures);
  ImportReport local;
  // The readers get a report to write to even when the caller passed null.
  ImportReport* r = report ? report : &local;
  std::string message;
  bool ok = false;
  try {
    ok = IsSceneFilePath(path) ? LoadSceneFile(path, root, r, &message) : ImportModelNodes(path, root, r, &message);
  } catch (const std::bad_alloc&) {
    message = path + ": not enough memory";
  } catch (const std::exception& e) {
    message = path + ": " + e.what();
  }
  // A reader that fails without a message still yields one naming the path.
  if (!ok && error) *error = message.empty() ? path + ": cannot be read" : message;
  return ok;
}

}  // namespace standalone

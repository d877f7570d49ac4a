// Images the command line puts in place of what the model names: the whole material of the
// node (--texture FILE), or one named image at a time (--texture-map OLD=NEW), read as the
// import reads texture images.
#include "standalone/cli/texture_override.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "standalone/import/texture_image.h"

namespace standalone {
namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The last component of a path written with '/' or '\'.
std::string FileName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool HasImageExtension(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find_first_of("/\\", dot) != std::string::npos) return false;
  const std::string ext = Lower(path.substr(dot + 1));
  for (const char* image : {"png", "jpg", "jpeg", "tga", "bmp", "tif", "tiff", "exr", "psd", "gif", "hdr"})
    if (ext == image) return true;
  return false;
}

std::shared_ptr<MemoryBitmap> ReadImage(const std::string& path, const std::string& option, std::string* error) {
  std::string why;
  std::shared_ptr<MemoryBitmap> image(LoadTextureImage(path, &why), [](MemoryBitmap* b) {
    if (b) b->DeleteThis();
  });
  if (!image) *error = option + ": " + why;
  return image;
}

// Every bitmap texture of the material: its own diffuse map and its sub-materials'.
std::vector<BitmapTexture*> BitmapTextures(Material* material) {
  std::vector<Material*> materials = {material};
  if (auto* multi = dynamic_cast<MultiMaterial*>(material))
    for (const std::shared_ptr<Material>& slot : multi->slots) materials.push_back(slot.get());
  std::vector<BitmapTexture*> textures;
  for (Material* m : materials)
    if (auto* bitmap = dynamic_cast<BitmapTexture*>(m ? m->GetSubTexmap(1) : nullptr))
      if (std::find(textures.begin(), textures.end(), bitmap) == textures.end()) textures.push_back(bitmap);
  return textures;
}

// What the import's warning about a texture said, taken back: the image is there now.
void TakeBackProblem(BitmapTexture* texture, ImportReport* report) {
  if (!texture->imageProblem.empty()) report->Forget(texture->imageProblem);
  texture->imageProblem.clear();
}

}  // namespace

bool NamesImage(const std::string& named, const std::string& old) {
  return named == old || Lower(FileName(named)) == Lower(FileName(old));
}

bool ApplyTextureOverrides(SceneNode& node, const RenderOptions& options, ImportReport* report,
                           std::vector<std::string>* warnings, std::string* error) {
  // One image for the node: a standard material whose diffuse map reads it on the layout's
  // channel. Every texture the model's own material named is then beside the point.
  if (!options.textureImage.empty()) {
    const std::shared_ptr<MemoryBitmap> image = ReadImage(options.textureImage, "--texture", error);
    if (!image) return false;
    for (BitmapTexture* texture : BitmapTextures(node.material())) TakeBackProblem(texture, report);
    auto texture = std::make_shared<BitmapTexture>();
    texture->SetMapChannel(options.channel.value_or(kPanelDefaults.channel));
    texture->SetSharedBitmap(image);
    texture->imagePath = options.textureImage;
    auto material = std::make_shared<StdMaterial>();
    material->name = "--texture";
    material->diffuse = texture;
    node.SetMaterial(material);
  }
  for (const auto& [old, replacement] : options.textureMap) {
    std::shared_ptr<MemoryBitmap> image;
    bool used = false;
    for (BitmapTexture* texture : BitmapTextures(node.material())) {
      if (!NamesImage(texture->imagePath, old)) continue;
      if (!image && !(image = ReadImage(replacement, "--texture-map " + old + "=" + replacement, error))) return false;
      TakeBackProblem(texture, report);
      texture->SetSharedBitmap(image);
      texture->imagePath = replacement;
      used = true;
    }
    if (!used)
      warnings->push_back("--texture-map " + old + "=" + replacement + ": the node's material names no image \"" + old +
                          "\"");
  }
  return true;
}

std::vector<std::string> TextureFileArguments(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.rfind("--texture=", 0) == 0) {
      out.insert(out.end(), {"--texture-image", a.substr(10), "--texture"});
    } else if (a == "--texture" && i + 1 < args.size() && args[i + 1][0] != '-' && HasImageExtension(args[i + 1])) {
      out.insert(out.end(), {"--texture-image", args[i + 1], "--texture"});
      ++i;
    } else {
      out.push_back(a);
    }
  }
  return out;
}

}  // namespace standalone

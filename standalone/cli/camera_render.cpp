// The calibrated cameras of one `maploom render`, from the command line's options to the
// plug-in, and the projection's report and labels back to files.
#include "standalone/cli/camera_render.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "standalone/cli/extras_options.h"
#include "standalone/cli/progress.h"
#include "standalone/cli/render_options.h"
#include "standalone/imageio/image_file.h"
#include "standalone/import/load_scene.h"
#include "standalone/runtime/core.h"
#include "standalone/runtime/window.h"

namespace standalone {
namespace {

// The box is found by its visible text, so this must equal the plug-in's caption exactly;
// otherwise FindBox returns null and TickProjection fails.
constexpr const char* kProjectionBox = "Project from cameras";

// The Extras page's check box of that caption.
HWND__* FindBox(Core& core, HWND* page) {
  *page = FindExtrasPage(core);
  if (!*page) return nullptr;
  // Only the page's direct children are searched and the first match wins. The pointer returned is
  // borrowed from the page's child list, so the caller must not free it.
  for (const auto& child : (*page)->children)
    if (child->kind == HWND__::Kind::Control && child->text == kProjectionBox) return child.get();
  return nullptr;
}

// Writes to the pending name, so nothing appears under the final name before Commit; the error
// still names the final path, the one the user gave.
bool WriteText(const OutputFile& file, const std::string& text, std::string* error) {
  std::ofstream out(file.pending(), std::ios::binary | std::ios::trunc);
  out << text;
  // Flushing brings a late write error, such as a full disk, into the stream's state before the
  // test below; the destructor would drop it silently.
  out.flush();
  if (!out) *error = "\"" + file.path() + "\": cannot write the report";
  return static_cast<bool>(out);
}

// A writer's message names the pending file; the user knows it by the name given.
std::string NamingTarget(std::string message, const OutputFile& file) {
  // The search resumes where the final path was just inserted, so the loop ends only as long as
  // that path does not contain the pending name.
  for (std::size_t at = message.find(file.pending()); at != std::string::npos; at = message.find(file.pending(), at))
    message.replace(at, file.pending().size(), file.path());
  return message;
}

}  // namespace

// The parser keeps references to the fields of `source` and fills them while parsing, so `source`
// must outlive `command`'s parse.
void AddCameraSourceOptions(CLI::App* command, CameraSource& source) {
  command->add_option("--cameras", source.camerasPath,
                     "Project photos of calibrated cameras into the layout: a COLMAP model folder (cameras and "
                     "images, .bin or .txt) or a cameras JSON file")
      ->type_name("PATH");
  command->add_option("--photos", source.photosFolder,
                     "Folder of the cameras' photos, looked up by name (default: beside --cameras, then its "
                     "../images)")
      ->type_name("DIR");
  command->add_option("--camera-transform", source.transformPath,
                     "File of a 4 x 4 similarity (scale, rotation, translation; row by row) from the cameras' world "
                     "to the model's")
      ->type_name("FILE");
}

std::string CameraSourceUsage(const CameraSource& source) {
  // Only the two strings are compared, so this can run before anything is loaded.
  // --camera-transform alone passes here because a scene file may bring the cameras; Load decides
  // that case.
  if (!source.photosFolder.empty() && source.camerasPath.empty())
    return "--photos needs --cameras (a scene file's cameras name their photos relative to the scene file)";
  return "";
}

void AddCameraOptions(CLI::App* render, CameraOptions& o) {
  AddCameraSourceOptions(render, o.source);
  render->add_option("--report", o.reportPath,
                     "Write the camera projection's report as JSON: per camera its texels and gain, unseen faces "
                     "and texels, seam steps, timings")
      ->type_name("FILE.json");
  render->add_option("--labels", o.labelsPath,
                     "Write the camera that won each texel before the merge as a PNG, one colour per camera (listed "
                     "in the report)")
      ->type_name("FILE.png");
}

bool CameraRender::Load(const RenderOptions& options, Core& core, Progress& progress, std::string* error) {
  const CameraOptions& o = options.cameras;
  const bool named = !o.source.camerasPath.empty();
  if (named) progress.Begin("Loading cameras " + o.source.camerasPath);
  // A copy, because the options are const and the isolation and limits come from the import
  // settings, not from the cameras' own options.
  CameraSource source = o.source;
  source.isolated = !options.importInProcess;  // photos are outside input, decoded as model images are
  source.limits = options.scene.importLimits;
  // Called without --cameras too, since the scene file may carry cameras. Success can still leave
  // cameras_ empty, which is why projecting() is asked separately below.
  const bool loaded = LoadCameras(source, options.scenePath, &cameras_, error);
  // Closes the progress step before the failure return, so a failed load does not leave it open.
  if (named) progress.Done();
  if (!loaded) return false;
  // Picks one option for the message, in this order: with --labels and --camera-transform both
  // given and no photos, the error names --labels.
  const char* needing = !o.reportPath.empty()             ? "--report"
                        : !o.labelsPath.empty()             ? "--labels"
                        : !o.source.transformPath.empty() ? "--camera-transform"
                                                            : nullptr;
  if (needing && !projecting()) {
    *error = std::string(needing) + " needs cameras with photos (--cameras, or a scene file whose \"cameras\" carry photos)";
    return false;
  }
  if (projecting()) {
    // The recorder and the camera set are handed over by address, so this object must stay in
    // place while the plug-in may use them. WriteOutputs later reads what the recorder received.
    cameras_.SetProjectionSink(&recorder_);
    core.SetPhotoCameras(&cameras_);
  }
  return true;
}

// Call after Load: before it cameras_ is empty and this changes nothing.
void CameraRender::AdjustOptions(RenderOptions& options) const {
  if (!projecting()) return;
  // An unset optional means the user did not choose; an explicit false stays false.
  if (!options.textureMapTriangles.has_value()) options.textureMapTriangles = true;
  if (!options.overlayWireframe.has_value()) options.overlayWireframe = false;
  options.projectFromCameras = true;
}

bool CameraRender::Prepare(const RenderOptions& options, const std::string& nodeName, std::string* error) {
  const CameraOptions& o = options.cameras;
  const std::string stem = std::filesystem::path(options.scenePath).stem().string();
  // WriteOutputs and Commit go by these two flags rather than the options, so without Prepare both
  // succeed and do nothing.
  wantReport_ = !o.reportPath.empty();
  wantLabels_ = !o.labelsPath.empty();
  return (!wantReport_ || report_.Prepare(ExpandOutputPattern(o.reportPath, stem, nodeName, ""), error)) &&
         (!wantLabels_ || labels_.Prepare(ExpandOutputPattern(o.labelsPath, stem, nodeName, ""), error));
}

bool CameraRender::TickProjection(Core& core, std::string* error) {
  if (!projecting()) return true;
  HWND page = nullptr;
  HWND__* box = FindBox(core, &page);
  if (!box) {
    *error = "the plug-in module has no \"Project from cameras\" control (the Extras page), which the cameras need";
    return false;
  }
  // A click toggles, so a box that is already ticked is left alone; clicking it would turn the
  // projection off.
  if (!box->checked) ClickControl(page, box->id);
  // The state is read again because the click may not have taken effect.
  if (!box->checked) {
    *error = "the Extras page's \"Project from cameras\" could not be ticked";
    return false;
  }
  return true;
}

bool CameraRender::WriteOutputs(const std::string& imagePath, std::string* error) {
  if (!wantReport_ && !wantLabels_) return true;
  // Without this test, a render in which the projection never ran would go on to write a report
  // from an empty recorder.
  if (!recorder_.reported()) {
    *error = "the plug-in did not report a camera projection, so there is no report or labels to write";
    return false;
  }
  if (wantReport_ && !WriteText(report_, ProjectionReportJson(recorder_, cameras_, imagePath), error))
    return false;
  if (wantLabels_) {
    // Checked apart from reported(), since a projection can be reported without a label image.
    if (!recorder_.hasLabels()) {
      *error = "the plug-in did not hand over the label image";
      return false;
    }
    // The writer's message goes into a local first, so that NamingTarget can swap the pending name
    // for the user's.
    std::string why;
    if (!WriteImageFile(labels_.pending(), "png", recorder_.labels().data(), recorder_.labelWidth(),
                        recorder_.labelHeight(), WriteOptions{}, &why)) {
      *error = NamingTarget(why, labels_);
      return false;
    }
  }
  return true;
}

// Call only after WriteOutputs succeeded. The report moves first, and if that fails the labels are
// not moved.
bool CameraRender::Commit(std::string* error) {
  return (!wantReport_ || report_.Commit(error)) && (!wantLabels_ || labels_.Commit(error));
}

}  // namespace standalone

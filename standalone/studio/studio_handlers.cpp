// The studio's actions: each route's body read with its types and ranges checked, then the
// person's action run on the UI thread as the headless controls would deliver it.
#include "panel/panel_controls.h"
#include "standalone/runtime/memory_bitmap.h"
#include "standalone/studio/panel_model.h"
#include "standalone/studio/request_body.h"
#include "standalone/studio/scene_geometry.h"
#include "standalone/studio/studio_defaults.h"
#include "standalone/studio/studio_impl.h"

using nlohmann::json;

namespace standalone {
namespace {

// Clicks further out than this lie in no view (and stay far inside an int).
constexpr double kClickLimit = 1e6;
// Bound, either side of zero, for each of the 12 numbers of a click's view.
constexpr double kViewLimit = 1e12;

// The map size the standalone host's bitmaps can hold: 16 bits a side, as `maploom render
// --width` takes it.
constexpr long long kMapSizeLimit = 65535;

// Answers nullopt when the value may go through, which includes every control other than Width and
// Height on page 0. Both the spinner and its edit field are matched, so neither way of entering a
// size gets round the limit: 65535 passes, 65536 and -1 are refused with a message.
std::optional<std::string> MapSizeRefusal(int page, int id, long long value) {
  if (page != 0) return std::nullopt;
  const char* name = (id == kWidthSpinner || id == kWidthEdit)     ? "Width"
                     : (id == kHeightSpinner || id == kHeightEdit) ? "Height"
                                                                   : nullptr;
  if (!name || (value >= 0 && value <= kMapSizeLimit)) return std::nullopt;
  return std::string(name) + ": \"" + std::to_string(value) + "\" is not a whole number from 0 to " +
         std::to_string(kMapSizeLimit) + " (the host's images are at most 65535 pixels a side)";
}

}  // namespace

void Studio::Impl::IssueTicket(const httplib::Request& req, httplib::Response& res) {
  // Only with the token itself: a ticket never buys another.
  if (req.has_param("ticket") && req.get_header_value("X-Maploom-Token").empty())
    return Reply(res, 403, {{"error", "a ticket is taken with the token"}});
  Reply(res, 200, {{"ticket", tickets_.Issue()}, {"expiresInMs", tickets_.lifetime().count()}});
}

void Studio::Impl::HandleAction(const httplib::Request& req, httplib::Response& res) {
  if (!SessionOk(req, res)) return;
  RequestBody body(req.body);
  // Fields are read first and judged together by the single ok() test below. The ranges asked for
  // fit an int, so the casts lose nothing once that test has passed.
  const int page = static_cast<int>(body.Integer("page", 0, 1000));
  const int id = static_cast<int>(body.Integer("id", INT32_MIN, INT32_MAX));
  const std::string action = body.Text("action");
  const long long value = body.Integer("value", INT32_MIN, INT32_MAX, 0, /*allowBool=*/true);
  if (!body.ok()) return Reply(res, 400, {{"error", body.error() + " (expected {page, id, action, value})"}});
  // Tested before Act, so a size out of range is answered with 400 and no control is touched.
  if (action == "spin" || action == "enter")
    if (auto refusal = MapSizeRefusal(page, id, value)) return Reply(res, 400, {{"error", *refusal}});
  // The label is left empty here because its text depends on the control, which is looked up
  // through the core inside the action; the first thing the action does is fill it in and publish
  // it.
  Act(res, "", [&] {
    progress_.what = ActionText(*core_, page, id, action, value);
    PublishProgress(true);
    std::string error;
    const bool ok = ApplyPanelAction(*core_, page, id, action, value, &error);
    return ok ? json{{"ok", true}} : json{{"ok", false}, {"error", error}};
  });
}

void Studio::Impl::HandleClick(const httplib::Request& req, httplib::Response& res) {
  if (!SessionOk(req, res)) return;
  RequestBody body(req.body);
  const double x = body.Number("x", -kClickLimit, kClickLimit);
  const double y = body.Number("y", -kClickLimit, kClickLimit);
  const std::vector<double> numbers = body.Numbers("view", 12, kViewLimit);
  // Has to come before the copy below, which indexes 12 numbers without checking the length.
  if (!body.ok()) return Reply(res, 400, {{"error", body.error() + " (expected {x, y, view: 12 numbers})"}});
  ViewProjection view;
  // Three rows of four, row by row: numbers[5] lands in m[1][1], numbers[11] in m[2][3].
  for (int i = 0; i < 12; ++i) view.m[i / 4][i % 4] = numbers[i];
  // The casts drop the fraction toward zero, so 10.9 becomes 10 and -0.5 becomes 0.
  const IPoint2 point{static_cast<int>(x), static_cast<int>(y)};  // in range: checked above
  Act(res, "Picking", [&] {
    // A click that arrives when no pick mode is on is no error: it succeeds with nothing picked.
    if (!core_->pickMode()) return json{{"ok", true}, {"picked", false}};
    const bool picked = core_->ClickViewport(point, view);
    if (picked) Picked(static_cast<SceneNode*>(core_->viewport().GetClosestHit()));
    return json{{"ok", true}, {"picked", picked}};
  });
}

void Studio::Impl::HandlePickNode(const httplib::Request& req, httplib::Response& res) {
  if (!SessionOk(req, res)) return;
  RequestBody body(req.body);
  const long long index = body.Integer("node", 0, INT32_MAX);
  if (!body.ok()) return Reply(res, 400, {{"error", body.error() + " (expected {node})"}});
  Act(res, "Picking", [&] {
    SceneNode* node = NthSceneNode(core_->root(), static_cast<std::size_t>(index));
    // Tested before the pick mode, so an index past the last node is an error even when no pick is
    // under way.
    if (!node) return json{{"ok", false}, {"error", "the scene has no node " + std::to_string(index)}};
    if (!core_->pickMode()) return json{{"ok", true}, {"picked", false}};
    const bool picked = core_->PickNode(node);
    if (picked) Picked(node);
    return json{{"ok", true}, {"picked", picked}};
  });
}

void Studio::Impl::HandleEndPick(const httplib::Request& req, httplib::Response& res) {
  if (!SessionOk(req, res)) return;
  // No field is expected, yet the body is still parsed so that a malformed one is refused.
  if (RequestBody body(req.body); !body.ok()) return Reply(res, 400, {{"error", body.error()}});
  Act(res, "Ending the pick mode", [&] {
    core_->ClearPickMode();
    return json{{"ok", true}};
  });
}

void Studio::Impl::HandleCloseImage(const httplib::Request& req, httplib::Response& res) {
  if (!SessionOk(req, res)) return;
  if (RequestBody body(req.body); !body.ok()) return Reply(res, 400, {{"error", body.error()}});
  Act(res, "Closing the image window", [&] {
    // The cast gives null when no image is shown or it is another kind of bitmap; the request then
    // does nothing and still succeeds.
    if (auto* memory = dynamic_cast<MemoryBitmap*>(shown_)) memory->CloseWindowByUser();
    return json{{"ok", true}};
  });
}

// The answer to the open dialog; the UI thread is waiting in it, so this does not go
// through the UI thread.
void Studio::Impl::HandleAnswer(const httplib::Request& req, httplib::Response& res) {
  if (!SessionOk(req, res)) return;
  RequestBody body(req.body);
  const long long id = body.Integer("dialog", 0, INT64_MAX);
  const int answer = static_cast<int>(body.Integer("answer", 0, 100));
  const std::string file = body.Text("file", "");
  if (!body.ok()) return Reply(res, 400, {{"error", body.error() + " (expected {dialog, answer[, file]})"}});
  // Held from the checks to the notification, so the dialog tested is the one that gets the
  // answer.
  std::lock_guard lock(mutex_);
  // The id ties the answer to one particular dialog, and done lets only the first valid answer
  // count: a late or repeated one gets 409.
  if (!dialog_ || dialog_->shown.id != static_cast<std::uint64_t>(id) || dialog_->done)
    return Reply(res, 409, {{"error", "that dialog is no longer open"}});
  const std::vector<int>& answers = dialog_->shown.answers;
  if (std::find(answers.begin(), answers.end(), answer) == answers.end())
    return Reply(res, 400, {{"error", "the dialog has no such button"}});
  // The file name matters only when the dialog is accepted; a cancelled one ignores it. A refused
  // path returns before done is set, so the dialog stays open and can be answered again with
  // another name.
  if (dialog_->shown.kind == "file" && answer == IDOK) {
    std::string error;
    SaveTarget target;
    if (!ResolveSavePath(file, startFolder_, options.allowAnyPath, &target, &error))
      return Reply(res, 400, {{"error", error}});
    dialog_->target = target;
  }
  // The answer and any target are stored before the waiting side is woken, so it finds them
  // complete.
  dialog_->answer = answer;
  dialog_->done = true;
  changed_.notify_all();
  Reply(res, 200, {{"ok", true}});
}

void Studio::Impl::HandleDefaults(const httplib::Request& req, httplib::Response& res) {
  if (!SessionOk(req, res)) return;
  if (RequestBody body(req.body); !body.ok()) return Reply(res, 400, {{"error", body.error()}});
  Act(res, "Defaults for real models", [&] {
    // Taken inside the same action as the change, just before it, so the difference covers what
    // the defaults did.
    const std::vector<ControlValue> before = ControlValues(*core_);
    std::string error;
    const bool ok = ApplyRealModelDefaults(*core_, picked_, cameras_.get(), &error);
    // The changes are listed on failure as well, since some controls may have been set before the
    // step that failed.
    json reply = {{"ok", ok}, {"applied", ChangedControls(*core_, before)}};
    if (!ok) reply["error"] = error;
    return reply;
  });
}

}  // namespace standalone

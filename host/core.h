// The host core: the interface every plug-in reaches the application through, and the
// plug-in-side interfaces the host calls back (class descriptor, utility object, pick mode,
// node filter).
#pragma once

#include <string>

#include "host/face_report.h"
#include "host/line_sink.h"
#include "host/photo_cameras.h"
#include "host/scene.h"

constexpr int ROLLUP_CAT_STANDARD = 4000;

class Interface;

// A viewport during picking: names the closest node among the last hit test's hits.
class ViewExp {
 public:
  virtual INode* GetClosestHit() = 0;

 protected:
  virtual ~ViewExp() = default;
};

// Decides which nodes a pick may hit.
class PickNodeCallback {
 public:
  virtual BOOL Filter(INode* node) = 0;

 protected:
  virtual ~PickNodeCallback() = default;
};

// A pick mode the host drives while the user picks in a viewport.
class PickModeCallback {
 public:
  virtual BOOL RightClick(Interface* ip, ViewExp* vpt) = 0;  // nonzero: stay in the mode
  virtual BOOL HitTest(Interface* ip, HWND hwnd, ViewExp* vpt, IPoint2 m, int flags) = 0;
  virtual BOOL Pick(Interface* ip, ViewExp* vpt) = 0;  // nonzero: the pick ends the mode
  virtual BOOL PickAnimatable(Interface* ip) = 0;
  virtual BOOL AllowsSubPick(Interface* ip, int level) = 0;
  virtual void EnterMode(Interface* ip) = 0;
  virtual void ExitMode(Interface* ip) = 0;
  virtual HCURSOR GetDefCursor(Interface* ip) = 0;
  virtual HCURSOR GetHitCursor(Interface* ip) = 0;
  virtual PickNodeCallback* GetFilter() = 0;
  virtual BOOL AllowMultiSelect() = 0;

 protected:
  virtual ~PickModeCallback() = default;
};

class Interface {
 public:
  virtual TimeValue GetTime() = 0;
  virtual HWND GetMAXHWnd() = 0;
  virtual INode* GetRootNode() = 0;

  virtual void SetPickMode(PickModeCallback* mode) = 0;
  // Ends the pick mode in progress, running its exit operation.
  virtual void ClearPickMode() = 0;
  // The node under point p of viewport window hwnd that the filter accepts, or null; the
  // viewport remembers it as its closest hit.
  virtual INode* PickNode(HWND hwnd, IPoint2 p, PickNodeCallback* filter) = 0;

  // Adds a rollup page made from dialog template dialogId of the module; the dialog has
  // received WM_INITDIALOG when the call returns. Answers the page's window.
  virtual HWND AddRollupPage(HINSTANCE module, int dialogId, DLGPROC proc, const char* title,
                             LPARAM param = 0, DWORD flags = 0,
                             int category = ROLLUP_CAT_STANDARD) = 0;
  // Deletes the page; the dialog receives WM_DESTROY inside the call.
  virtual void DeleteRollupPage(HWND page) = 0;

  // The host's line sink for the strokes of the next renders, or null when it offers none
  // (the strokes are then drawn into the bitmap).
  virtual ILineSink* GetLineSink() { return nullptr; }

  // The host's calibrated photo cameras, or null when it offers none.
  virtual IPhotoCameras* GetPhotoCameras() { return nullptr; }

  // The host's face report for what the check fill of the next renders finds, or null when
  // it offers none.
  virtual IFaceReport* GetFaceReport() { return nullptr; }

 protected:
  virtual ~Interface() = default;
};

Interface* GetCOREInterface();

// The host's assertion report: records the failure and returns.
void assert1(int line, const char* file);

// The utility panel's side of the host, handed to BeginEdit and EndEdit.
class IUtil {
 public:
  virtual void CloseUtility() = 0;

 protected:
  virtual ~IUtil() = default;
};

struct CStr {
  std::string text;
};

class UtilityObj {
 public:
  virtual void BeginEdit(Interface* ip, IUtil* iu) = 0;
  virtual void EndEdit(Interface* ip, IUtil* iu) = 0;
  virtual void SelectionSetChanged(Interface* ip, IUtil* iu) { (void)ip; (void)iu; }
  virtual void DeleteThis() = 0;
  virtual void SetStartupParam(CStr param) { (void)param; }

 protected:
  virtual ~UtilityObj() = default;
};

class FPInterface;

// Describes one plug-in class to the host. The first nine operations are the plug-in's;
// the rest keep these defaults.
class ClassDesc {
 public:
  virtual ~ClassDesc() = default;
  virtual int IsPublic() = 0;
  virtual void* Create(BOOL loading = FALSE) = 0;
  virtual int BeginCreate(Interface* ip) { (void)ip; return 0; }
  virtual int EndCreate(Interface* ip) { (void)ip; return 0; }
  virtual const char* ClassName() = 0;
  virtual SClass_ID SuperClassID() = 0;
  virtual Class_ID ClassID() = 0;
  virtual const char* Category() = 0;

  virtual BOOL OkToCreate(Interface* ip) { (void)ip; return TRUE; }
  virtual BOOL HasClassParams() { return FALSE; }
  virtual DWORD InitialRollupPageState() { return 0x7FFFFFFF; }
  virtual Class_ID SubClassID() { return Class_ID(0xFFFFFFFF, 0xFFFFFFFF); }
  virtual const char* InternalName() { return nullptr; }
  virtual HINSTANCE HInstance() { return nullptr; }
  virtual int NumInterfaces() { return 0; }
  virtual FPInterface* GetInterface(int i) { (void)i; return nullptr; }
};

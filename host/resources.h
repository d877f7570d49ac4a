// What a plug-in module carries besides code: its string table and dialog templates, and
// the exports the host looks up when it loads the module.
//
// The module exports a function named "HostModuleResources" answering its resource table;
// the host registers it under the module's instance handle, so that LoadStringA and
// AddRollupPage can find the module's strings and templates.
#pragma once

#include "host/core.h"

enum class ControlKind {
  CustButton,
  CustEdit,
  SpinnerControl,
  ColorSwatch,
  CheckBox,
  RightText,
  CenterText,
  GroupBox,
};

struct DialogControl {
  ControlKind kind;
  int id;  // -1 for controls without a number
  const char* text;
  int x, y, width, height;  // dialog units
};

struct DialogTemplate {
  int id;
  int width, height;  // dialog units
  const char* fontName;
  int fontPoints;
  const DialogControl* controls;
  int controlCount;
};

struct StringResource {
  unsigned id;
  const char* text;
};

struct ModuleResources {
  const StringResource* strings;
  int stringCount;
  const DialogTemplate* dialogs;
  int dialogCount;
};

// The module's exports, by name.
using LibDescriptionFn = const char* (*)();
using LibNumberClassesFn = int (*)();
using LibClassDescFn = ClassDesc* (*)(int);
using LibVersionFn = ULONG (*)();
using DllMainFn = BOOL (*)(HINSTANCE, ULONG, LPVOID);
using HostModuleResourcesFn = const ModuleResources* (*)();

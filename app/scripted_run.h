// What a scripted run of ccu-config (the screenshots, the benchmarks) adds to the start: a port in
// the box, presses of buttons, another window shown, a screenshot or a quit after the first
// paint, and boxes written on stderr and closed by a timer.
#pragma once

#include <memory>

#include "app/start_options.h"

class QWidget;
class TForm1;
class AfterFirstPaint;
class BoxCloser;
namespace ccu {
class PortDevice;
}

class ScriptedRun {
 public:
  ScriptedRun();
  ~ScriptedRun();

  // The dialogs are shown without waiting for them. device is the system's one, which a press
  // waits for while it opens a network port; it must outlive the run. false: a window or button
  // named does not exist (said on stderr).
  bool Arrange(const StartOptions& options, TForm1& form, QWidget* form2, QWidget* projecterSet,
               const ccu::PortDevice& device);
  // After the main window is shown: the other window asked for.
  void ShowOthers();

 private:
  std::unique_ptr<BoxCloser> boxCloser_;
  std::unique_ptr<AfterFirstPaint> afterPaint_;
  QWidget* main_ = nullptr;
  QWidget* shotWindow_ = nullptr;  // nullptr: the whole screen
};

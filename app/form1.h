// Form1, the main window: the code edits, the projector link boxes, the port box and button, the
// file and memory buttons, the gauge, the pop-up menu and the 10 ms timer that counts the link's
// time-outs; bytes are handled as the device reports them.
#pragma once

#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/confirmer.h"
#include "app/file_chooser.h"
#include "link/qt/port_names.h"
#include "app/qt_notice_sink.h"
#include "app/qt_tick_timer.h"
#include "config/config_ini.h"
#include "config/language.h"
#include "app/projecter_set.h"
#include "ops/notice.h"
#include "ops/session.h"
#include "ops/memory_map.h"

class QMenu;
class QMenuBar;
class QScrollArea;
class QVBoxLayout;
class QAction;
class QTimer;
class TForm2;
class TMemoryWindow;
class TrafficMonitor;
class TAboutBox;
namespace Ui {
class TForm1;
}


class TForm1 : public QWidget, public PresetTarget {
  Q_OBJECT

 public:
  using PortLister = std::function<std::vector<std::string>()>;

  // exeDir (ending in '/') holds Prj232Code and the manifest; Config.ini is the session's. The
  // session must outlive the window. listPorts fills the port box at start-up and again each time
  // its list is opened. Throws ccu::IniWriteError when the start-up caption write fails.
  TForm1(std::string exeDir, ccu::Session& session, PortLister listPorts = ccu::SystemSerialPorts,
         QWidget* parent = nullptr);
  ~TForm1() override;

  ccu::Session& Session() { return session_; }
  // The two dialogs, created after the window; the pop-up menu opens them.
  void SetDialogs(TForm2* form2, TProjecterSet* projecterSet);
  // nullptr: the Qt file dialogs.
  void SetFileChooser(FileChooser* chooser);
  FileChooser& Chooser() { return *chooser_; }
  // Yes/No questions; nullptr: the Qt question box.
  void SetConfirmer(Confirmer* confirmer);
  Confirmer& Confirm() { return *confirmer_; }
  // The memory window ("存储映像"), created when first asked for, and the map it shows.
  TMemoryWindow& MemoryWindow();
  // The traffic monitor ("通讯监视"), created when first asked for; it records while it is shown.
  TrafficMonitor& MonitorWindow();
  // The About box ("关于"), created when first asked for.
  TAboutBox& AboutBox();
  ccu::MemoryMap& MemoryMap() { return memoryMap_; }
  // Where notices go; nullptr: the Qt boxes. Tests decorate QtSink() to count boxes.
  void SetNoticeSink(ccu::NoticeSink* sink);
  ccu::NoticeSink& NoticeSink() { return *sink_; }
  QtNoticeSink& QtSink() { return *qtSink_; }

  // The simulated unit's port (its device path): added to the port box and chosen.
  void AddSimulatedPort(const std::string& devicePath);
  // Any name into the port box, as if typed.
  void SelectPort(const std::string& name);

  // Texts of the four code edits and the two projector link boxes.
  ccu::CodeSet CodesFromControls() const;
  void ShowCodes(const ccu::CodeSet& codes);

  // "选择" of the preset dialog.
  void ApplyPreset(const ccu::PresetFields& fields, const std::optional<std::string>& mainParity) override;
  ccu::CodeSet CurrentCodes() const override { return CodesFromControls(); }


 public slots:
  void Button1Click();  // "导入"
  void Button2Click();  // the port button
  void Button3Click();  // "传送"
  void Button4Click();  // "导出"
  void Button6Click();  // "读取所有数据"
  void Button7Click();  // "下载所有数据"
  void Button8Click();  // "擦除所有数据"
  void N1Click();       // "投影机预设值"
  void N2Click();       // "其他设置"
  void N3Click(bool checked);  // "写入后校验"
  void N4Click();       // "存储映像"
  void N5Click();       // "通讯监视"
  void N6Click(ccu::LanguageChoice choice);  // "语言 / Language": kept for the next start
  void N7Click();       // "关于"
  void Timer1Timer();   // the 10 ms tick

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FillPortList(std::vector<std::string> names);
  // The port box's list again, from the system and the simulated port; the text stays as it is.
  void RelistPorts();
  void ShowPortTips();
  QMargins FrameMargins() const;
  // The client area that holds every control whole, with a margin.
  QSize ControlsExtent() const;
  void ApplySizeLimits();
  // Moves and shrinks the window where it would reach past the screen's free area.
  void KeepOnScreen();
  // Keeps the window on the screen again once the window manager's frame is known.
  void FrameKnown();
  // The background panel with its controls into a scroll area filling the window, for good.
  void ScrollTheControls();
  void CopyManifest();
  void ShowLanguageChoice(ccu::LanguageChoice choice);
  // The menu bar over the background panel: the buttons' commands and the pop-up's own items.
  void BuildMainMenu();
  // The pop-up menu at the control that has the focus, for the keyboard's menu keys.
  void PopupAtFocus();
  // The accessible names of the controls, in the language shown.
  void NameControls();
  int MenuBarHeight() const;
  void ShowNotice(const std::optional<ccu::Notice>& notice);
  // Runs a command; an error it raises is shown in the standard error box and the program goes on.
  void Guarded(const std::function<void()>& command);

  std::unique_ptr<Ui::TForm1> ui_;
  std::string exeDir_;
  ccu::Session& session_;
  QTimer* Timer1 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* N1 = nullptr;
  QAction* N2 = nullptr;
  QAction* N3 = nullptr;
  QAction* N4 = nullptr;
  QAction* N5 = nullptr;
  QMenu* N6 = nullptr;  // "语言 / Language"
  QAction* N7 = nullptr;
  QMenuBar* MainMenu1 = nullptr;
  QAction* MenuImport = nullptr;
  QAction* MenuExport = nullptr;
  QAction* MenuExit = nullptr;
  QAction* MenuPort = nullptr;  // its text follows the port button's caption
  QAction* MenuRead = nullptr;
  QAction* MenuDownload = nullptr;
  QAction* MenuErase = nullptr;
  QVBoxLayout* clientLayout_ = nullptr;  // the menu bar above the background panel (or its scroller)
  PortLister listPorts_;
  // Ports the system does not list (the simulated unit's), kept through every re-listing.
  std::vector<std::string> extraPorts_;
  QtConfirmer qtConfirmer_;
  Confirmer* confirmer_ = nullptr;
  ccu::MemoryMap memoryMap_;
  TMemoryWindow* memoryWindow_ = nullptr;
  TrafficMonitor* trafficMonitor_ = nullptr;  // made at its first opening, hidden when closed
  TAboutBox* aboutBox_ = nullptr;
  std::unique_ptr<QtNoticeSink> qtSink_;
  ccu::NoticeSink* sink_ = nullptr;
  ccu::SessionObserver* monitorLog_ = nullptr;  // the traffic monitor's, while it records
  std::unique_ptr<QtTickTimer> timer1Gate_;  // the session runs Timer1 through it
  QtFileChooser qtChooser_;
  FileChooser* chooser_ = nullptr;
  int widthGrowth_ = 0;  // what the texts of the language shown added to the laid-out width
  TForm2* form2_ = nullptr;
  TProjecterSet* projecterSet_ = nullptr;
  // The frame the window was last kept on the screen with; none before it was first shown.
  std::optional<QMargins> placedFrame_;
  QScrollArea* scroller_ = nullptr;  // only on a screen too small for the controls
};

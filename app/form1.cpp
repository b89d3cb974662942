#include "app/form1.h"

#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QAccessible>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "app/about_box.h"
#include "app/accessible_names.h"
#include "app/traffic_monitor.h"
#include "config/backup_store.h"
#include "config/app_paths.h"
#include "app/memory_window.h"
#include "app/port_combo_box.h"
#include "app/screen_fit.h"
#include "app/stored_combo.h"
#include "app/text_fit.h"
#include "config/code_set_file.h"
#include "config/platform/utf8_path.h"
#include "ops/notices.h"
#include "app/form2.h"
#include "app/cjk_fonts.h"
#include "ui_form1.h"

namespace {

constexpr int kTickMs = 10;
constexpr QPoint kWindowPosition{561, 303};
// Outer window size limits; the client area is what is left inside the frame.
constexpr QSize kMinOuterSize{600, 234};
constexpr QSize kMaxOuterSize{808, 434};
// Kept free below and right of the lowest and rightmost control when the window is made small.
constexpr int kControlMargin = 8;
// The smallest client area while the controls scroll.
constexpr QSize kScrolledMinSize{160, 120};
constexpr QRgb kWindowColour = qRgb(192, 220, 192);
constexpr int kFontPointSize = 8;

// The port button's captions; set by the port button, so looked up when it runs.
const char* const kCaptionOpen = QT_TRANSLATE_NOOP("TForm1", "打开串口");
const char* const kCaptionClose = QT_TRANSLATE_NOOP("TForm1", "关闭串口");
// The same in the menu bar, with its access key.
const char* const kMenuOpen = QT_TRANSLATE_NOOP("TForm1", "打开串口(&P)");
const char* const kMenuClose = QT_TRANSLATE_NOOP("TForm1", "关闭串口(&P)");

// What the parity box's items stand for, in the order of its items: the names Config.ini, the
// exported files and the link frame know, whatever language the box shows them in.
const QStringList kParityValues{QStringLiteral("奇校验"), QStringLiteral("偶校验"), QStringLiteral("无校验")};

QString Q(const std::string& text) { return QString::fromStdString(text); }


}  // namespace



TForm1::TForm1(std::string exeDir, ccu::Session& session, PortLister listPorts, QWidget* parent)
    : QWidget(parent),
      ui_(std::make_unique<Ui::TForm1>()),
      exeDir_(std::move(exeDir)),
      session_(session),
      listPorts_(std::move(listPorts)),
      qtConfirmer_(this),
      qtChooser_(this) {
  // 1. The window and its controls. The font first, so that the controls are made in it rather
  // than each told of a new font and laid out again.
  setFont(QFont(WithCjkFallbacks(QStringLiteral("MS Sans Serif")), kFontPointSize));
  ui_->setupUi(this);
  SetStoredValues(ui_->ParityCheckList, kParityValues);
  move(kWindowPosition);
  QPalette windowPalette = palette();
  windowPalette.setColor(QPalette::Window, QColor(kWindowColour));
  setPalette(windowPalette);
  setAutoFillBackground(true);
  for (QLabel* label : {ui_->Label1, ui_->Label2, ui_->Label3, ui_->Label4, ui_->Label5, ui_->Label6}) {
    QPalette labelPalette = label->palette();
    labelPalette.setColor(QPalette::Window, Qt::white);
    label->setPalette(labelPalette);
    label->setAutoFillBackground(true);
  }

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(kTickMs);
  connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  N1 = PopupMenu1->addAction(tr("投影机预设值"));
  N1->setObjectName("N1");
  N2 = PopupMenu1->addAction(tr("其他设置"));
  N2->setObjectName("N2");
  connect(N1, &QAction::triggered, this, &TForm1::N1Click);
  connect(N2, &QAction::triggered, this, &TForm1::N2Click);
  N3 = PopupMenu1->addAction(tr("写入后校验"));
  N3->setObjectName("N3");
  N3->setCheckable(true);
  N4 = PopupMenu1->addAction(tr("存储映像"));
  N4->setObjectName("N4");
  connect(N3, &QAction::triggered, this, &TForm1::N3Click);
  connect(N4, &QAction::triggered, this, &TForm1::N4Click);
  N5 = PopupMenu1->addAction(tr("通讯监视"));
  N5->setObjectName("N5");
  connect(N5, &QAction::triggered, this, &TForm1::N5Click);
  // Named in both languages, so that it is found whichever one the window speaks.
  N6 = PopupMenu1->addMenu(tr("语言 / Language"));
  N6->setObjectName("N6");
  auto* languages = new QActionGroup(this);
  for (const auto& [choice, text] : {std::pair{ccu::LanguageChoice::Auto, tr("自动（系统语言）")},
                                     std::pair{ccu::LanguageChoice::Chinese, QStringLiteral("中文")},
                                     std::pair{ccu::LanguageChoice::English, QStringLiteral("English")}}) {
    QAction* item = N6->addAction(text);
    item->setObjectName(QStringLiteral("N6") + ccu::LanguageChoiceValue(choice));
    item->setCheckable(true);
    languages->addAction(item);
    connect(item, &QAction::triggered, this, [this, choice = choice] { N6Click(choice); });
  }
  PopupMenu1->addSeparator();
  N7 = PopupMenu1->addAction(tr("关于"));
  N7->setObjectName("N7");
  connect(N7, &QAction::triggered, this, &TForm1::N7Click);

  connect(ui_->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(ui_->Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(ui_->Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  connect(ui_->Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
  connect(ui_->Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
  connect(ui_->Button7, &QPushButton::clicked, this, &TForm1::Button7Click);
  connect(ui_->Button8, &QPushButton::clicked, this, &TForm1::Button8Click);

  qtSink_ = std::make_unique<QtNoticeSink>(this, Timer1);
  sink_ = qtSink_.get();
  chooser_ = &qtChooser_;
  confirmer_ = &qtConfirmer_;
  session_.SetNoticeSink(sink_);
  session_.SetGauge(ui_->CGauge1);
  session_.SetMemoryListener(&memoryMap_);
  timer1Gate_ = std::make_unique<QtTickTimer>(*Timer1);

  // 2. Saved port name, title and code set; a failed caption write ends the start here.
  const ccu::StartupSettings settings = session_.Config().LoadStartupSettings();
  // 3. The machine's ports.
  FillPortList(listPorts_ ? listPorts_() : std::vector<std::string>{});
  ui_->COMlist->SetBeforePopup([this] { Guarded([this] { RelistPorts(); }); });
  // The box is narrow; a network port's name (rfc2217://host:port) is read whole in its tip.
  connect(ui_->COMlist, &QComboBox::currentTextChanged, ui_->COMlist,
          [this](const QString& text) {
            const int item = ui_->COMlist->findText(text);
            const QString tip = item >= 0 ? ui_->COMlist->itemData(item, Qt::ToolTipRole).toString() : QString();
            ui_->COMlist->setToolTip(tip.isEmpty() ? text : tip);
          });
  // 4. The saved name need not be one of them.
  ui_->COMlist->setCurrentText(Q(settings.comName));
  ShowCodes(settings.codes);
  const bool verify = session_.Config().ReadVerifyAfterDownload();
  session_.SetVerifyAfterDownload(verify);
  N3->setChecked(verify);
  ShowLanguageChoice(session_.Config().ReadLanguage());
  // 5. Timer1 runs while ticks have something to count: from the first exchange or the first byte.
  session_.SetTickTimer(timer1Gate_.get());
  // 6. Qt fills an empty title bar with the program's name unless a display name is set; an empty
  // display name keeps it empty and adds nothing to the titles of the other windows.
  if (settings.caption.empty()) QGuiApplication::setApplicationDisplayName(QStringLiteral(""));
  setWindowTitle(Q(settings.caption));
  // 7.
  CopyManifest();
  // Laid out for the Chinese texts; longer ones widen their controls and the window.
  widthGrowth_ = WidenToFit(this);
  BuildMainMenu();
  NameControls();
  resize(width() + std::max(widthGrowth_, 0), height() + MenuBarHeight());
  clientLayout_->activate();
}

TForm1::~TForm1() {
  // The memory window listens to memoryMap_, which goes before Qt deletes the children.
  delete memoryWindow_;
  // The session outlives the window; nothing of the window may be reached through it afterwards.
  // The monitor goes first, while the window is still whole: on closing it takes itself off the session.
  delete trafficMonitor_;
  session_.SetNoticeSink(nullptr);
  session_.SetGauge(nullptr);
  session_.SetMemoryListener(nullptr);
  session_.SetTickTimer(nullptr);
}

void TForm1::SetDialogs(TForm2* form2, TProjecterSet* projecterSet) {
  form2_ = form2;
  if (form2) form2->SetNoticeSink(sink_);
  projecterSet_ = projecterSet;
  for (QWidget* dialog : {static_cast<QWidget*>(form2), static_cast<QWidget*>(projecterSet)}) {
    if (dialog) NameControlsByTheirLabels(dialog);
  }
}

void TForm1::SetFileChooser(FileChooser* chooser) { chooser_ = chooser ? chooser : &qtChooser_; }

void TForm1::SetConfirmer(Confirmer* confirmer) { confirmer_ = confirmer ? confirmer : &qtConfirmer_; }

TMemoryWindow& TForm1::MemoryWindow() {
  if (!memoryWindow_) memoryWindow_ = new TMemoryWindow(
        MemoryWindowHost{session_, [this]() -> Confirmer& { return Confirm(); },
                         [this]() -> FileChooser& { return Chooser(); },
                         [this]() -> ccu::NoticeSink& { return NoticeSink(); }},
        memoryMap_, this);
  return *memoryWindow_;
}

TrafficMonitor& TForm1::MonitorWindow() {
  if (!trafficMonitor_) {
    trafficMonitor_ = new TrafficMonitor(
        [this](ccu::SessionObserver* log) {
          // The monitor's one log among the session's watchers; nullptr takes it off.
          session_.RemoveObserver(monitorLog_);
          monitorLog_ = log;
          session_.AddObserver(log);
        },
        this);
  }
  return *trafficMonitor_;
}

TAboutBox& TForm1::AboutBox() {
  if (!aboutBox_) {
    const std::string& config = session_.Config().Path();
    aboutBox_ = new TAboutBox({config, config == ccu::ConfigIniPath(exeDir_), ccu::BackupDirFor(config),
                               session_.BackupFallbackDir(), exeDir_ + "Prj232Code",
                               ccu::InstalledByPackage(exeDir_)},
                              this);
  }
  return *aboutBox_;
}

void TForm1::SetNoticeSink(ccu::NoticeSink* sink) {
  sink_ = sink ? sink : qtSink_.get();
  session_.SetNoticeSink(sink_);
}

void TForm1::FillPortList(std::vector<std::string> names) {
  ccu::SortPortNames(names);
  ui_->COMlist->clear();
  for (const auto& name : names) ui_->COMlist->addItem(Q(name));
}

// Each port's tip in the open list says what the system knows of it ("USB-SERIAL CH340 (COM5) ·
// wch.cn"). Asked when the list opens, not at start-up: on Linux it takes a udev enumeration.
void TForm1::ShowPortTips() {
  const std::vector<ccu::PortInfo> known = ccu::SystemSerialPortInfo();
  for (int i = 0; i < ui_->COMlist->count(); ++i) {
    const std::string name = ui_->COMlist->itemText(i).toStdString();
    const auto info = std::find_if(known.begin(), known.end(), [&](const ccu::PortInfo& p) { return p.name == name; });
    if (info != known.end()) ui_->COMlist->setItemData(i, Q(ccu::PortTip(*info)), Qt::ToolTipRole);
  }
}

void TForm1::RelistPorts() {
  // Replacing the items of an editable box would replace its text with the first item.
  const QString text = ui_->COMlist->currentText();
  std::vector<std::string> names = listPorts_ ? listPorts_() : std::vector<std::string>{};
  for (const auto& extra : extraPorts_) {
    if (std::find(names.begin(), names.end(), extra) == names.end()) names.push_back(extra);
  }
  FillPortList(std::move(names));
  ShowPortTips();
  ui_->COMlist->setCurrentText(text);
}

void TForm1::AddSimulatedPort(const std::string& devicePath) {
  const std::string path = ccu::PortDisplayName(devicePath);
  if (std::find(extraPorts_.begin(), extraPorts_.end(), path) == extraPorts_.end()) extraPorts_.push_back(path);
  std::vector<std::string> names;
  for (int i = 0; i < ui_->COMlist->count(); ++i) names.push_back(ui_->COMlist->itemText(i).toStdString());
  if (std::find(names.begin(), names.end(), path) == names.end()) names.push_back(path);
  FillPortList(std::move(names));
  ui_->COMlist->setCurrentText(Q(path));
}

void TForm1::SelectPort(const std::string& name) { ui_->COMlist->setCurrentText(Q(name)); }

void TForm1::CopyManifest() {
  // The copy's outcome does not matter, so no error of it reaches the user.
  std::error_code ec;
  std::string exeName;
  try {
    exeName = ccu::platform::Utf8FromPath(ccu::platform::PathFromUtf8(ccu::ExecutablePath()).filename());
  } catch (const std::exception&) {
    return;
  }
  const std::filesystem::path target = ccu::platform::PathFromUtf8(exeDir_ + exeName + ".manifest");
  const std::filesystem::path source = ccu::platform::PathFromUtf8(exeDir_ + "Prj232Code/Quellaris.exe.manifest");
  if (std::filesystem::exists(target, ec) || ec) return;
  if (!std::filesystem::exists(source, ec)) return;
  std::filesystem::copy_file(source, target, ec);
}

ccu::CodeSet TForm1::CodesFromControls() const {
  ccu::CodeSet codes;
  codes.open = ui_->OpenEdit->text().toStdString();
  codes.close = ui_->CloseEdit->text().toStdString();
  codes.video = ui_->VideoEdit->text().toStdString();
  codes.rgb = ui_->RgbEdit->text().toStdString();
  codes.baudRate = ui_->BuadList->currentText().toStdString();
  codes.parity = StoredValue(ui_->ParityCheckList).toStdString();
  return codes;
}

void TForm1::ShowCodes(const ccu::CodeSet& codes) {
  ui_->BuadList->setCurrentText(Q(codes.baudRate));
  ShowStored(ui_->ParityCheckList, Q(codes.parity));
  ui_->OpenEdit->setText(Q(codes.open));
  ui_->CloseEdit->setText(Q(codes.close));
  ui_->VideoEdit->setText(Q(codes.video));
  ui_->RgbEdit->setText(Q(codes.rgb));
}

void TForm1::ApplyPreset(const ccu::PresetFields& fields, const std::optional<std::string>& mainParity) {
  ui_->OpenEdit->setText(Q(fields.open));
  ui_->CloseEdit->setText(Q(fields.close));
  ui_->VideoEdit->setText(Q(fields.video));
  ui_->RgbEdit->setText(Q(fields.rgb));
  ui_->BuadList->setCurrentText(Q(fields.baudRate));
  if (mainParity) ShowStored(ui_->ParityCheckList, Q(*mainParity));
}

void TForm1::ShowNotice(const std::optional<ccu::Notice>& notice) {
  if (notice) sink_->Show(*notice);
}

void TForm1::Guarded(const std::function<void()>& command) {
  // Nothing may leave a handler into Qt's event loop.
  ccu::RunGuarded(*sink_, session_.Language(), command);
}

void TForm1::Button2Click() {
  Guarded([this] {
    const bool open = session_.PortButton(ui_->COMlist->currentText().toStdString());
    ui_->Button2->setText(tr(open ? kCaptionClose : kCaptionOpen));
    MenuPort->setText(tr(open ? kMenuClose : kMenuOpen));
  });
}

void TForm1::Button3Click() {
  Guarded([this] { session_.StartCodeTransfer(CodesFromControls()); });
}

void TForm1::Button6Click() {
  Guarded([this] { session_.StartMemoryRead(); });
}

void TForm1::Button7Click() {
  Guarded([this] { session_.StartMemoryDownload(); });
}

void TForm1::Button8Click() {
  Guarded([this] {
    // Port closed or queue busy: the erase says or does what it always did, without a question.
    if (session_.IsOpen() && !session_.IsBusy()) {
      // One misclick beside "下载所有数据" would wipe a classroom's unit.
      if (!confirmer_->Confirm(tr("擦除所有数据").toStdString(),
                               tr("设备的全部存储数据将被擦除，且无法恢复。\n确定要擦除吗？").toStdString())) {
        return;
      }
    }
    session_.EraseAll();
  });
}

void TForm1::Button1Click() {
  Guarded([this] {
    std::error_code ec;
    const std::string cwd = ccu::platform::Utf8FromPath(std::filesystem::current_path(ec));
    const auto chosen = chooser_->ChooseOpenFile(ccu::kCodeSetFilter, ec ? std::string() : cwd);
    if (!chosen) return;
    ccu::FileFailure unread;
    const ccu::CodeSet codes = ccu::ReadInfoFromIniFile(*chosen, &unread);
    if (unread.Failed()) {
      sink_->Show(ccu::FileFailureNotice(unread, session_.Language()));
      return;
    }
    ShowCodes(codes);
    ShowNotice(ccu::FileFailureNotice(session_.Config().SaveInfoToIniFile(ui_->COMlist->currentText().toStdString(),
                                      ui_->BuadList->currentText().toStdString(),
                                      StoredValue(ui_->ParityCheckList).toStdString(), *chosen),
                                      session_.Language()));
  });
}

void TForm1::Button4Click() {
  Guarded([this] {
    const auto chosen = chooser_->ChooseSaveFile(ccu::kCodeSetFilter);
    if (!chosen) return;
    ccu::ExportCodeSet(ccu::ExportTargetPath(*chosen), CodesFromControls());
  });
}

void TForm1::N1Click() {
  Guarded([this] {
    if (session_.IsBusy() || !projecterSet_) return;
    projecterSet_->exec();
  });
}

void TForm1::N2Click() {
  Guarded([this] {
    if (form2_) form2_->exec();
  });
}

void TForm1::N3Click(bool checked) {
  Guarded([this, checked] {
    session_.SetVerifyAfterDownload(checked);
    ShowNotice(ccu::FileFailureNotice(session_.Config().SaveVerifyAfterDownload(checked), session_.Language()));
  });
}

void TForm1::N4Click() {
  Guarded([this] {
    TMemoryWindow& window = MemoryWindow();
    window.show();
    window.raise();
    window.activateWindow();
  });
}

void TForm1::N5Click() {
  Guarded([this] {
    TrafficMonitor& window = MonitorWindow();
    window.show();
    window.raise();
    window.activateWindow();
  });
}

void TForm1::N6Click(ccu::LanguageChoice choice) {
  Guarded([this, choice] {
    ShowLanguageChoice(choice);
    if (auto failed = session_.Config().SaveLanguage(choice)) {
      sink_->Show(ccu::FileFailureNotice(*failed, session_.Language()));
      return;
    }
    // The windows are laid out for their texts once, at start-up.
    sink_->Show({tr("语言将在下次启动时更改。\nThe language changes at the next start.").toStdString(),
                 tr("语言 / Language", "the box after a choice: in the language shown").toStdString()});
  });
}

void TForm1::ShowLanguageChoice(ccu::LanguageChoice choice) {
  const QString name = QStringLiteral("N6") + ccu::LanguageChoiceValue(choice);
  for (QAction* item : N6->actions()) item->setChecked(item->objectName() == name);
}

void TForm1::N7Click() {
  Guarded([this] {
    TAboutBox& box = AboutBox();
    box.show();
    box.raise();
    box.activateWindow();
  });
}

void TForm1::Timer1Timer() {
  Guarded([this] { session_.Tick(); });
}

void TForm1::BuildMainMenu() {
  // In the window, as on Windows, rather than in a desktop's global menu: the window's size is
  // the menu bar and the client area under it.
  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName("MainMenu1");
  MainMenu1->setNativeMenuBar(false);
  const auto command = [this](const char* name, const QString& text, void (TForm1::*handler)(),
                              QKeySequence keys = {}) {
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    action->setShortcut(keys);
    connect(action, &QAction::triggered, this, handler);
    return action;
  };
  MenuImport = command("MenuImport", tr("导入(&I)..."), &TForm1::Button1Click, QKeySequence::Open);
  MenuExport = command("MenuExport", tr("导出(&E)..."), &TForm1::Button4Click, QKeySequence::Save);
  MenuExit = new QAction(tr("退出(&X)"), this);
  MenuExit->setObjectName("MenuExit");
  MenuExit->setShortcut(QKeySequence::Quit);
  connect(MenuExit, &QAction::triggered, this, &QWidget::close);
  MenuPort = command("MenuPort", tr(kMenuOpen), &TForm1::Button2Click);
  MenuRead = command("MenuRead", tr("读取所有数据(&R)"), &TForm1::Button6Click);
  MenuDownload = command("MenuDownload", tr("下载所有数据(&D)"), &TForm1::Button7Click);
  MenuErase = command("MenuErase", tr("擦除所有数据(&E)"), &TForm1::Button8Click);
  // The pop-up's words stay as they are; the bar's copies carry keys as its other items do. The
  // item stays the one that acts and holds the check mark; its copy follows it.
  const auto copyOf = [this](QAction* item, const char* name, const QString& text) {
    auto* copy = new QAction(text, this);
    copy->setObjectName(name);
    copy->setCheckable(item->isCheckable());
    copy->setChecked(item->isChecked());
    connect(item, &QAction::toggled, copy, &QAction::setChecked);
    connect(item, &QAction::changed, copy, [item, copy] { copy->setEnabled(item->isEnabled()); });
    connect(copy, &QAction::triggered, item, [item, copy] {
      copy->setChecked(item->isChecked());
      item->trigger();
    });
    return copy;
  };
  QAction* options = copyOf(N2, "MenuOptions", tr("其他设置(&S)"));
  QAction* verify = copyOf(N3, "MenuVerify", tr("写入后校验(&V)"));
  QAction* presets = copyOf(N1, "MenuPresets", tr("投影机预设值(&P)"));
  QAction* image = copyOf(N4, "MenuImage", tr("存储映像(&M)"));
  QAction* monitor = copyOf(N5, "MenuMonitor", tr("通讯监视(&T)"));
  QAction* about = copyOf(N7, "MenuAbout", tr("关于(&A)"));
  // F1 on the copy: the bar's items are the window's, the pop-up's only while it is open.
  about->setShortcut(QKeySequence::HelpContents);

  QMenu* file = MainMenu1->addMenu(tr("文件(&F)"));
  file->setObjectName("MenuFile");
  file->addActions({MenuImport, MenuExport});
  file->addSeparator();
  file->addAction(MenuExit);
  QMenu* device = MainMenu1->addMenu(tr("设备(&D)"));
  device->setObjectName("MenuDevice");
  device->addAction(MenuPort);
  device->addSeparator();
  device->addActions({MenuRead, MenuDownload, MenuErase});
  device->addSeparator();
  device->addActions({options, verify});
  QMenu* tools = MainMenu1->addMenu(tr("工具(&T)"));
  tools->setObjectName("MenuTools");
  tools->addActions({presets, image, monitor});
  QMenu* help = MainMenu1->addMenu(tr("帮助(&H)"));
  help->setObjectName("MenuHelp");
  // The same choices as the pop-up's, so one check mark.
  QMenu* language = help->addMenu(tr("语言 / Language(&L)"));
  language->setObjectName("MenuLanguage");
  language->addActions(N6->actions());
  help->addSeparator();
  help->addAction(about);

  clientLayout_ = new QVBoxLayout(this);
  clientLayout_->setContentsMargins(0, 0, 0, 0);
  clientLayout_->setSpacing(0);
  // The window's size limits are its own (ApplySizeLimits), not the layout's.
  clientLayout_->setSizeConstraint(QLayout::SetNoConstraint);
  clientLayout_->setMenuBar(MainMenu1);
  clientLayout_->addWidget(ui_->Chart1, 0, Qt::AlignLeft | Qt::AlignTop);

  // A control's own menu (an edit's Cut and Paste) stays on the right button; the keys open the window's.
  for (const QKeySequence& keys : {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, this, &TForm1::PopupAtFocus);
  }
}

int TForm1::MenuBarHeight() const { return MainMenu1 ? MainMenu1->sizeHint().height() : 0; }

void TForm1::PopupAtFocus() {
  QWidget* at = focusWidget();
  if (!at || at->window() != this) at = ui_->Chart1;
  PopupMenu1->popup(at->mapToGlobal(QPoint(0, at->height())));
}

void TForm1::NameControls() {
  // An edit or a box is named by the label before it; the port box and the gauge have none.
  const std::pair<QWidget*, QLabel*> labelled[] = {
      {ui_->OpenEdit, ui_->Label4}, {ui_->CloseEdit, ui_->Label3}, {ui_->VideoEdit, ui_->Label6},
      {ui_->RgbEdit, ui_->Label5}, {ui_->ParityCheckList, ui_->Label1}, {ui_->BuadList, ui_->Label2}};
  for (const auto& [control, label] : labelled) {
    label->setBuddy(control);
    control->setAccessibleName(label->text().simplified());
  }
  ui_->COMlist->setAccessibleName(tr("串口"));
  ui_->CGauge1->setAccessibleName(tr("进度"));
  NameControlsByTheirLabels(this);
}

void TForm1::contextMenuEvent(QContextMenuEvent* event) {
  PopupMenu1->popup(event->globalPos());
  event->accept();
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  ApplySizeLimits();
  if (!placedFrame_) {
    KeepOnScreen();
    // A window manager may frame the window around where it stands, without moving it.
    if (QWindow* window = windowHandle()) window->installEventFilter(this);
  }
}

// A window manager frames the window only after it is shown, and moves it as it does.
void TForm1::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (!isVisible()) return;
  ApplySizeLimits();
  FrameKnown();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == windowHandle() && event->type() == QEvent::Expose && isVisible()) {
    ApplySizeLimits();
    FrameKnown();
  }
  return QWidget::eventFilter(watched, event);
}

void TForm1::FrameKnown() {
  // Placed before the frame was known: its title bar may have taken the window past the screen's edge.
  if (placedFrame_ && *placedFrame_ != FrameMargins()) KeepOnScreen();
}

QMargins TForm1::FrameMargins() const {
  const QWindow* window = windowHandle();
  return window ? window->frameMargins() : QMargins();
}

QSize TForm1::ControlsExtent() const {
  QRect controls;
  for (const QWidget* control : ui_->Chart1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!control->isHidden()) controls |= control->geometry();
  }
  return {controls.right() + 1 + kControlMargin, MenuBarHeight() + controls.bottom() + 1 + kControlMargin};
}

void TForm1::ApplySizeLimits() {
  // Qt bounds the client area; the limits are for the whole window, frame included. The laid-out
  // lower limit would cut off the bottom row of buttons; scrolled, the controls need no room.
  const QMargins frame = FrameMargins();
  const QSize extra(frame.left() + frame.right(), frame.top() + frame.bottom());
  // Texts longer than the layout's (another language) widen the window by widthGrowth_.
  const QSize grown(widthGrowth_, MenuBarHeight());
  setMinimumSize(scroller_ ? kScrolledMinSize + QSize(0, MenuBarHeight()) : (kMinOuterSize + grown - extra).expandedTo(ControlsExtent()));
  setMaximumSize(kMaxOuterSize + grown - extra);
}

void TForm1::ScrollTheControls() {
  scroller_ = new QScrollArea(this);
  scroller_->setObjectName("ControlsScroller");
  scroller_->setFrameShape(QFrame::NoFrame);
  clientLayout_->removeWidget(ui_->Chart1);
  scroller_->setWidget(ui_->Chart1);  // keeps its fixed size; the tab order goes with the controls
  clientLayout_->addWidget(scroller_);
  scroller_->show();
  ApplySizeLimits();
}

void TForm1::KeepOnScreen() {
  const QMargins frame = FrameMargins();
  placedFrame_ = frame;
  const QScreen* screen = QGuiApplication::screenAt(pos());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect available = screen->availableGeometry();
  // A screen too small for every control at once (a small one scaled up) scrolls them.
  if (!scroller_ && (minimumWidth() + frame.left() + frame.right() > available.width() ||
                     minimumHeight() + frame.top() + frame.bottom() > available.height())) {
    ScrollTheControls();
  }
  // pos() is where the frame starts, size() the client area inside it.
  const QRect wanted(pos(), size().grownBy(frame));
  const QRect fit = FitToScreen(wanted, minimumSize().grownBy(frame), available);
  if (fit == wanted) return;
  resize(fit.size().shrunkBy(frame));
  move(fit.topLeft());
}

/*
 * Builds a small dialog from the facts its creator passes in and the compiled-in version. All the
 * text is put together once, in the constructor, so a box that is kept and shown again still gives
 * the paths it was made with.
 */
#include "app/about_box.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ccu_version.h"

namespace {

// Native separators: the user compares them with what the file manager shows.
QString Shown(const std::string& path) { return QDir::toNativeSeparators(QString::fromStdString(path)); }

}  // namespace

TAboutBox::TAboutBox(const AboutFacts& facts, QWidget* parent) : QDialog(parent) {
  setObjectName("AboutBox");
  setWindowTitle(tr("关于"));
  auto* layout = new QVBoxLayout(this);

  auto* title = new QLabel(QStringLiteral("ccu-config %1").arg(QString::fromLatin1(ccu::kVersion)), this);
  title->setObjectName("AboutTitle");
  QFont big = title->font();
  big.setPointSize(big.pointSize() + 4);
  big.setBold(true);
  title->setFont(big);
  layout->addWidget(title);

  // The order matters: a config beside the program wins even when installed is true, so installed
  // only picks the reason given for using the user's folder.
  const QString where = facts.configBesideProgram ? tr("（程序所在文件夹）")
                        : facts.installed         ? tr("（用户配置文件夹：程序由安装包安装）")
                                                  : tr("（用户配置文件夹：程序所在文件夹不可写）");
  // Each path is filled into its own line before the lines are joined, so a "%1" inside a path is
  // not taken for a placeholder.
  QString text = tr("教室中控设置工具，经 RS-232 串口（38400 8N1）设置中控。") + "\n" +
                 tr("版本 %1，MIT 许可证发布。").arg(QString::fromLatin1(ccu::kVersion)) + "\n\n" +
                 tr("配置文件：%1").arg(Shown(facts.configPath)) + "\n" + where + "\n" +
                 tr("备份文件夹：%1").arg(Shown(facts.backupDir));
  if (!facts.backupFallbackDir.empty()) text += "\n" + tr("（该文件夹不可写时：%1）").arg(Shown(facts.backupFallbackDir));
  text += "\n" + tr("预设库：%1").arg(Shown(facts.presetLibrary));
  text_ = new QLabel(text, this);
  text_->setObjectName("AboutText");
  // Lets the user select a path with the mouse and copy it.
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(text_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->setObjectName("AboutButtons");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
  // The dialog keeps to its layout's size hint, so long paths widen it and the user cannot resize
  // it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString TAboutBox::Text() const { return text_->text(); }

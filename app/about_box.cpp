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
  setWindowTitle(QStringLiteral("关于"));
  auto* layout = new QVBoxLayout(this);

  auto* title = new QLabel(QStringLiteral("ccu-config %1").arg(QString::fromLatin1(ccu::kVersion)), this);
  title->setObjectName("AboutTitle");
  QFont big = title->font();
  big.setPointSize(big.pointSize() + 4);
  big.setBold(true);
  title->setFont(big);
  layout->addWidget(title);

  const QString where = facts.configBesideProgram ? QStringLiteral("程序所在文件夹")
                                                  : QStringLiteral("用户配置文件夹（程序所在文件夹不可写）");
  const QString text = QStringLiteral(
                           "教室中控设置工具，经 RS-232 串口（38400 8N1）设置中控。\n"
                           "版本 %1，MIT 许可证发布。\n\n"
                           "配置文件：%2\n（%3）\n"
                           "备份文件夹：%4%5\n"
                           "预设库：%6")
                           .arg(QString::fromLatin1(ccu::kVersion), Shown(facts.configPath), where,
                                Shown(facts.backupDir),
                                facts.backupFallbackDir.empty()
                                    ? QString()
                                    : QStringLiteral("\n（该文件夹不可写时：%1）").arg(Shown(facts.backupFallbackDir)),
                                Shown(facts.presetLibrary));
  text_ = new QLabel(text, this);
  text_->setObjectName("AboutText");
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(text_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->setObjectName("AboutButtons");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString TAboutBox::Text() const { return text_->text(); }

// COMlist: a combo box that asks for a fresh list of items each time its list is opened, so that a
// serial adapter plugged in after start-up can be chosen.
#pragma once

#include <QComboBox>
#include <functional>

class PortComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit PortComboBox(QWidget* parent = nullptr) : QComboBox(parent) {}
  // Called right before the list opens; may replace the items.
  void SetBeforePopup(std::function<void()> beforePopup) { beforePopup_ = std::move(beforePopup); }
  void showPopup() override {
    if (beforePopup_) beforePopup_();
    QComboBox::showPopup();
  }

 private:
  std::function<void()> beforePopup_;
};

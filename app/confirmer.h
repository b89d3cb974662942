// Yes/No questions before a step that cannot be undone, behind an interface so tests can answer.
#pragma once

#include <QPointer>
#include <QWidget>
#include <string>

class Confirmer {
 public:
  virtual ~Confirmer() = default;
  // True for Yes. No is the default button, so Enter does not confirm.
  virtual bool Confirm(const std::string& title, const std::string& text) = 0;
};

class QtConfirmer : public Confirmer {
 public:
  explicit QtConfirmer(QWidget* parent) : parent_(parent) {}
  bool Confirm(const std::string& title, const std::string& text) override;

 private:
  QPointer<QWidget> parent_;
};

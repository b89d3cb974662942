/*
 * Runs a modal question box in which No is both the default and the escape button, so closing it
 * also answers false.
 */
#include "app/confirmer.h"

#include <QMessageBox>

#include "app/box_width.h"

bool QtConfirmer::Confirm(const std::string& title, const std::string& text) {
  QMessageBox box(QMessageBox::Question, QString::fromStdString(title), QString::fromStdString(text),
                  QMessageBox::Yes | QMessageBox::No, parent_);
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  SizeMessageBox(box);
  return box.exec() == QMessageBox::Yes;
}

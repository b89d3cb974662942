/*
 * Keeps a stored value apart from the text shown for it. SetStoredValues hangs the values on the
 * items in a data role, ShowStored turns a value into a text and StoredValue turns the text back.
 * A value that belongs to no item is remembered in a property on the box until the user picks or
 * types.
 */
#include "app/stored_combo.h"

#include <QComboBox>
#include <QLineEdit>
#include <QVariant>

namespace {

constexpr int kValueRole = Qt::UserRole + 1;
// The text ShowStored put into the box as it stood; cleared when the user picks or types.
constexpr const char* kAsIsProperty = "ccuStoredAsIs";

void ForgetAsIs(QComboBox* box) { box->setProperty(kAsIsProperty, QVariant()); }

}  // namespace

void SetStoredValues(QComboBox* box, const QStringList& values) {
  for (int i = 0; i < box->count() && i < values.size(); ++i) box->setItemData(i, values[i], kValueRole);
  QObject::connect(box, &QComboBox::activated, box, [box] { ForgetAsIs(box); });
  if (QLineEdit* edit = box->lineEdit()) {
    QObject::connect(edit, &QLineEdit::textEdited, box, [box] { ForgetAsIs(box); });
  }
}

QString StoredValue(const QComboBox* box) {
  const QString text = box->currentText();
  const QVariant asIs = box->property(kAsIsProperty);
  // Decides between equal texts: if an item shows "None" for "无校验" and ShowStored was given
  // "None", this returns "None", where the loop below would give "无校验".
  if (asIs.isValid() && asIs.toString() == text) return text;
  for (int i = 0; i < box->count(); ++i) {
    const QVariant value = box->itemData(i, kValueRole);
    if (value.isValid() && box->itemText(i) == text) return value.toString();
  }
  return text;
}

void ShowStored(QComboBox* box, const QString& value) {
  for (int i = 0; i < box->count(); ++i) {
    const QVariant stored = box->itemData(i, kValueRole);
    if (stored.isValid() && stored.toString() == value) {
      ForgetAsIs(box);
      box->setCurrentText(box->itemText(i));
      return;
    }
  }
  box->setProperty(kAsIsProperty, value);
  box->setCurrentText(value);
}

#include "app/accessible_names.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <climits>
#include <cstdlib>

namespace {

// How far above a control a label may stand and still be its caption.
constexpr int kAboveReach = 40;

QString Caption(const QLabel* label) {
  QString text = label->text();
  text.remove(QLatin1Char('&'));
  return text.simplified();
}

// Where w stands in its window.
QRect InWindow(const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

// The label made the control's buddy; else the nearest label left of the control on its row, else
// the nearest one above it; labels in another panel count too (a caption may stand in a group box
// beside its control).
QLabel* LabelOf(const QWidget* control) {
  for (QLabel* label : control->window()->findChildren<QLabel*>()) {
    if (label->buddy() == control && !Caption(label).isEmpty()) return label;
  }
  const QRect at = InWindow(control);
  QLabel* best = nullptr;
  int bestDistance = INT_MAX;
  for (QLabel* label : control->window()->findChildren<QLabel*>()) {
    if (label->window() != control->window() || !label->isVisibleTo(control->window()) || Caption(label).isEmpty()) {
      continue;
    }
    const QRect l = InWindow(label);
    const bool sameRow = l.center().y() >= at.top() && l.center().y() <= at.bottom() && l.right() <= at.left() + 2;
    const bool above = l.bottom() <= at.top() + 2 && at.top() - l.bottom() <= kAboveReach && l.left() < at.right() &&
                       l.right() > at.left();
    if (!sameRow && !above) continue;
    // A label on the row beats any label above.
    const int distance = sameRow ? at.left() - l.right() : 10000 + at.top() - l.bottom();
    if (distance < bestDistance) {
      best = label;
      bestDistance = distance;
    }
  }
  return best;
}

bool ShowsItsOwnText(const QWidget* w) {
  return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QGroupBox*>(w) || qobject_cast<const QLabel*>(w);
}

}  // namespace

void NameControlsByTheirLabels(QWidget* window) {
  for (QWidget* control : window->findChildren<QWidget*>()) {
    if (control->window() != window || control->focusPolicy() == Qt::NoFocus || ShowsItsOwnText(control)) continue;
    // An editable box's edit is named with its box.
    if (qobject_cast<QComboBox*>(control->parentWidget())) continue;
    if (control->accessibleName().isEmpty()) {
      QLabel* label = LabelOf(control);
      if (!label) continue;
      control->setAccessibleName(Caption(label));
      if (!label->buddy()) label->setBuddy(control);
    }
    if (auto* box = qobject_cast<QComboBox*>(control); box && box->lineEdit()) {
      box->lineEdit()->setAccessibleName(box->accessibleName());
    }
  }
}

#include "app/text_fit.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <vector>

namespace {

// The letters of a text, without the blanks around it, and the blanks' widths.
struct Extent {
  int lead = 0;
  int core = 0;
  int trail = 0;
};

Extent Measure(const QFontMetrics& fm, const QString& text) {
  Extent e;
  const QString core = text.trimmed();
  if (core.isEmpty()) return e;
  const int first = static_cast<int>(text.indexOf(core));
  e.lead = fm.horizontalAdvance(text.left(first));
  e.core = fm.horizontalAdvance(core);
  e.trail = fm.horizontalAdvance(text) - e.lead - e.core;
  return e;
}

// Least width of an area that shows the letters of text whole, with the text aligned in it.
int AreaFor(const Extent& e, Qt::Alignment alignment) {
  const int full = e.lead + e.core + e.trail;
  if (alignment & Qt::AlignHCenter) {
    // The whole text centred: the letters start at (w - full) / 2 + lead.
    return std::max({e.core, full - 2 * e.lead, e.lead + e.core - e.trail});
  }
  if (alignment & Qt::AlignRight) return e.core + e.trail;
  return e.lead + e.core;
}

bool Fits(const Extent& e, Qt::Alignment alignment, int width) { return e.core == 0 || AreaFor(e, alignment) <= width; }

QString Describe(const QWidget* w, const QString& text) {
  return (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName()) +
         QStringLiteral(": ") + text;
}

// What the control lacks, in pixels, to show its text; cuts collects the texts it cuts.
int Shortfall(const QWidget* w, QStringList* cuts) {
  const QFontMetrics fm = w->fontMetrics();
  int lack = 0;
  auto check = [&](const QString& text, Qt::Alignment alignment, int width) {
    const Extent e = Measure(fm, text);
    if (Fits(e, alignment, width)) return;
    lack = std::max(lack, AreaFor(e, alignment) - width);
    if (cuts) cuts->push_back(Describe(w, text));
  };
  if (auto* label = qobject_cast<const QLabel*>(w)) {
    if (label->wordWrap() || label->textFormat() == Qt::RichText || label->text().isEmpty()) return 0;
    const int indent = label->indent() > 0 ? label->indent() : 0;
    const int width = label->contentsRect().width() - 2 * label->margin() - indent;
    check(label->text(), label->alignment(), width);
  } else if (auto* check_box = qobject_cast<const QCheckBox*>(w)) {
    QStyleOptionButton opt;
    opt.initFrom(check_box);
    opt.text = check_box->text();
    const QRect contents = w->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, check_box);
    // The style leaves a little room after the box before the text starts.
    check(check_box->text(), Qt::AlignLeft, contents.width() - 2);
  } else if (auto* radio = qobject_cast<const QRadioButton*>(w)) {
    QStyleOptionButton opt;
    opt.initFrom(radio);
    opt.text = radio->text();
    const QRect contents = w->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, radio);
    check(radio->text(), Qt::AlignLeft, contents.width() - 2);
  } else if (auto* button = qobject_cast<const QPushButton*>(w)) {
    QStyleOptionButton opt;
    opt.initFrom(button);
    opt.text = button->text();
    if (button->isDefault()) opt.features |= QStyleOptionButton::DefaultButton;
    const QRect contents = w->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
    check(button->text(), Qt::AlignHCenter, contents.width());
  } else if (auto* group = qobject_cast<const QGroupBox*>(w)) {
    if (!group->title().isEmpty()) {
      QStyleOptionGroupBox opt;
      opt.initFrom(group);
      opt.text = group->title();
      opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
      opt.lineWidth = 1;
      opt.textAlignment = group->alignment();
      const QRect caption = w->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, group);
      // The caption starts where the style puts it and must end inside the frame.
      const int room = group->width() - std::max(0, caption.left()) - 1;
      check(group->title(), Qt::AlignLeft, room);
    }
  } else if (auto* combo = qobject_cast<const QComboBox*>(w)) {
    QStyleOptionComboBox opt;
    opt.initFrom(combo);
    opt.editable = combo->isEditable();
    const QRect field = w->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
    // An editable box's line edit keeps a couple of pixels of its own on each side.
    const int room = field.width() - (combo->isEditable() ? 4 : 0);
    for (int i = 0; i < combo->count(); ++i) check(combo->itemText(i), Qt::AlignLeft, room);
  } else if (auto* edit = qobject_cast<const QLineEdit*>(w)) {
    // Inside a combo box the items are measured; an edit's own text is the user's.
    if (!edit->placeholderText().isEmpty() && !qobject_cast<const QComboBox*>(w->parentWidget())) {
      const QMargins m = edit->textMargins();
      const int room = edit->contentsRect().width() - m.left() - m.right() - 4;
      check(edit->placeholderText(), Qt::AlignLeft, room);
    }
  } else if (auto* header = qobject_cast<const QHeaderView*>(w)) {
    if (header->orientation() == Qt::Horizontal && header->model() && header->isVisible()) {
      const int margin = w->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
      for (int i = 0; i < header->count(); ++i) {
        if (header->isSectionHidden(i)) continue;
        const QString text = header->model()->headerData(i, Qt::Horizontal).toString();
        // The last section of a stretching header takes what the view has left.
        const bool stretches = header->stretchLastSection() && i == header->count() - 1;
        const int width = stretches ? std::max(header->sectionSize(i), header->viewport()->width() -
                                                                            header->sectionPosition(i))
                                    : header->sectionSize(i);
        const Extent e = Measure(fm, text);
        if (e.core + 2 * margin > width) {
          lack = std::max(lack, e.core + 2 * margin - width);
          if (cuts) cuts->push_back(Describe(w, text));
        }
      }
    }
  }
  return lack;
}

bool HandPlaced(const QWidget* w) {
  if (w->layout()) return false;
  return !w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty() &&
         !qobject_cast<const QAbstractItemView*>(w) && !qobject_cast<const QComboBox*>(w);
}

void SetWidth(QWidget* w, int width) {
  if (w->minimumWidth() == w->maximumWidth()) {
    w->setFixedWidth(width);
  } else {
    w->resize(width, w->height());
  }
}

}  // namespace

QStringList CutTexts(const QWidget* root) {
  QStringList cuts;
  Shortfall(root, &cuts);
  for (const QWidget* w : root->findChildren<QWidget*>()) {
    // Another window's controls are its own to check; a widget not shown shows no text.
    if (w->window() != root->window() || !w->isVisibleTo(root)) continue;
    Shortfall(w, &cuts);
  }
  return cuts;
}

int WidthForText(const QWidget* widget) { return widget->width() + Shortfall(widget, nullptr); }

int WidenToFit(QWidget* container) {
  std::vector<QWidget*> children;
  for (QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!child->isWindow()) children.push_back(child);
  }
  if (children.empty()) return 0;
  int oldRight = 0;
  for (QWidget* child : children) oldRight = std::max(oldRight, child->geometry().right() + 1);
  const int margin = std::max(0, container->width() - oldRight);

  std::stable_sort(children.begin(), children.end(),
                   [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
  // A control moves by the most that any control ending left of it grew and moved: columns stay
  // columns, and a control two widened ones stand before moves by the larger of the two, not both.
  const std::size_t n = children.size();
  std::vector<int> left(n), end(n), shift(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    left[i] = children[i]->x();
    end[i] = children[i]->geometry().right() + 1;
  }
  for (std::size_t i = 0; i < n; ++i) {
    QWidget* child = children[i];
    int lack = Shortfall(child, nullptr);
    if (HandPlaced(child)) lack = std::max(lack, WidenToFit(child));
    if (lack > 0) SetWidth(child, child->width() + lack);
    for (std::size_t k = i + 1; k < n; ++k) {
      if (left[k] >= end[i]) shift[k] = std::max(shift[k], shift[i] + std::max(lack, 0));
    }
    if (shift[i] > 0) child->move(left[i] + shift[i], child->y());
  }
  int newRight = 0;
  for (QWidget* child : children) newRight = std::max(newRight, child->geometry().right() + 1);
  return std::max(0, newRight + margin - container->width());
}

/*
 * Input anywhere in the application restarts a one-shot timer; when it runs out, the
 * application-wide cursor flash time is set to 0, and the next input puts the saved value back.
 * The filter only observes: it hands every event on.
 */
#include "app/caret_rest.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>

CaretRest::CaretRest(int restAfterMs, QObject* parent) : QObject(parent) {
  restTimer_.setSingleShot(true);
  restTimer_.setInterval(restAfterMs);
  connect(&restTimer_, &QTimer::timeout, this, &CaretRest::Rest);
  QCoreApplication::instance()->installEventFilter(this);
  restTimer_.start();
}

CaretRest::~CaretRest() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
  Wake();
}

bool CaretRest::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::FocusIn:
    case QEvent::WindowActivate:
      Wake();
      restTimer_.start();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void CaretRest::Rest() {
  // A second pass here would save the 0 set below as the platform's blink time, and Wake() could
  // not restore it.
  if (resting_) return;
  QStyleHints* hints = QGuiApplication::styleHints();
  flashTimeMs_ = hints->cursorFlashTime();
  // Qt's line edits stop their blink timers at once and leave the caret drawn.
  hints->setCursorFlashTime(0);
  resting_ = true;
}

void CaretRest::Wake() {
  if (!resting_) return;
  resting_ = false;
  QGuiApplication::styleHints()->setCursorFlashTime(flashTimeMs_);
}

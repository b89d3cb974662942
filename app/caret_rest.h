// The text caret blinks while the user works and rests, still shown, once nobody has typed or
// clicked for a while, as GNOME's caret does. Blinking is the only thing that would wake an idle
// tool, twice a second all day, on an installer's laptop running on its battery.
#pragma once

#include <QObject>
#include <QTimer>

class CaretRest : public QObject {
 public:
  static constexpr int kRestAfterMs = 10000;

  // Watches the whole application's input from now on.
  explicit CaretRest(int restAfterMs = kRestAfterMs, QObject* parent = nullptr);
  ~CaretRest() override;  // the caret blinks again
  CaretRest(const CaretRest&) = delete;
  CaretRest& operator=(const CaretRest&) = delete;

  bool Resting() const { return resting_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Rest();
  void Wake();

  QTimer restTimer_;
  int flashTimeMs_ = 0;  // the platform's blink, kept while the caret rests
  bool resting_ = false;
};

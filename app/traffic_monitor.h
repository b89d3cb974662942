// "通讯监视": every frame to and from the unit, decoded, newest last. The window records only while
// it is open: showing it hands its log to the link, closing it takes the log away again.
#pragma once

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ops/traffic_log.h"

class FileChooser;
class QPushButton;
class QTableView;
class QTimer;

// The log's rows as a table: time, direction, command, length, bytes.
class TrafficModel : public QAbstractTableModel {
 public:
  explicit TrafficModel(const ccu::TrafficLog& log, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Takes in the rows the log gained since the last call, drops those it lost.
  void Sync();
  // After the log was cleared.
  void Reset();

 private:
  const ccu::TrafficRow* RowAt(int row) const;

  const ccu::TrafficLog& log_;
  std::uint64_t firstAdded_ = 0;  // the log's running number of the model's row 0
  int shown_ = 0;
};

// The least width of the direction column: its words ("发", "收" or their translations) uncut.
int DirectionColumnWidth(const QTableView& view);

class TrafficMonitor : public QWidget {
  Q_OBJECT

 public:
  // attach(log) while the window is open, attach(nullptr) once it closes.
  using Attach = std::function<void(ccu::SessionObserver*)>;
  // Rows are taken into the view this often; the log itself is filled inside the tick.
  static constexpr int kRefreshMs = 100;

  explicit TrafficMonitor(Attach attach, QWidget* parent = nullptr);
  ~TrafficMonitor() override;

  // nullptr: the Qt save dialog.
  void SetFileChooser(FileChooser* chooser);
  const ccu::TrafficLog& Log() const { return *log_; }
  TrafficModel& Model() { return *model_; }
  // The rows as text into path; false when it cannot be written.
  bool SaveTo(const std::string& path) const;

 public slots:
  void PauseClick();
  void ClearClick();
  void SaveClick();
  void Refresh();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  Attach attach_;
  QElapsedTimer opened_;
  std::unique_ptr<ccu::TrafficLog> log_;
  TrafficModel* model_ = nullptr;
  QTableView* view_ = nullptr;
  QPushButton* pauseButton_ = nullptr;
  QTimer* refresh_ = nullptr;
  std::unique_ptr<FileChooser> qtChooser_;
  FileChooser* chooser_ = nullptr;
};

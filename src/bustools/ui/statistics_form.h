#pragma once

#include <QString>
#include <functional>

#include "bustools/statistics_table.h"
#include "shell/ui/qprobar_form.h"

class QPushButton;
class QTableView;
class QTimer;

namespace probar {

class TStatisticsModel;

// "Q-Link Error Statistics": the error counters of the 80 bus slots with the room names.
class TStatisticsForm : public TQProbarForm {
  Q_OBJECT
 public:
  // Asks the user to confirm a destructive command; true for Yes.
  using ConfirmFunction = std::function<bool(const QString& text)>;

  TStatisticsForm(QWidget* parent, SendCallback send);
  ~TStatisticsForm() override;

  void ReceivePacket(uint8_t* bytes, int count, double time) override;
  QSize sizeHint() const override;

  // Replaces the "Are you shure?" question box (tests answer it without a dialog).
  void SetConfirmation(ConfirmFunction confirm) { confirm_ = std::move(confirm); }

  void ButtonRefreshClick();
  void ButtonClearClick();
  void TimerRequestRoomListTimer();
  // A click on a column heading: sorting by that column (see TStatisticsTable::HeaderClicked).
  void StringGridHeaderClick(int column);

  const TStatisticsTable& Table() const { return table_; }
  QTableView* StringGrid() const { return grid_; }
  QTimer* TimerRequestRoomList() const { return timer_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void FormResize();

  TStatisticsTable table_;
  TStatisticsModel* model_ = nullptr;
  QTableView* grid_ = nullptr;
  QPushButton* buttonRefresh_ = nullptr;
  QPushButton* buttonClear_ = nullptr;
  QTimer* timer_ = nullptr;
  ConfirmFunction confirm_;
};

}  // namespace probar

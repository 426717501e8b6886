#pragma once

#include <QMainWindow>

class QMdiArea;

namespace probar {

class TQComForm;

// The main window: a multi-document area holding the panels.
class TMainForm : public QMainWindow {
  Q_OBJECT
 public:
  explicit TMainForm(TQComForm* com, QWidget* parent = nullptr);
  ~TMainForm() override;

  QMdiArea* MdiArea() const { return mdi_; }

 private:
  TQComForm* com_;
  QMdiArea* mdi_;
};

}  // namespace probar

#include "shell/ui/main_form.h"

#include <QMdiArea>
#include <QMenuBar>

#include "link/ui/qcom_form.h"

namespace probar {

TMainForm::TMainForm(TQComForm* com, QWidget* parent)
    : QMainWindow(parent), com_(com), mdi_(new QMdiArea(this)) {
  setWindowTitle(QStringLiteral("VELTRA CD-Probar"));
  setCentralWidget(mdi_);
  QMenu* setup = menuBar()->addMenu(QStringLiteral("&Setup"));
  setup->addAction(QStringLiteral("Connection"), this, [this] {
    if (com_->exec() == QDialog::Accepted) com_->OpenConnection();
  });
}

TMainForm::~TMainForm() = default;

}  // namespace probar

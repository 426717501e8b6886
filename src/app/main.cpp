#include <QApplication>

#include "app/all_panels.h"
#include "link/ui/qcom_form.h"
#include "shell/ui/main_form.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("VELTRA"));
  QApplication::setApplicationName(QStringLiteral("KDX-PROBAR"));
  probar::RegisterAllPanels();
  probar::TQComForm com;
  probar::TMainForm main(&com);
  main.show();
  return app.exec();
}

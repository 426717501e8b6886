#include <QMessageBox>
#include <exception>

#include "app/all_panels.h"
#include "bustools/ui/dlg_command_edit.h"
#include "firmware/ui/about_box.h"
#include "link/ui/qcom_form.h"
#include "shell/ui/error_handler.h"
#include "shell/ui/main_form.h"
#include "shell/ui/probar_application.h"

int main(int argc, char* argv[]) {
  probar::TProbarApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("VELTRA"));
  QApplication::setApplicationName(QStringLiteral("KDX-PROBAR"));
  try {
    probar::RegisterAllPanels();
    probar::RegisterNamedLinks();
    // The connection manager outlives the main window and every panel.
    probar::TQComForm com;
    probar::TMainForm main(&com);
    probar::TAboutBox about(&main);
    main.SetAboutBox(&about);
    probar::CreateCommandEditDialog(&main);
    main.show();
    return app.exec();
  } catch (const std::exception& error) {
    // An error that escapes start-up or the message loop is shown before the program ends.
    probar::ReportException(error);
    return 1;
  }
}

#include <QMessageBox>
#include <exception>

#include "app/all_panels.h"
#include "app/command_line.h"
#include "app/desktop_identity.h"
#include "bustools/ui/dlg_command_edit.h"
#include "firmware/ui/about_box.h"
#include "link/ui/qcom_form.h"
#include "shell/ui/error_handler.h"
#include "shell/ui/main_form.h"
#include "shell/ui/probar_application.h"

int main(int argc, char* argv[]) {
  // --help and --version are answered before the application object needs a display.
  const probar::TCommandLine command = probar::ReadCommandLine(probar::ArgumentList(argc, argv));
  if (command.action != probar::TCommandLine::TAction::kRun) return probar::FinishCommandLine(command);

  probar::TProbarApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("VELTRA"));
  QApplication::setApplicationName(QStringLiteral("KDX-PROBAR"));
  const probar::TCommandLine leftover = probar::CheckLeftoverArguments(QApplication::arguments());
  if (leftover.action != probar::TCommandLine::TAction::kRun) return probar::FinishCommandLine(leftover);
  probar::SetDesktopIdentity();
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

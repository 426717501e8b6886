#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <map>

#include "qlink/send_callback.h"

class QWidget;

namespace probar {

class TQProbarForm;

// Creates panels by class name ("TLoggerForm"), compared without regard to letter case.
// Each subsystem registers its panel types; tests may add test panel types.
class TPanelFactory {
 public:
  using Creator = std::function<TQProbarForm*(QWidget* parent, SendCallback send)>;

  void Register(const QString& typeName, Creator creator);
  bool Contains(const QString& typeName) const;
  // The creator registered for a type; empty for an unknown type.
  Creator Find(const QString& typeName) const;
  void Unregister(const QString& typeName);
  // nullptr for an unknown type.
  TQProbarForm* Create(const QString& typeName, QWidget* parent, SendCallback send) const;
  QStringList TypeNames() const;

 private:
  std::map<QString, std::pair<QString, Creator>> creators_;  // keyed by lower-case name
};

// The program's one factory.
TPanelFactory& PanelFactory();

}  // namespace probar

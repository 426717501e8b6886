/*
 * A registry that maps panel type names to functions creating those panels. Lookups lower-case the
 * name, so "tloggerform" finds a type registered as "TLoggerForm". PanelFactory hands out one
 * instance, created on first use.
 */
#include "shell/ui/panel_factory.h"

#include "shell/ui/qprobar_form.h"

namespace probar {

void TPanelFactory::Register(const QString& typeName, Creator creator) {
  // Registering the same name again, in any letter case, replaces both the creator and the
  // spelling that TypeNames reports.
  creators_[typeName.toLower()] = {typeName, std::move(creator)};
}

bool TPanelFactory::Contains(const QString& typeName) const {
  return creators_.count(typeName.toLower()) != 0;
}

TPanelFactory::Creator TPanelFactory::Find(const QString& typeName) const {
  const auto it = creators_.find(typeName.toLower());
  return it == creators_.end() ? Creator() : it->second.second;
}

void TPanelFactory::Unregister(const QString& typeName) { creators_.erase(typeName.toLower()); }

TQProbarForm* TPanelFactory::Create(const QString& typeName, QWidget* parent, SendCallback send) const {
  const auto it = creators_.find(typeName.toLower());
  if (it == creators_.end()) return nullptr;
  return it->second.second(parent, std::move(send));
}

QStringList TPanelFactory::TypeNames() const {
  QStringList names;
  // Names come out in the order of their lower-case keys, not in the order they were registered.
  for (const auto& [key, entry] : creators_) names << entry.first;
  return names;
}

TPanelFactory& PanelFactory() {
  static TPanelFactory factory;
  return factory;
}

}  // namespace probar

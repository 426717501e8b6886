#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>

namespace probar {

// The settings store that stands where the registry key "\Software\VELTRA\<application>" stood.
// Missing values read as the default given by the caller.
class TSettingsStore {
 public:
  explicit TSettingsStore(const QString& application = QStringLiteral("KDX-PROBAR"));
  bool Contains(const QString& name) const;
  int ReadInteger(const QString& name, int defaultValue) const;
  QString ReadString(const QString& name, const QString& defaultValue = {}) const;
  void WriteInteger(const QString& name, int value);
  void WriteString(const QString& name, const QString& value);
  // Writes pending values to disk; throws std::runtime_error when they cannot be stored.
  void Flush();

 private:
  mutable QSettings settings_;
};

}  // namespace probar

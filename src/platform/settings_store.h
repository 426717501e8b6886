#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

namespace probar {

// The settings store that stands where the registry key "\Software\VELTRA\<application>" stood.
// Missing values read as the default given by the caller.
class TSettingsStore {
 public:
  explicit TSettingsStore(const QString& application = QStringLiteral("KDX-PROBAR"));
  ~TSettingsStore();
  bool Contains(const QString& name) const;
  int ReadInteger(const QString& name, int defaultValue) const;
  QString ReadString(const QString& name, const QString& defaultValue = {}) const;
  void WriteInteger(const QString& name, int value);
  void WriteString(const QString& name, const QString& value);
  // Writes pending values to disk; throws std::runtime_error when they cannot be stored. A
  // later call tries again and reports only its own outcome.
  void Flush();

 private:
  QString application_;
  std::unique_ptr<QSettings> settings_;
  // QSettings keeps the first error it met for good: after a failed flush the next one starts
  // a new QSettings and writes the values again that have not been stored.
  QVariantMap unsaved_;
  bool failed_ = false;
};

}  // namespace probar

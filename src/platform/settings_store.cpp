/*
 * Wraps one QSettings per application name for typed reads and writes. It remembers each written
 * value until a Flush succeeds, so that a failed save can be replayed into a fresh QSettings on
 * the next Flush.
 */
#include "platform/settings_store.h"

#include <QFile>
#include <stdexcept>

namespace probar {

TSettingsStore::TSettingsStore(const QString& application)
    : application_(application), settings_(std::make_unique<QSettings>(QStringLiteral("VELTRA"), application)) {}

TSettingsStore::~TSettingsStore() = default;

bool TSettingsStore::Contains(const QString& name) const { return settings_->contains(name); }

int TSettingsStore::ReadInteger(const QString& name, int defaultValue) const {
  bool ok = false;
  // A stored value that does not convert to an integer, such as "abc", also yields the default.
  const int value = settings_->value(name, defaultValue).toInt(&ok);
  return ok ? value : defaultValue;
}

QString TSettingsStore::ReadString(const QString& name, const QString& defaultValue) const {
  return settings_->value(name, defaultValue).toString();
}

void TSettingsStore::WriteInteger(const QString& name, int value) {
  settings_->setValue(name, value);
  // Kept until a successful Flush; writing the same name twice keeps only the last value.
  unsaved_[name] = value;
}

void TSettingsStore::WriteString(const QString& name, const QString& value) {
  settings_->setValue(name, value);
  unsaved_[name] = value;
}

void TSettingsStore::Flush() {
  if (failed_) {
    settings_ = std::make_unique<QSettings>(QStringLiteral("VELTRA"), application_);
    for (auto it = unsaved_.cbegin(); it != unsaved_.cend(); ++it) settings_->setValue(it.key(), it.value());
    failed_ = false;
  }
  settings_->sync();
  if (settings_->status() != QSettings::NoError) {
    failed_ = true;
    throw std::runtime_error("The settings could not be stored in \"" +
                             QFile::encodeName(settings_->fileName()).toStdString() + "\".");
  }
  // Only reached when sync reported no error; after a throw the values stay for the retry.
  unsaved_.clear();
}

}  // namespace probar

/*
 * Turns scanned device rows into text for the user, either as an aligned plain table or as an
 * indented JSON array. PrintScanTable builds a heading row plus one row of cells per device and
 * hands it to PrintTable, which sizes each column before writing any line. PrintScanJson writes
 * the same device fields and adds the kind name and the full image path. Both functions flush the
 * stream after writing.
 */
#include "scan_report.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "device_text.h"

namespace probar::flash {
namespace {

// Maps the kind character from TScanRow::Kind to a name; any other character, including 0 for a
// version text too short to have one, gives an empty string.
QString KindName(char kind) {
  switch (kind) {
    case '+': return QStringLiteral("application");
    case '*': return QStringLiteral("boot loader");
    case '-': return QStringLiteral("second kind");
    default: return QString();
  }
}

}  // namespace

void PrintTable(std::FILE* out, const std::vector<QStringList>& rows) {
  std::vector<qsizetype> widths;
  for (const auto& row : rows) {
    // Rows may have different lengths, so the width list grows to the longest row and new columns
    // start at width 0.
    if (widths.size() < static_cast<size_t>(row.size())) widths.resize(static_cast<size_t>(row.size()), 0);
    for (qsizetype c = 0; c < row.size(); ++c) widths[static_cast<size_t>(c)] = std::max(widths[static_cast<size_t>(c)], row[c].size());
  }
  for (const auto& row : rows) {
    QString line;
    for (qsizetype c = 0; c < row.size(); ++c) {
      if (c > 0) line += QStringLiteral("  ");
      // The last cell of a row is not padded, so no padding trails it; for cells "$02" and "1.0"
      // under widths 4 and 7 the line is "$02" plus one pad blank, the two-blank gap, then "1.0".
      line += c + 1 < row.size() ? row[c].leftJustified(widths[static_cast<size_t>(c)]) : row[c];
    }
    while (line.endsWith(QLatin1Char(' '))) line.chop(1);
    std::fprintf(out, "%s\n", line.toLocal8Bit().constData());
  }
  std::fflush(out);
}

void PrintScanTable(std::FILE* out, const std::vector<TScanRow>& rows) {
  std::vector<QStringList> table;
  table.push_back({"Slot", "Version", "Firmware File", "File Version", "Update"});
  for (const auto& row : rows)
    table.push_back({DeviceText(row.slotText), DeviceText(row.version), QFile::decodeName(row.file.c_str()),
                     DeviceText(row.fileVersion), DeviceText(row.update)});
  PrintTable(out, table);
}

void PrintScanJson(std::FILE* out, const std::vector<TScanRow>& rows) {
  QJsonArray devices;
  for (const auto& row : rows) {
    QJsonObject device;
    device["slot"] = DeviceText(row.slotText);
    device["version"] = DeviceText(row.version);
    device["kind"] = KindName(row.Kind());
    device["file"] = QFile::decodeName(row.file.c_str());
    // A row with no image path gives a JSON null rather than an empty string.
    device["path"] = row.path.empty() ? QJsonValue() : QJsonValue(QFile::decodeName(row.path.c_str()));
    device["fileVersion"] = DeviceText(row.fileVersion);
    device["update"] = DeviceText(row.update);
    devices.append(device);
  }
  std::fprintf(out, "%s", QJsonDocument(devices).toJson(QJsonDocument::Indented).constData());
  std::fflush(out);
}

}  // namespace probar::flash

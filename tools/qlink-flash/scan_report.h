#pragma once

#include <QString>
#include <QStringList>
#include <cstdio>
#include <string>
#include <vector>

#include "scan_table.h"

namespace probar::flash {

// A plain text table: the first row holds the headings; columns are as wide as their widest
// cell, two blanks apart.
void PrintTable(std::FILE* out, const std::vector<QStringList>& rows);

// The scan as the boot manager's columns, one row per device.
void PrintScanTable(std::FILE* out, const std::vector<TScanRow>& rows);

// The scan as a JSON array with one object per device.
void PrintScanJson(std::FILE* out, const std::vector<TScanRow>& rows);

}  // namespace probar::flash

#include <gtest/gtest.h>

#include "shell/workspace.h"

using namespace probar;

TEST(Workspace, OnlyFourPanelTypesAreRestored) {
  const struct { const char* type; bool restorable; } cases[] = {
      {"TLoggerForm", true},       {"tloggerform", true},   {"TLOGGERFORM", true},
      {"TRemoteForm", true},       {"TTerminalForm", true}, {"TBootManagerForm", true},
      {"TDisplayForm", false},     {"TSceneForm", false},   {"TStatisticsForm", false},
      {"TMultiroomForm", false},   {"TQ310Form", false},    {"TVeltraSpeakerForm", false},
      {"", false},                 {"TLoggerForm ", false}, {"TLogger", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsRestorablePanelType(c.type), c.restorable) << c.type;
}

TEST(Workspace, DayFraction) {
  EXPECT_DOUBLE_EQ(DayFraction(0), 0.0);
  EXPECT_DOUBLE_EQ(DayFraction(43200000), 0.5);
  EXPECT_DOUBLE_EQ(DayFraction(86399999), 86399999 / 86400000.0);
}

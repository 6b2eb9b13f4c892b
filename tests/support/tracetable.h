// A folder's fixed trace texts as one table: each row calls one trace
// function with sample arguments and gives the exact line it writes at its
// level, so that a changed text, label or level fails in one place. Each
// folder keeps its table in tests/<folder>/traces_test.cpp, checked by one
// test that hands it to expectTraceRows.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/tracecapture.h"

struct TraceRow {
  int level;
  std::function<void()> trace;
  std::string line;
};

// Every row writes exactly its line at its level and nothing one level
// below, and no line is listed twice.
inline void expectTraceRows(const std::vector<TraceRow>& rows) {
  std::set<std::string> seen;
  for (const TraceRow& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_TRUE(seen.insert(row.line).second) << "listed twice";
    {
      TraceCapture capture(row.level);
      row.trace();
      EXPECT_EQ(capture.text(), row.line);
    }
    TraceCapture below(row.level - 1);
    row.trace();
    EXPECT_EQ(below.text(), "") << "printed below level " << row.level;
  }
}

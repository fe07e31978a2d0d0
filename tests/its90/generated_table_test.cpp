// The coefficient table compiled into the library is the reference data file,
// value for value: the build-time generator dropped, reordered or rounded
// nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "its90.h"
#include "reference_table.h"

namespace kvx::emu::its90 {
namespace {

// Reads the reference data file again at run time and compares it with the table compiled into the
// library. ReadReferenceFile groups the rows by type letter and keeps their file order, because
// the test pairs segments by position. Numbers are compared for exact equality, and per-type
// totals catch coefficients that the pairwise loop does not reach.
struct FileSegment {
  double t_low = 0, t_high = 0;
  bool has_gauss = false;
  double a[3] = {0, 0, 0};
  std::vector<double> c;
};

double Number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// Each row holds the letter, the two temperature bounds, three Gaussian fields and then one or
// more coefficients, separated by tabs. Blank lines and lines starting with '#' are skipped, and a
// short row fails the test without ending the read.
std::map<char, std::vector<FileSegment>> ReadReferenceFile() {
  std::map<char, std::vector<FileSegment>> segments;
  std::ifstream in(KVX_ITS90_REFERENCE_TSV);
  EXPECT_TRUE(in) << KVX_ITS90_REFERENCE_TSV;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::stringstream row(line);
    for (std::string field; std::getline(row, field, '\t');) fields.push_back(field);
    // Fields 0 to 5 are fixed and the coefficients start at 6, so seven fields is the smallest row
    // with a coefficient.
    if (fields.size() < 7) {
      ADD_FAILURE() << "short row: " << line;
      continue;
    }
    FileSegment seg;
    seg.t_low = Number(fields[1]);
    seg.t_high = Number(fields[2]);
    // A "-" in the first Gaussian field marks a segment without that term, and its a values then
    // stay 0.
    seg.has_gauss = fields[3] != "-";
    for (int i = 0; seg.has_gauss && i < 3; ++i) seg.a[i] = Number(fields[3 + i]);
    for (size_t i = 6; i < fields.size(); ++i) seg.c.push_back(Number(fields[i]));
    segments[fields[0].at(0)].push_back(seg);
  }
  return segments;
}

TEST(Its90GeneratedTable, MatchesTheReferenceFile) {
  const auto file = ReadReferenceFile();
  ASSERT_EQ(file.size(), static_cast<size_t>(detail::kTypeCount));
  for (int index = 0; index < detail::kTypeCount; ++index) {
    const detail::TypeTable& table = detail::kReferenceTables[index];
    const char letter = Letter(static_cast<Type>(index));
    // The index serves both as table position and as enumeration value, so the two orders must
    // agree.
    ASSERT_EQ(table.letter, letter) << "table order differs from the enumeration";
    ASSERT_TRUE(file.count(letter)) << letter;
    const std::vector<FileSegment>& expected = file.at(letter);
    ASSERT_EQ(table.segment_count, static_cast<int>(expected.size())) << letter;

    size_t file_coefficients = 0;
    size_t table_coefficients = 0;
    size_t most_coefficients = 0;
    for (size_t s = 0; s < expected.size(); ++s) {
      const detail::Segment& got = table.segments[s];
      const FileSegment& want = expected[s];
      file_coefficients += want.c.size();
      most_coefficients = std::max(most_coefficients, want.c.size());
      table_coefficients += static_cast<size_t>(got.count);
      EXPECT_EQ(got.t_low, want.t_low) << letter << s;
      EXPECT_EQ(got.t_high, want.t_high) << letter << s;
      EXPECT_EQ(got.has_gauss, want.has_gauss) << letter << s;
      if (want.has_gauss) {
        EXPECT_EQ(got.a0, want.a[0]) << letter << s;
        EXPECT_EQ(got.a1, want.a[1]) << letter << s;
        EXPECT_EQ(got.a2, want.a[2]) << letter << s;
      }
      // Stops at the shorter list to stay within both. If the file has ten coefficients and the
      // table nine, nine are compared here and the totals below differ.
      for (size_t i = 0; i < want.c.size() && i < static_cast<size_t>(got.count); ++i) {
        EXPECT_EQ(got.c[i], want.c[i]) << letter << s << " c" << i;
      }
      // Every segment is evaluated over the type's longest list.
      for (int i = got.count; i < detail::kMaxCoefficients; ++i) {
        EXPECT_EQ(got.c[i], 0.0) << letter << s << " c" << i;
      }
    }
    EXPECT_EQ(table_coefficients, file_coefficients) << letter;
    EXPECT_EQ(static_cast<size_t>(table.terms), most_coefficients) << letter;
  }
}

}  // namespace
}  // namespace kvx::emu::its90

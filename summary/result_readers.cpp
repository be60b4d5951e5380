// Readers of the result folder (see result_readers.h).
#include "summary/result_readers.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "interface/platform/messages.h"
#include "interface/platform/result_paths.h"

namespace velmo {
namespace {

constexpr std::size_t kMessageBufferSize = 128;

// A column line is read into a buffer of 100 bytes: 99 characters with the
// line end, so 98 characters of content.
constexpr std::size_t kColumnLineContent = 98;

InventoryCounts gInventoryRecord;

std::FILE* openForReading(const char* folder, const char* fileName) {
  std::FILE* file = openResultFile(folder, fileName, "r");
  if (file == nullptr) showFormatted(kMessageBufferSize, kCaptionError, "Error opening %s", fileName);
  return file;
}

void reportReadError(const char* fileName, int lineNumber) {
  showFormatted(kMessageBufferSize, kCaptionError, "Error reading %s at line %d", fileName, lineNumber);
}

enum class LineRead { Ok, Missing, TooLong };

// Reads one line without its line end (and without a carriage return before
// it, so files written on Windows read alike everywhere). A line of more
// than maxContent characters is consumed whole and reported as too long.
LineRead readLine(std::FILE* file, std::size_t maxContent, std::string& line) {
  line.clear();
  bool tooLong = false;
  int c = std::getc(file);
  if (c == EOF) return LineRead::Missing;
  while (c != EOF && c != '\n') {
    if (line.size() <= maxContent) line.push_back(static_cast<char>(c));
    else tooLong = true;
    c = std::getc(file);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (tooLong || line.size() > maxContent) return LineRead::TooLong;
  return LineRead::Ok;
}

// Shared pattern of the column readers: n lines, each parsed by parse(line,
// index) which returns false when the line does not parse.
template <typename T, typename Parse>
bool readColumn(const char* folder, const char* fileName, int n, std::vector<T>& values, Parse parse) {
  values.clear();
  std::FILE* file = openForReading(folder, fileName);
  if (file == nullptr) return false;
  std::vector<T> read(n > 0 ? static_cast<std::size_t>(n) : 0);
  std::string line;
  for (int i = 0; i < n; ++i) {
    if (readLine(file, kColumnLineContent, line) != LineRead::Ok || !parse(line.c_str(), read[i])) {
      std::fclose(file);
      reportReadError(fileName, i + 1);
      return false;
    }
  }
  std::fclose(file);
  values.swap(read);
  return true;
}

// One "%i" count from the start of the file; a negative value is no count.
enum class CountRead { Ok, OpenFailed, ReadFailed };

CountRead readCountFile(const char* folder, const char* fileName, int& value) {
  std::FILE* file = openForReading(folder, fileName);
  if (file == nullptr) return CountRead::OpenFailed;
  const bool parsed = std::fscanf(file, "%i", &value) == 1 && value >= 0;
  std::fclose(file);
  if (!parsed) {
    reportReadError(fileName, 1);
    return CountRead::ReadFailed;
  }
  return CountRead::Ok;
}

}  // namespace

bool countLines(const char* folder, const char* fileName, int& count) {
  count = 0;
  std::FILE* file = openForReading(folder, fileName);
  if (file == nullptr) return false;
  for (int c = std::getc(file); c != EOF; c = std::getc(file)) {
    if (c == '\n') ++count;
  }
  std::fclose(file);
  return true;
}

bool readInventoryCounts(const char* folder, InventoryCounts& counts) {
  InventoryCounts read;
  int* const fields[] = {&read.pipeCount, &read.pumpCount, &read.nodeCount, &read.demandNodeCount,
                         &read.maxMag};
  const char* const files[] = {"NumPipes.txt", "NumPumps.txt", "NumNodes.txt", "NumDemandNodes.txt",
                               "MaxMag.txt"};
  bool complete = true;
  for (int i = 0; i < 5 && complete; ++i) {
    complete = readCountFile(folder, files[i], *fields[i]) == CountRead::Ok;
  }
  if (complete) gInventoryRecord = read;
  counts = gInventoryRecord;
  return complete;
}

InventoryCounts lastInventoryCounts() { return gInventoryRecord; }

void resetInventoryRecord() { gInventoryRecord = InventoryCounts{}; }

bool readIntColumn(const char* folder, const char* fileName, int n, std::vector<int>& values) {
  return readColumn(folder, fileName, n, values,
                    [](const char* line, int& value) { return std::sscanf(line, "%i", &value) == 1; });
}

bool readFloatColumn(const char* folder, const char* fileName, int n, std::vector<float>& values) {
  return readColumn(folder, fileName, n, values,
                    [](const char* line, float& value) { return std::sscanf(line, "%f", &value) == 1; });
}

bool readStressMagColumn(const char* folder, int n, int column, std::vector<int>& values) {
  if (column < 1 || column > 4) {
    values.clear();
    return false;
  }
  return readColumn(folder, "StressMags.txt", n, values, [column](const char* line, int& value) {
    int fields[4];
    if (std::sscanf(line, "%i %i %i %i", &fields[0], &fields[1], &fields[2], &fields[3]) != 4) return false;
    value = fields[column - 1];
    return true;
  });
}

bool readStatusMatrix(const char* folder, const char* fileName, int rows, int elementCount,
                      std::vector<std::vector<int>>& matrix) {
  matrix.clear();
  std::FILE* file = openForReading(folder, fileName);
  if (file == nullptr) return false;
  const std::size_t columns = elementCount > 0 ? static_cast<std::size_t>(elementCount) : 0;
  std::vector<std::vector<int>> read(rows > 0 ? static_cast<std::size_t>(rows) : 0,
                                     std::vector<int>(columns, 0));
  // Each status is one character followed by a tab: 2 characters per element.
  const std::size_t maxContent = 2 * columns;
  std::string line;
  for (std::size_t r = 0; r < read.size(); ++r) {
    bool ok = readLine(file, maxContent, line) == LineRead::Ok;
    // Fields are separated by tabs; the writer's trailing tab leaves an
    // empty last field, and anything after the elementCount-th field is ignored.
    const char* cursor = line.c_str();
    for (std::size_t c = 0; ok && c < columns; ++c) {
      while (*cursor == '\t') ++cursor;
      const char* fieldEnd = std::strchr(cursor, '\t');
      const std::string field = fieldEnd ? std::string(cursor, fieldEnd) : std::string(cursor);
      ok = !field.empty() && std::sscanf(field.c_str(), "%i", &read[r][c]) == 1;
      cursor = fieldEnd ? fieldEnd : cursor + field.size();
    }
    if (!ok) {
      std::fclose(file);
      reportReadError(fileName, static_cast<int>(r) + 1);
      return false;
    }
  }
  std::fclose(file);
  matrix.swap(read);
  return true;
}

}  // namespace velmo

// compare_page_images FOLDER: writes the images of the comparison's cases
// (tests/report/compare_machines.h): FOLDER/N-before.img and FOLDER/N.img
// for the Nth case, and FOLDER/compare.json, which says for each case its
// name, its images, its pairs' changes in order and its verdict's kinds.
#include <stdio.h>

#include <string>
#include <vector>

#include "tests/report/compare_machines.h"

namespace {

bool write(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return fclose(file) == 0 && written;
}

std::string quoted_list(const std::vector<std::string>& items) {
  std::string list = "[";
  for (size_t i = 0; i < items.size(); ++i) list += (i ? ", \"" : "\"") + items[i] + "\"";
  return list + "]";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: compare_page_images FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  std::string manifest = "[";
  const std::vector<census_test::CompareCase>& cases = census_test::compare_cases();
  for (size_t n = 0; n < cases.size(); ++n) {
    const census_test::CompareCase& c = cases[n];
    if (!c.after_holes.empty()) continue;  // a raw image holds every byte
    const std::string number = std::to_string(n);
    if (!write(folder + "/" + number + "-before.img", c.before().bytes())) return 1;
    if (!write(folder + "/" + number + ".img", c.after().bytes())) return 1;
    std::vector<std::string> changes;
    for (const census_test::PairLine& pair : c.pairs) changes.push_back(pair.change);
    manifest += std::string(manifest.size() > 1 ? ",\n " : "\n ") + "{\"name\": \"" + c.name + "\", \"before\": \"" + number + "-before.img\", \"after\": \"" +
                number + ".img\", \"changes\": " + quoted_list(changes) + ", \"verdict\": " + quoted_list(c.verdict_kinds) + "}";
  }
  manifest += "\n]\n";
  return write(folder + "/compare.json", std::vector<uint8_t>(manifest.begin(), manifest.end())) ? 0 : 1;
}

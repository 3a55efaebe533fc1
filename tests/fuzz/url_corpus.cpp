// Writes the URL mutation corpus (the conformance inputs, seeded realistic URLs and
// seeded mutations of both; tests/unit/support/url_corpora.hpp) as one file per input
// of a fuzzing corpus. The unit tests run the same inputs through both ways of the
// parser.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "tests/unit/support/url_corpora.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: " << argv[0] << " URLTESTDATA.json OUTPUT-DIR\n";
    return 2;
  }
  const auto corpus = url_corpora::mutation_corpus(argv[1]);
  if (corpus.empty()) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 1;
  }
  const std::filesystem::path dir(argv[2]);
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  std::size_t count = 0;
  for (const auto& input : corpus) {
    std::ofstream out(dir / ("seed-" + std::to_string(count++)), std::ios::binary);
    out << input;
  }
  std::cout << "wrote " << count << " seeds to " << dir.string() << "\n";
  return 0;
}

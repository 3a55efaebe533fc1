// Writes every input of the URL conformance data as one file of a fuzzing corpus.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: " << argv[0] << " URLTESTDATA.json OUTPUT-DIR\n";
    return 2;
  }
  std::ifstream file(argv[1]);
  const auto data = nlohmann::json::parse(file, nullptr, /*allow_exceptions=*/false);
  if (!data.is_array()) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 1;
  }
  const std::filesystem::path dir(argv[2]);
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  int count = 0;
  for (const auto& test : data) {
    if (!test.is_object() || !test.contains("input")) continue;
    std::ofstream out(dir / ("seed-" + std::to_string(count++)), std::ios::binary);
    out << test["input"].get<std::string>();
  }
  std::cout << "wrote " << count << " seeds to " << dir.string() << "\n";
  return 0;
}

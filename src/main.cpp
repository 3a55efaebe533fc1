// The process entry: prepare the process as a native program expects, then hand
// over to the application.
#include <cstdlib>

#include "shell/core/process.hpp"
#include "src/application.hpp"

int main(int argc, char** argv) {
  shell::prepare_process("main");
  shell::set_process_arguments(argc, argv);
  brivane::run_application();
}

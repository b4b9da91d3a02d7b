#include "app/console_front.h"
#include "layouts/flat/flat_layout.h"

int main(int argc, char** argv) {
  const app::Program program{"flatfill", &layouts::flat::FillFlatDocument, true};
  return app::RunConsoleFront(program, argc, argv);
}

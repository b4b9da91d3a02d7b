/*
 * Runs the platform's front as flatfill, filling with FillFlatDocument.
 */
#include "app/front.h"
#include "layouts/flat/flat_layout.h"

int main(int argc, char** argv) {
  const app::Program program{"flatfill", &layouts::flat::FillFlatDocument, true};
  return app::RunFront(program, argc, argv);
}
